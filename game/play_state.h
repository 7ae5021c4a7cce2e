// The state of one run that crosses scenes: the menu's choices read by the
// gameplay scenes, and the few flags that outlive the component that sets them.
//
// One per engine (engine().service<PlayState>(), or playState()): a new engine
// starts from the values below, as a fresh start of the game does. Nothing here
// is saved. Components keep their own names for these as class-level fields
// (`MainMenuHandler::levelIndex`, `NitroCustom::isNitro`, ...), declared with
// ServiceField (engine/instance.h) onto this struct; gameplay code that is not
// the menu reads them here, so it needs none of the menu's classes.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "engine/input.h"

namespace sd {

struct PlayState {
  explicit PlayState(Engine&) {}

  // --- the menu's choices ---
  // 0-based index of the single-player level to play.
  int levelIndex = 0;
  // 0 single player, 1 multiplayer races.
  int ModeSelection = 0;
  // Single-player sub-mode: 0 free mode, 1 level grid.
  int SingleSubModes = 0;
  // Race type: 0 "Circuit", 1 "Elimination", 2 "Checkpoints", 3 "LapKnockout".
  int MultiplayerSubModes = 0;
  // Index of the chosen vehicle (menu slots, PlayerCars lists).
  int selectedPlayerIndex = 0;
  // Index of the chosen driver character.
  int selectedCharacterIndex = 0;

  // --- flags that outlive their component ---
  // A nitro boost of the single-player nitro control is on.
  bool nitroBoosting = false;
  // A nitro boost of the race's nitro control is on.
  bool raceNitroBoosting = false;
  // The driver is (or is getting) in the vehicle.
  bool driving = false;
  // The advertising component reported success (once per run; never reset).
  bool adsInitialised = false;

  // --- keyboard shortcuts ---
  // The frame and key of the last key press a shortcut acted on: one press fires
  // one shortcut.
  uint64_t shortcutFrame = 0;
  Key shortcutKey = Key::None;
};

inline PlayState& playState() { return engine().service<PlayState>(); }

}  // namespace sd
