// The race settings: what the menu chose and the race's own options, read from
// the store when a race is set up.
//
//   "PlayerVehicle"   string  object name of the player's vehicle (written by
//                             the race manager just before it reads it)
//   "RaceType"        string  "Circuit", "Elimination", "Checkpoints",
//                             "LapKnockout" or "Drift" (absent: "Circuit")
//   "RaceOpponents"   int     computer drivers, 1..7 (absent: 5)
//   "RaceLaps"        int     laps, 1..20 (absent: 3)
//   "RaceDifficulty"  int     0 easy, 1 medium, 2 hard (absent: 1)
// A value out of range is clamped and an unknown race type read as "Circuit",
// each with a warning in the log. A RaceOptions service on the engine (the
// command line) overrides what it sets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/racing/race.h"

namespace sd {

class Engine;
class Store;

inline constexpr const char* kRaceOpponentsKey = "RaceOpponents";
inline constexpr const char* kRaceLapsKey = "RaceLaps";
inline constexpr const char* kRaceDifficultyKey = "RaceDifficulty";
inline constexpr int kMaxOpponents = 7;
inline constexpr int kMaxLaps = 20;

struct RaceSettings {
  std::string playerVehicle;
  RaceType type = RaceType::Circuit;
  int opponents = 5;
  int laps = 3;
  int difficulty = 1;
};

// Choices made for this run outside the store (the command line): each set one
// wins over the stored value. `autopilot`: the player's car is driven by a
// computer driver too, of its own skill level.
struct RaceOptions {
  RaceOptions() = default;
  explicit RaceOptions(Engine&) {}
  std::optional<RaceType> type;
  std::optional<int> track, opponents, laps, difficulty;
  bool autopilot = false;
  int autopilotDifficulty = 1;  // the autopilot drives as a medium computer driver
};

// Reads the settings; `warnings` gets a line for every value repaired.
RaceSettings loadRaceSettings(const Store& store, const RaceOptions* options, std::vector<std::string>* warnings);

}  // namespace sd
