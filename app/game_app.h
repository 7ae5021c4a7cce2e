// One run of the game: the engine set up from the command line, the first scene,
// then the headless loop or the window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/script.h"
#include "engine/engine.h"

namespace sd {

class GameApp {
 public:
  // Builds the engine, opens the store, applies the choices of the command line.
  // Throws std::runtime_error for bad input (an unreadable script, ...).
  explicit GameApp(const Options& o);
  ~GameApp();

  Engine& engine() { return *engine_; }
  // Loads the first scene now. False (with an error logged) when it cannot load.
  bool loadFirstScene();
  // Runs headless for the options' seconds; returns the exit code.
  int runHeadless();
  // The scene to start with: --scene, else the level of --level, else the menu,
  // else the demo.
  std::string firstScene() const;
  // Ends the run: a last backup of the progress, the events stream flushed.
  // Returns `code`, or the code that says what failed on the way (progress not
  // saved, events lost).
  int finish(int code);

 private:
  void onStoreError(const std::string& line);
  void backUpProgress();
  // Prints the outcome of --replay; the exit code (1 when there was nothing to
  // replay or it did not finish).
  int reportReplay();

  Options options_;
  bool saveFailed_ = false;    // a write of the progress did not reach the disk
  bool saveLogged_ = false;
  uint64_t backedUpAtSwitch_ = 0;  // scene switch count at the last backup
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ScriptRunner> script_;
};

// The whole program: options, subcommands, headless or windowed. Returns the exit code.
int runGame(int argc, char** argv);

}  // namespace sd
