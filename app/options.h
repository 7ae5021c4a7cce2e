// The command line of the stuntdrive executable.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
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
  bool bench = false;
  bool verbose = false;     // the game's log lines on the terminal too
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
  bool progressMerge = false;
};

// Exit codes of the program (app/README.md lists them).
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;       // the run could not start or failed
inline constexpr int kBadArgument = 2;     // a bad option or script: nothing ran
inline constexpr int kExitNotSaved = 3;    // the run ended, but progress could not be saved

// A bad value found after parsing (a vehicle the content does not have, an
// events file that cannot be opened): the program ends with kBadArgument.
struct BadArgument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses argv. Returns an exit code when the program should stop at once
// (--help, a bad option), std::nullopt to go on.
std::optional<int> parseOptions(int argc, char** argv, Options& out);

}  // namespace sd
