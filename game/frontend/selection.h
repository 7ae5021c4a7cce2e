// The menu's choices that carry over into the gameplay scenes, under the names
// the menu components give them.
//
// They read and write the run's PlayState (game/play_state.h), so they exist,
// with their initial values, before any menu component does and outlive the menu
// scene. They are not saved; every start of the game begins from 0. The
// components' behaviour lives in their own files.
#pragma once

#include "engine/instance.h"
#include "game/play_state.h"

namespace sd {

struct MainMenuSelection {
  static constexpr ServiceField<&PlayState::levelIndex> levelIndex{};
  static constexpr ServiceField<&PlayState::ModeSelection> ModeSelection{};
  static constexpr ServiceField<&PlayState::SingleSubModes> SingleSubModes{};
  static constexpr ServiceField<&PlayState::MultiplayerSubModes> MultiplayerSubModes{};
};

struct PlayerSelectionFields {
  static constexpr ServiceField<&PlayState::selectedPlayerIndex> selectedPlayerIndex{};
};

struct CharacterSelectionFields {
  static constexpr ServiceField<&PlayState::selectedCharacterIndex> selectedCharacterIndex{};
};

}  // namespace sd
