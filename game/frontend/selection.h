// The menu's choices that carry over into the gameplay scenes.
//
// These are class-level fields of the menu components, alive (with their initial
// values) before any of those components exist: the gameplay scenes read them
// although the menu scene is not loaded there. They are not saved; every start of
// the game begins from 0. The components' behaviour lives in their own files.
#pragma once

namespace sd {

struct MainMenuSelection {
  // 0-based index of the single-player level to play.
  static inline int levelIndex = 0;
  // 0 single player, 1 multiplayer races.
  static inline int ModeSelection = 0;
  // Single-player sub-mode: 0 free mode, 1 level grid.
  static inline int SingleSubModes = 0;
  // Race type: 0 "Circuit", 1 "Elimination", 2 "Checkpoints", 3 "LapKnockout".
  static inline int MultiplayerSubModes = 0;
};

struct PlayerSelectionFields {
  // Index of the chosen vehicle (menu slots, PlayerCars lists).
  static inline int selectedPlayerIndex = 0;
};

struct CharacterSelectionFields {
  // Index of the chosen driver character.
  static inline int selectedCharacterIndex = 0;
};

}  // namespace sd
