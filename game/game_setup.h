// What the game adds to a freshly made engine before the first scene loads:
// command-line choices (level, vehicle, character, autopilot, device clock).
#pragma once

#include <filesystem>
#include <string>

namespace sd {

class Engine;

struct GameStartOptions {
  int level = -1;      // -1: keep the menu's default
  int vehicle = -1;
  int character = -1;
  bool autopilot = false;
  bool replayBest = false;  // the player's car replays the level's best run
  std::string now;     // device clock start (local time, ISO 8601), "" = the real clock
  // A race started from the command line: "" = none; -1 = as saved.
  std::string race;
  int track = -1, opponents = -1, laps = -1, difficulty = -1;
};

void setUpGame(Engine& engine, const GameStartOptions& options);

// "" when the level, vehicle, character and race track chosen exist in the game's content
// (`contentDir`); else one line for the player ("--vehicle 99: there are 12
// vehicles (0 to 11)"). Counts that cannot be read from the content are not checked.
std::string checkStartOptions(const std::filesystem::path& contentDir,
                              const GameStartOptions& options);

}  // namespace sd
