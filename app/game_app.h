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
  // The scene to start with: --scene, else the menu, else the demo.
  std::string firstScene() const;

 private:
  // Prints the outcome of --replay; the exit code (1 when there was nothing to
  // replay or it did not finish).
  int reportReplay();

  Options options_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ScriptRunner> script_;
};

// The whole program: options, subcommands, headless or windowed. Returns the exit code.
int runGame(int argc, char** argv);

}  // namespace sd
