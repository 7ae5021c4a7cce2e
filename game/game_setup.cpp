#include "game/game_setup.h"

#include "engine/engine.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/device_clock.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_settings.h"

namespace sd {

void setUpGame(Engine& engine, const GameStartOptions& o) {
  if (o.level >= 0) MainMenuSelection::levelIndex = o.level;
  if (o.vehicle >= 0) PlayerSelectionFields::selectedPlayerIndex = o.vehicle;
  if (o.character >= 0) CharacterSelectionFields::selectedCharacterIndex = o.character;
  if (o.autopilot) Autopilot::enable(engine);
  if (!o.race.empty() || o.autopilot) {
    RaceOptions& race = engine.service<RaceOptions>();
    race.autopilot = o.autopilot;
    if (!o.race.empty()) {
      race.type = parseRaceType(o.race);
      MainMenuSelection::ModeSelection = 1;
    }
    if (o.track >= 0) race.track = o.track;
    if (o.opponents >= 0) race.opponents = o.opponents;
    if (o.laps >= 0) race.laps = o.laps;
    if (o.difficulty >= 0) race.difficulty = o.difficulty;
  }
  DeviceClock::configure(o.now);  // "" keeps the system clock
}

}  // namespace sd
