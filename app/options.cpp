/*
 * Turns argv into an Options value in two steps. CLI11 first converts the values and runs the
 * validators from `opt`, which accept with an empty string and refuse with a message. Checks
 * written by hand then cover the race values and the options that depend on one another, working
 * on values already converted. Either step can end in an exit code; an empty optional lets the
 * program go on.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <CLI/CLI.hpp>

#include <cctype>

#include "platform/racing/race.h"
#include "platform/racing/race_settings.h"

namespace sd {

// Every option's value is checked here before anything runs, with a short
// message naming what is wrong; a bad value ends the program with exit code 2.
// New options use the same checks (or add one beside them).
namespace opt {

// A whole number from `min` to `max` (no fraction, no exponent, no overflow).
CLI::Validator whole(long double min, long double max) {
  auto range = [min, max] {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.0Lf to %.0Lf", min, max);
    return std::string(buf);
  };
  return CLI::Validator(
      [min, max, range](std::string& s) -> std::string {
        if (s.empty()) return "expected a whole number";
        const bool negative = s[0] == '-';
        // strtoll and strtoull set errno on overflow but never clear it, so an old ERANGE would
        // refuse a good number.
        errno = 0;
        char* end = nullptr;
        long double v = 0;
        // strtoull would take "-1" and wrap it round to 18446744073709551615, which the range of
        // --seed admits. A leading minus therefore goes to the signed parser, and -1 then fails
        // against a `min` of 0.
        if (negative) {
          v = static_cast<long double>(std::strtoll(s.c_str(), &end, 10));
        } else {
          if (s[0] == '+' ) return s + " is not a whole number";
          v = static_cast<long double>(std::strtoull(s.c_str(), &end, 10));
        }
        if (end == s.c_str() || *end != '\0') return s + " is not a whole number";
        // On overflow strtoull returns the largest uint64_t, which is also the upper bound of
        // --seed, so the comparison alone would let 18446744073709551616 through; ERANGE catches
        // it.
        if (errno == ERANGE || v < min || v > max) return s + " is out of range (" + range() + ")";
        return "";
      },
      "", "whole");
}

// Seconds: a finite number, 0 or more (and below a year).
CLI::Validator seconds() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        if (s.empty() || end == s.c_str() || *end != '\0') return s + " is not a number of seconds";
        // strtod reads "nan" and "inf" as numbers and turns 1e999 into infinity. NaN compares
        // false with both bounds, so only isfinite keeps it out.
        if (!std::isfinite(v) || v < 0 || v > 3.2e7)
          return s + " must be a number of seconds from 0 to 32000000";
        return "";
      },
      "SECONDS", "seconds");
}

// A path the run will read: an existing regular file.
CLI::Validator readableFile() {
  return CLI::Validator(
      [](std::string& s) -> std::string {
        std::error_code ec;
        if (!std::filesystem::exists(s, ec)) return s + ": no such file";
        // On Linux fopen opens a folder for reading without complaint, so this test has to come
        // before the trial open, which finds out whether the file may be read.
        if (std::filesystem::is_directory(s, ec)) return s + " is a folder, not a file";
        if (std::FILE* f = std::fopen(s.c_str(), "rb")) {
          std::fclose(f);
          return "";
        }
        return s + ": cannot be read";
      },
      "FILE", "readable");
}

// A file the run will write: "-" (for options that allow stdout), or a path
// whose folder exists and that is not itself a folder.
CLI::Validator writableFile(bool dashAllowed) {
  return CLI::Validator(
      [dashAllowed](std::string& s) -> std::string {
        if (dashAllowed && s == "-") return "";
        if (s.empty()) return "expected a file name";
        std::error_code ec;
        const std::filesystem::path p(s);
        if (std::filesystem::is_directory(p, ec)) return s + " is a folder, not a file";
        // A bare name such as "shot.png" has an empty parent path, which is_directory would
        // refuse, so the current folder stands in. Nothing is opened here: an existing file keeps
        // its contents.
        const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
        if (!std::filesystem::is_directory(dir, ec)) return s + ": the folder " + dir.string() + " does not exist";
        return "";
      },
      "FILE", "writable");
}

}  // namespace opt

// Options are bound directly to the fields of `o`: a field whose option is absent keeps its
// default, and `o` may be partly filled when an exit code comes back.
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  constexpr long double kIndexMax = 1000000;
  CLI::App app{"stuntdrive: a 3D driving and stunt game"};
  app.add_flag("--headless", o.headless, "run without a window, as fast as the machine goes");
  app.add_option("--scene", o.scene, "scene to start: MainMenu, RunnerScene, ...");
  // The lower bound of 0 means -1 cannot be typed, so a negative level after the parse shows that
  // --level was not given. The upper bound says nothing about which levels exist.
  app.add_option("--level", o.level, "0-based single-player level to play")->check(opt::whole(0, kIndexMax));
  app.add_option("--vehicle", o.vehicle, "index of the vehicle to drive")->check(opt::whole(0, kIndexMax));
  app.add_option("--character", o.character, "index of the driver character")->check(opt::whole(0, kIndexMax));
  app.add_flag("--autopilot", o.autopilot, "let the autopilot drive along the level's driving line");
  app.add_option("--seconds", o.seconds, "stop after this much real (simulated) time")->check(opt::seconds());
  app.add_option("--seed", o.seed, "seed of the run's random generator")
      ->check(opt::whole(0, static_cast<long double>(std::numeric_limits<uint64_t>::max())));
  app.add_option("--script", o.script, "timed actions: 'at T key K down|up', 'at T click PATH', 'at T call PATH Component method [arg]'")
      ->check(opt::readableFile());
  app.add_option("--events", o.events, "write the events stream (JSON lines) to FILE, or - for stdout")
      ->check(opt::writableFile(true));
  app.add_option("--data-dir", o.dataDir, "folder of the saved progress (default $XDG_DATA_HOME/stuntdrive)");
  app.add_option("--screenshot", o.screenshot, "write a PNG of the frame at --at seconds")
      ->check(opt::writableFile(false));
  app.add_option("--at", o.screenshotAt, "game time of the screenshot")->check(opt::seconds());
  app.add_option("--bench-frames", o.benchFrames, "render N frames flat out and print frame-time figures")
      ->check(opt::whole(0, 10000000));
  app.add_flag("--bench", o.bench,
               "measure every frame as a player sees it until the level completes (or --seconds) and print the figures");
  app.add_flag("--verbose", o.verbose, "print the game's log lines on the terminal too (they always go to --events)");
  app.add_option("--now", o.now, "start the device clock at this local time, e.g. 2026-12-22T10:00:00");

  std::string difficulty;
  // The pointer lets the options below name --race as a requirement, so `--laps 3` alone is a
  // parse error. Their values are tested after the parse, not by validators.
  CLI::Option* race = app.add_option("--race", o.race, "start a race: Circuit, Elimination, Checkpoints, LapKnockout or Drift");
  app.add_option("--track", o.track, "race track, from 0 (with --race)")->needs(race);
  app.add_option("--opponents", o.opponents, "computer drivers in the race, 1-7 (with --race)")->needs(race);
  app.add_option("--laps", o.laps, "laps of the race, 1-20 (with --race)")->needs(race);
  app.add_option("--difficulty", difficulty, "computer drivers: easy, medium, hard or 0-2 (with --race)")->needs(race);
  app.add_option("--replay", o.replay, "replay a recorded run of --level: best")
      ->check(CLI::IsMember({"best"}));
  app.add_option("--make-par-times", o.makeParTimes,
                 "run the autopilot over every level and write the par times to FILE (content/par_times.json)")
      ->check(opt::writableFile(false));

  CLI::App* progress = app.add_subcommand("progress", "show, export, import, restore or reset the saved progress");
  progress->add_option("action", o.progressAction, "show | export FILE | import FILE | restore [N] | reset")
      ->required()
      ->check(CLI::IsMember({"show", "export", "import", "restore", "reset"}));
  progress->add_option("file", o.progressFile, "JSON file for export / import; backup number for restore");
  progress->add_option("--data-dir", o.dataDir, "folder of the saved progress");
  progress->add_flag("--merge", o.progressMerge, "import: set the file's entries over the saved ones instead of replacing all");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help or the error text and returns 0 for --help. CLI11's various error
    // codes are all folded into kBadArgument.
    const int code = app.exit(e);
    return code == 0 ? 0 : kBadArgument;
  }
  if (!o.race.empty()) {
    auto bad = [](const std::string& what) {
      std::fprintf(stderr, "stuntdrive: %s\n", what.c_str());
      return kBadArgument;
    };
    // The accepted spelling is replaced by the one from raceTypeName, so `o.race` leaves here in
    // one form per type.
    if (auto t = parseRaceType(o.race))
      o.race = raceTypeName(*t);
    else
      return bad("--race must be Circuit, Elimination, Checkpoints, LapKnockout or Drift, not '" + o.race + "'");
    // -1 passes these three checks, as it is the default that stands for "as saved", while 0
    // opponents or 0 laps are refused. The 7 and 20 in the messages are plain text and have to
    // follow kMaxOpponents and kMaxLaps.
    if (o.track < -1) return bad("--track must be 0 or more");
    if (o.opponents != -1 && (o.opponents < 1 || o.opponents > kMaxOpponents)) return bad("--opponents must be 1 to 7");
    if (o.laps != -1 && (o.laps < 1 || o.laps > kMaxLaps)) return bad("--laps must be 1 to 20");
    if (!difficulty.empty()) {
      std::string d;
      // tolower is undefined for negative values other than EOF, and a plain char can be negative
      // for bytes above 127, hence the cast.
      for (char ch : difficulty) d += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (d == "easy" || d == "0") o.difficulty = 0;
      else if (d == "medium" || d == "1") o.difficulty = 1;
      else if (d == "hard" || d == "2") o.difficulty = 2;
      else return bad("--difficulty must be easy, medium, hard or 0 to 2, not '" + difficulty + "'");
    }
    // A race fixes the scene: an explicit --scene may only repeat MultiplayerScene, and from here
    // on a non-empty `race` goes with that scene.
    if (!o.scene.empty() && o.scene != "MultiplayerScene") return bad("--race runs in MultiplayerScene, not " + o.scene);
    o.scene = "MultiplayerScene";
  }
  // restore is not part of this test, since without a number it lists the backups.
  if (!o.progressAction.empty() && (o.progressAction == "export" || o.progressAction == "import") &&
      o.progressFile.empty()) {
    std::fprintf(stderr, "stuntdrive: progress %s needs a FILE\n", o.progressAction.c_str());
    return kBadArgument;
  }
  if (!o.screenshot.empty() && o.headless) {
    std::fprintf(stderr, "stuntdrive: --screenshot needs a window (drop --headless)\n");
    return kBadArgument;
  }
  if (!o.replay.empty() && o.level < 0) {
    std::fprintf(stderr, "stuntdrive: --replay needs --level N\n");
    return kBadArgument;
  }
  if (!o.replay.empty() && o.autopilot) {
    std::fprintf(stderr, "stuntdrive: --replay drives the car itself; drop --autopilot\n");
    return kBadArgument;
  }
  return std::nullopt;
}

}  // namespace sd
