/*
 * Builds one race's settings in layers, first defaults, then stored values, then the options that
 * are set, and repairs the numbers only at the end.
 */
#include "platform/racing/race_settings.h"

#include <algorithm>

#include "engine/store/store.h"

namespace sd {

namespace {
// Without a warnings list the value is still repaired, just silently.
int clamped(int v, int lo, int hi, const char* key, std::vector<std::string>* warnings) {
  int c = std::clamp(v, lo, hi);
  if (c != v && warnings)
    warnings->push_back(std::string(key) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) +
                        ".." + std::to_string(hi) + "; using " + std::to_string(c));
  return c;
}
}  // namespace

RaceSettings loadRaceSettings(const Store& store, const RaceOptions* o, std::vector<std::string>* warnings) {
  RaceSettings s;
  s.playerVehicle = store.getString("PlayerVehicle");
  std::string type = store.getString("RaceType", "Circuit");
  // An unknown type leaves the struct's Circuit in place, and warns even if an option then
  // replaces it.
  if (auto t = parseRaceType(type)) {
    s.type = *t;
  } else if (warnings) {
    warnings->push_back("RaceType '" + type + "' is unknown; racing a Circuit");
  }
  s.opponents = store.getInt(kRaceOpponentsKey, s.opponents);
  s.laps = store.getInt(kRaceLapsKey, s.laps);
  s.difficulty = store.getInt(kRaceDifficultyKey, s.difficulty);
  if (o) {
    if (o->type) s.type = *o->type;
    if (o->opponents) s.opponents = *o->opponents;
    if (o->laps) s.laps = *o->laps;
    if (o->difficulty) s.difficulty = *o->difficulty;
  }
  // Clamping after the overrides holds options to the same ranges: 40 stored opponents become 7
  // with a warning, but cause none if an option sets 3.
  s.opponents = clamped(s.opponents, 1, kMaxOpponents, kRaceOpponentsKey, warnings);
  s.laps = clamped(s.laps, 1, kMaxLaps, kRaceLapsKey, warnings);
  s.difficulty = clamped(s.difficulty, 0, 2, kRaceDifficultyKey, warnings);
  return s;
}

}  // namespace sd
