// The command line of the stuntdrive executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sd {

struct Options {
  bool headless = false;
  std::string scene;        // "" = the game's first scene
  int level = -1;           // -1 = leave the menu's choice
  int vehicle = -1;
  int character = -1;
  bool autopilot = false;
  double seconds = 0;       // 0 = until quit (headless: required)
  uint64_t seed = 1;
  std::string script;
  std::string events;       // file or "-"
  std::string dataDir;
  std::string screenshot;
  double screenshotAt = 0;
  int benchFrames = 0;
  std::string now;          // local start time for the device clock, ISO 8601
  // A race started directly (--race): its type, and -1 for "as saved".
  std::string race;         // "" = no race
  int track = -1;
  int opponents = -1;
  int laps = -1;
  int difficulty = -1;
  std::string replay;       // "best": replay the level's best run (needs --level)
  std::string makeParTimes; // write the par times of every level to this file
  // "progress" subcommand
  std::string progressAction;  // show | export | import | reset
  std::string progressFile;
};

// Parses argv. Returns an exit code when the program should stop at once
// (--help, a bad option), std::nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace sd
