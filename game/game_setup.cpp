/*
 * Applies the command-line start choices and checks them against the content files. setUpGame
 * writes the choices into static menu selections and engine services, then picks the clock that
 * notifications use. checkStartOptions reads the JSON lists and returns the first complaint as
 * text. In both, a negative number means the option was not given, and a list length of -1 means
 * the count is unknown, which switches that check off.
 */
#include "game/game_setup.h"

#include <fstream>
#include <sstream>

#include "engine/engine.h"
#include "engine/value.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/device_clock.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_settings.h"
#include "game/runs/level_run.h"
#include "game/services/settings_file.h"
#include "platform/notifications/notifications.h"

namespace sd {

void setUpGame(Engine& engine, const GameStartOptions& o) {
  if (o.level >= 0) MainMenuSelection::levelIndex = o.level;
  if (o.vehicle >= 0) PlayerSelectionFields::selectedPlayerIndex = o.vehicle;
  if (o.character >= 0) CharacterSelectionFields::selectedCharacterIndex = o.character;
  if (o.autopilot) Autopilot::enable(engine);
  // Autopilot alone also writes the race numbers below, but the race type and the menu's mode
  // change only when a race is named.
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
  engine.service<SettingsFile>().applyAtLaunch();
  // Notifications fire on the device clock; a headless run without --now counts
  // its own simulated time from the moment it started, so a scripted stay in the
  // background lasts as long as the script says, not as long as the machine takes.
  auto& notifications = engine.service<Notifications>();
  if (engine.headless() && o.now.empty()) {
    // Read before setClock replaces the clock, so simulated time goes on from the moment the old
    // clock showed. At 2.5 s of real time on the engine's clock the new one reads startMs + 2500.
    const int64_t startMs = notifications.now();
    Engine* e = &engine;
    // The lambda keeps a bare Engine pointer, so the engine must live as long as this clock is in
    // use.
    notifications.setClock([e, startMs] { return startMs + static_cast<int64_t>(e->clock().realTime() * 1000.0); });
  } else {
    notifications.setClock([] {
      // Ticks from 0001-01-01 to 1970-01-01 (719162 days).
      constexpr int64_t kUnixEpoch = int64_t{719162} * LocalDateTime::kTicksPerDay;
      // Dividing by ticks per millisecond turns the difference into Unix milliseconds, the unit
      // that startMs has in the other branch.
      return (DeviceClock::now().utcTicks() - kUnixEpoch) / (LocalDateTime::kTicksPerSecond / 1000);
    });
  }
}

namespace {

// Entries of the list `key` in content file `file`; -1 when unreadable.
int listLength(const std::filesystem::path& file, const char* key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return -1;
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    Value v = parseJson(ss.str());
    const Value* list = v.get(key);
    // A missing key or a value that is no array gives -1, while an empty array gives 0. The first
    // skips the check; the second rejects every index.
    return list && list->isArray() ? static_cast<int>(list->items().size()) : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

// Length of the list field `field` of the first `type` component in a scene.
int fieldLength(const Value& v, const std::string& type, const char* field) {
  // Searches depth first and stops at the first match that really has the list. A component of the
  // right type without it does not end the search: its own members are still looked through.
  if (v.isObject()) {
    const Value* t = v.get("type");
    if (t && t->isString() && t->asString() == type) {
      const Value* f = v.get(field);
      if (f && f->isArray()) return static_cast<int>(f->items().size());
    }
    // The test is n >= 0, so an empty list counts as found and ends the search.
    for (auto& [k, m] : v.members())
      if (int n = fieldLength(m, type, field); n >= 0) return n;
  } else if (v.isArray()) {
    for (auto& m : v.items())
      if (int n = fieldLength(m, type, field); n >= 0) return n;
  }
  return -1;
}

int sceneListLength(const std::filesystem::path& content, const char* scene, const char* type, const char* field) {
  std::ifstream in(content / "scenes" / (std::string(scene) + ".json"), std::ios::binary);
  if (!in) return -1;
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return fieldLength(parseJson(ss.str()), type, field);
  } catch (const std::exception&) {
    return -1;
  }
}

int levelCount(const std::filesystem::path& content) {
  return sceneListLength(content, "RunnerScene", "GameManager", "levels");
}

std::string outOfRange(const char* option, int value, int count, const char* plural) {
  // Valid indexes run from 0 to count - 1: with 12 vehicles, 11 passes and 12 is reported with "(0
  // to 11)".
  if (value < 0 || count < 0 || value < count) return "";
  std::string line = std::string(option) + " " + std::to_string(value) + ": there are " +
                     std::to_string(count) + " " + plural;
  // With a count of 0 there is no valid range to name, so the line ends after the plural.
  if (count > 0) line += " (0 to " + std::to_string(count - 1) + ")";
  return line;
}

}  // namespace

std::string checkStartOptions(const std::filesystem::path& content, const GameStartOptions& o) {
  // Each count is read only when its option was given, so a plain start opens no content file
  // here.
  if (o.vehicle >= 0)
    if (auto e = outOfRange("--vehicle", o.vehicle, listLength(content / "vehicles.json", "vehicles"),
                            "vehicles");
        !e.empty())
      return e;
  if (o.character >= 0)
    if (auto e = outOfRange("--character", o.character,
                            listLength(content / "characters.json", "characters"), "characters");
        !e.empty())
      return e;
  if (o.level >= 0)
    if (auto e = outOfRange("--level", o.level, levelCount(content), "levels"); !e.empty())
      return e;
  if (!o.race.empty() && o.track >= 0)
    if (auto e = outOfRange("--track", o.track,
                            sceneListLength(content, "MultiplayerScene", "MultiLevelPlayerCars", "checkpointContainer"),
                            "tracks");
        !e.empty())
      return e;
  return "";
}

}  // namespace sd
