#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cctype>

#include "platform/racing/race.h"
#include "platform/racing/race_settings.h"

namespace sd {

std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"stuntdrive: a 3D driving and stunt game"};
  app.add_flag("--headless", o.headless, "run without a window, as fast as the machine goes");
  app.add_option("--scene", o.scene, "scene to start: MainMenu, RunnerScene, ...");
  app.add_option("--level", o.level, "0-based single-player level to play")->check(CLI::NonNegativeNumber);
  app.add_option("--vehicle", o.vehicle, "index of the vehicle to drive")->check(CLI::NonNegativeNumber);
  app.add_option("--character", o.character, "index of the driver character")->check(CLI::NonNegativeNumber);
  app.add_flag("--autopilot", o.autopilot, "let the autopilot drive along the level's driving line");
  app.add_option("--seconds", o.seconds, "stop after this much real (simulated) time")->check(CLI::NonNegativeNumber);
  app.add_option("--seed", o.seed, "seed of the run's random generator");
  app.add_option("--script", o.script, "timed actions: 'at T key K down|up', 'at T click PATH', 'at T call PATH Component method [arg]'");
  app.add_option("--events", o.events, "write the events stream (JSON lines) to FILE, or - for stdout");
  app.add_option("--data-dir", o.dataDir, "folder of the saved progress (default $XDG_DATA_HOME/stuntdrive)");
  app.add_option("--screenshot", o.screenshot, "write a PNG of the frame at --at seconds");
  app.add_option("--at", o.screenshotAt, "game time of the screenshot")->check(CLI::NonNegativeNumber);
  app.add_option("--bench-frames", o.benchFrames, "render N frames and print frame-time figures")->check(CLI::NonNegativeNumber);
  app.add_option("--now", o.now, "start the device clock at this local time, e.g. 2026-12-22T10:00:00");

  std::string difficulty;
  CLI::Option* race = app.add_option("--race", o.race, "start a race: Circuit, Elimination, Checkpoints, LapKnockout or Drift");
  app.add_option("--track", o.track, "race track 0-3 (with --race)")->needs(race);
  app.add_option("--opponents", o.opponents, "computer drivers in the race, 1-7 (with --race)")->needs(race);
  app.add_option("--laps", o.laps, "laps of the race, 1-20 (with --race)")->needs(race);
  app.add_option("--difficulty", difficulty, "computer drivers: easy, medium, hard or 0-2 (with --race)")->needs(race);
  app.add_option("--replay", o.replay, "replay a recorded run of --level: best")
      ->check(CLI::IsMember({"best"}));
  app.add_option("--make-par-times", o.makeParTimes,
                 "run the autopilot over every level and write the par times to FILE (content/par_times.json)");

  CLI::App* progress = app.add_subcommand("progress", "show, export, import or reset the saved progress");
  progress->add_option("action", o.progressAction, "show | export FILE | import FILE | reset")
      ->required()
      ->check(CLI::IsMember({"show", "export", "import", "reset"}));
  progress->add_option("file", o.progressFile, "JSON file for export / import");
  progress->add_option("--data-dir", o.dataDir, "folder of the saved progress");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  if (!o.race.empty()) {
    auto bad = [](const std::string& what) {
      std::fprintf(stderr, "stuntdrive: %s\n", what.c_str());
      return 2;
    };
    if (auto t = parseRaceType(o.race))
      o.race = raceTypeName(*t);
    else
      return bad("--race must be Circuit, Elimination, Checkpoints, LapKnockout or Drift, not '" + o.race + "'");
    if (o.track != -1 && (o.track < 0 || o.track > 3)) return bad("--track must be 0 to 3");
    if (o.opponents != -1 && (o.opponents < 1 || o.opponents > kMaxOpponents)) return bad("--opponents must be 1 to 7");
    if (o.laps != -1 && (o.laps < 1 || o.laps > kMaxLaps)) return bad("--laps must be 1 to 20");
    if (!difficulty.empty()) {
      std::string d;
      for (char ch : difficulty) d += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (d == "easy" || d == "0") o.difficulty = 0;
      else if (d == "medium" || d == "1") o.difficulty = 1;
      else if (d == "hard" || d == "2") o.difficulty = 2;
      else return bad("--difficulty must be easy, medium, hard or 0 to 2, not '" + difficulty + "'");
    }
    if (!o.scene.empty() && o.scene != "MultiplayerScene") return bad("--race runs in MultiplayerScene, not " + o.scene);
    o.scene = "MultiplayerScene";
  }
  if (!o.progressAction.empty() && (o.progressAction == "export" || o.progressAction == "import") &&
      o.progressFile.empty()) {
    std::fprintf(stderr, "stuntdrive: progress %s needs a FILE\n", o.progressAction.c_str());
    return 2;
  }
  if (!o.screenshot.empty() && o.headless) {
    std::fprintf(stderr, "stuntdrive: --screenshot needs a window (drop --headless)\n");
    return 2;
  }
  if (!o.replay.empty() && o.level < 0) {
    std::fprintf(stderr, "stuntdrive: --replay needs --level N\n");
    return 2;
  }
  if (!o.replay.empty() && o.autopilot) {
    std::fprintf(stderr, "stuntdrive: --replay drives the car itself; drop --autopilot\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace sd
