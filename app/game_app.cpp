/*
 * Takes the program from its command line to its exit code. runGame() parses the options, hands
 * the progress and par-time subcommands to their own functions, and otherwise builds a GameApp and
 * runs it headless or in a window. The GameApp constructor opens the player's store, builds the
 * engine around it and hooks in save-failure notices, backups and the script before setting up the
 * game. Store failures come back through a callback during play, and finish() turns whatever is
 * still failing at the end into the exit code.
 */
#include "app/game_app.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/par_times_cmd.h"
#include "app/desktop_opener.h"
#include "app/progress_cmd.h"
#include "engine/content_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "game/game_setup.h"
#include "game/progress/save_notice.h"
#include "game/runs/level_run.h"
#include "app/window.h"

namespace sd {

GameApp::GameApp(const Options& o) : options_(o) {
  GameStartOptions start;
  start.level = o.level;
  start.vehicle = o.vehicle;
  start.character = o.character;
  start.autopilot = o.autopilot;
  start.replayBest = o.replay == "best";
  start.now = o.now;
  start.race = o.race;
  start.track = o.track;
  start.opponents = o.opponents;
  start.laps = o.laps;
  start.difficulty = o.difficulty;
  // Checked before the store is opened, so a level or vehicle that does not exist ends the run
  // without touching the player's data.
  if (std::string bad = checkStartOptions(defaultContentDir(), start); !bad.empty())
    throw BadArgument(bad);

  std::vector<std::string> storeErrors;
  std::filesystem::path dataDir;
  EngineConfig cfg;
  cfg.seed = o.seed;
  cfg.headless = o.headless;
  // Errors are collected in a list because the engine, whose event log takes them further down,
  // does not exist yet.
  cfg.store = openPlayerStore(o.dataDir, &dataDir, storeErrors);
  // A replay plays on a copy of the progress: its finish must not pay the reward
  // again or touch the records.
  if (!o.replay.empty()) cfg.store = std::make_unique<MemoryStore>(cfg.store->entries());
  cfg.dataDir = dataDir;
  engine_ = std::make_unique<Engine>(std::move(cfg));
  if (!o.events.empty() && !engine_->events().openFile(o.events))
    throw BadArgument("--events " + o.events + ": cannot be written");
  engine_->events().setVerbose(o.verbose);
  for (auto& e : storeErrors) engine_->events().error(e);
  // Null when the store is not SQLite, as with a replay's in-memory copy; such a run gets no save
  // notices and no scene backups.
  if (auto* saved = dynamic_cast<SqliteStore*>(&engine_->store())) {
    saved->setErrorHandler([this](const std::string& line) { onStoreError(line); });
    // Empty means the save was not restored, "-" that it was set aside with nothing put in its
    // place, and anything else says which backup was used.
    if (const std::string& from = saved->restoredFrom(); !from.empty()) {
      SaveNotice::show(*engine_, from == "-" ? "Your saved progress was damaged and has been set "
                                               "aside; starting again"
                                             : "Your saved progress was damaged: restored the "
                                               "backup of " + from);
    }
    // A backup at every scene switch, so a damaged file loses at most one scene.
    engine_->addFrameEndHook([this] {
      // The hook runs every frame but goes on only when the switch count differs from the one at
      // the last backup.
      if (engine_->scenes().switchCount() == backedUpAtSwitch_) return;
      backedUpAtSwitch_ = engine_->scenes().switchCount();
      backUpProgress();
    });
  }

  if (!o.script.empty()) {
    std::ifstream in(o.script);
    if (!in) throw std::runtime_error("cannot read script " + o.script);
    std::stringstream ss;
    ss << in.rdbuf();
    // The runner takes the engine by reference. script_ is declared after engine_ and so is
    // destroyed before it.
    script_ = std::make_unique<ScriptRunner>(*engine_, parseScript(ss.str(), o.script));
  }
  setUpGame(*engine_, start);
}

GameApp::~GameApp() {
  // The handler captures `this` and uses engine_. Clearing it here keeps a write that fails while
  // the engine is being torn down from calling into a half-destroyed GameApp.
  if (auto* saved = engine_ ? dynamic_cast<SqliteStore*>(&engine_->store()) : nullptr)
    saved->setErrorHandler({});
}

void GameApp::onStoreError(const std::string& line) {
  // Once a run: the store retries every failed write with the next one, and
  // reports again only after a write got through in between.
  saveFailed_ = true;
  // Nothing resets this flag, so even a second, separate failure later in the run is not shown
  // again.
  if (saveLogged_) return;
  saveLogged_ = true;
  engine_->events().error(line);
  // The cause is read from the message's wording: a line containing "full" is shown as a full
  // disk, any other as an unwritable file.
  const bool full = line.find("full") != std::string::npos;
  SaveNotice::show(*engine_, std::string("Progress could not be saved: ") +
                                 (full ? "disk full" : "the save file cannot be written"));
}

void GameApp::backUpProgress() {
  auto* saved = dynamic_cast<SqliteStore*>(&engine_->store());
  // A store with failed writes is skipped, since its file lacks the newest progress.
  if (!saved || saved->failing()) return;
  if (std::string err = saved->backup(); !err.empty()) engine_->events().error(err);
}

int GameApp::finish(int code) {
  backUpProgress();
  if (auto* saved = dynamic_cast<SqliteStore*>(&engine_->store()); saved && saved->failing()) {
    // One more try: the disk may have room again.
    saved->setMany({});
  }
  auto* saved = dynamic_cast<SqliteStore*>(&engine_->store());
  if (std::string err = engine_->events().finish(); !err.empty()) {
    std::fprintf(stderr, "stuntdrive: --events %s: the events stream was not written (%s)\n",
                 options_.events.c_str(), err.c_str());
    // Only a success code is replaced, so an earlier failure, such as a replay that did not
    // finish, keeps its own code.
    if (code == kExitOk) code = kExitError;
  }
  // Asked after the retry, so a save that got through in the end is not reported. When the events
  // stream failed too, its code has already been set and stays.
  if (saved && saved->failing()) {
    std::fprintf(stderr, "stuntdrive: progress of this run could not be saved\n");
    if (code == kExitOk) code = kExitNotSaved;
  }
  return code;
}

std::string GameApp::firstScene() const {
  // --scene wins over --level. Level 0 is a real choice, which is why the next test is >= 0; a
  // negative value means none was given.
  if (!options_.scene.empty()) return options_.scene;
  // A level asked for on the command line is played at once, window or not.
  if (options_.level >= 0 && engine_->scenes().exists("RunnerScene")) return "RunnerScene";
  for (const char* s : {"MainMenu", "Demo"})
    if (engine_->scenes().exists(s)) return s;
  return "Demo";
}

bool GameApp::loadFirstScene() {
  const std::string name = firstScene();
  try {
    engine_->scenes().loadNow(name);
  } catch (const std::exception& e) {
    engine_->events().error(std::string("cannot start scene ") + name + ": " + e.what());
    return false;
  }
  return true;
}

int GameApp::runHeadless() {
  if (!loadFirstScene()) return 1;
  double seconds = options_.seconds > 0 ? options_.seconds : 10.0;
  engine_->run(seconds);
  // The replay's outcome becomes the exit code, and finish() can change it only when it is
  // kExitOk.
  if (!options_.replay.empty()) return finish(reportReplay());
  return finish(kExitOk);
}

int GameApp::reportReplay() {
  const runs::RunSession& s = engine_->service<runs::RunSession>();
  // Returning here when no time was recorded is what allows both messages below to dereference
  // recordedSeconds.
  if (s.replayMissing || !s.recordedSeconds) {
    std::printf("level %d: no best run recorded\n", options_.level);
    return 1;
  }
  if (!s.finishedSeconds) {
    std::printf("level %d: the replay of the best run (%.3f s) did not reach the finish\n", options_.level,
                *s.recordedSeconds);
    return 1;
  }
  std::printf("level %d: best run replayed in %.3f s (recorded %.3f s)\n", options_.level, *s.finishedSeconds,
              *s.recordedSeconds);
  return 0;
}

int runGame(int argc, char** argv) {
  Options o;
  // A value means the program ends here with that code; an empty result means carry on with the
  // options in `o`.
  if (auto code = parseOptions(argc, argv, o)) return *code;
  if (!o.progressAction.empty()) return runProgressCommand(o);
  if (!o.makeParTimes.empty()) return runParTimesCommand(o);
  try {
    if (!o.headless && !displayAvailable()) {
      if (!o.screenshot.empty()) {
        std::fprintf(stderr, "stuntdrive: --screenshot needs a display, and none was found\n");
        return kBadArgument;
      }
      std::fprintf(stderr,
                   "stuntdrive: no display found; running headless instead (use --headless "
                   "to say so, or run under a desktop or xvfb-run)\n");
      // Set on the options themselves, so the default of 20 seconds and the choice of loop below
      // treat this as a headless run.
      o.headless = true;
    }
    // Must come before the headless default: a replay without --seconds gets 3600 here, and would
    // otherwise be cut off after 20.
    if (!o.replay.empty()) {
      if (o.scene.empty()) o.scene = "RunnerScene";
      // Until the replay reaches the finish (it stops the run there).
      if (o.seconds <= 0) o.seconds = 3600;
    }
    if (o.headless && o.seconds <= 0) o.seconds = 20;
    GameApp app(o);
    if (o.headless) return app.runHeadless();
    installDesktopOpener(app.engine());
    // The window shows its first pixels before the scene loads.
    return app.finish(runWindowed(app.engine(), o, [&app] { return app.loadFirstScene(); }));
  } catch (const ScriptError& e) {
    std::fprintf(stderr, "stuntdrive: %s\n", e.what());
    return kBadArgument;
  } catch (const BadArgument& e) {
    std::fprintf(stderr, "stuntdrive: %s\n", e.what());
    return kBadArgument;
  } catch (const std::exception& e) {
    // Takes what the two handlers above did not, such as a script file that could not be opened,
    // and ends with 1 instead of kBadArgument.
    std::fprintf(stderr, "stuntdrive: %s\n", e.what());
    return 1;
  }
}

}  // namespace sd
