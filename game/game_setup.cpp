#include "game/game_setup.h"

#include "engine/engine.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/device_clock.h"
#include "game/frontend/selection.h"
#include "game/runs/level_run.h"

namespace sd {

void setUpGame(Engine& engine, const GameStartOptions& o) {
  if (o.level >= 0) MainMenuSelection::levelIndex = o.level;
  if (o.vehicle >= 0) PlayerSelectionFields::selectedPlayerIndex = o.vehicle;
  if (o.character >= 0) CharacterSelectionFields::selectedCharacterIndex = o.character;
  if (o.autopilot) Autopilot::enable(engine);
  if (o.replayBest) engine.service<runs::RunSession>().replayBest = true;
  DeviceClock::configure(o.now);  // "" keeps the system clock
}

}  // namespace sd
