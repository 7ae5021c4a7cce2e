#include "game/game_setup.h"

#include "engine/engine.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/device_clock.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_settings.h"
#include "game/runs/level_run.h"
#include "platform/notifications/notifications.h"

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
  if (o.replayBest) engine.service<runs::RunSession>().replayBest = true;
  DeviceClock::configure(o.now);  // "" keeps the system clock
  // Notifications fire on the device clock; a headless run without --now counts
  // its own simulated time from the moment it started, so a scripted stay in the
  // background lasts as long as the script says, not as long as the machine takes.
  auto& notifications = engine.service<Notifications>();
  if (engine.headless() && o.now.empty()) {
    const int64_t startMs = notifications.now();
    Engine* e = &engine;
    notifications.setClock([e, startMs] { return startMs + static_cast<int64_t>(e->clock().realTime() * 1000.0); });
  } else {
    notifications.setClock([] {
      // Ticks from 0001-01-01 to 1970-01-01 (719162 days).
      constexpr int64_t kUnixEpoch = int64_t{719162} * LocalDateTime::kTicksPerDay;
      return (DeviceClock::now().utcTicks() - kUnixEpoch) / (LocalDateTime::kTicksPerSecond / 1000);
    });
  }
}

}  // namespace sd
