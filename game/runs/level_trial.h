// A trial: one level of RunnerScene driven by the autopilot from a fresh save in
// an engine of its own, until the level is completed or a time limit passes.
// The par-time tool and the every-level test run trials.
//
// It makes (and destroys) an Engine, so no other engine may be live meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sd::runs {

struct TrialOptions {
  int level = 0;
  uint64_t seed = 1;
  bool nitro = true;              // off: the autopilot never uses nitro
  float variation = 0;            // the autopilot's seeded wander (Autopilot::variation)
  double limitSeconds = 300;      // game seconds of driving before giving up
  bool waitForReward = false;     // go on to the completion screen and its reward
  std::filesystem::path dataDir;  // "" = no data folder (no ghost files)
  std::string eventsFile;         // the trial's events stream, to see why a level failed
};

struct TrialResult {
  bool finished = false;    // crossed the finish
  bool completed = false;   // reached the completion screen (with waitForReward)
  double seconds = 0;       // the run's time when finished
  int levelsCompleted = 0;  // "LevelsCompleted" at the end
  std::string failure;      // why not finished, for the test's message
};

TrialResult runTrial(const TrialOptions& o);

// Levels of RunnerScene, and whether level i's driving line is marked as needing
// nitro (read from the scene in a scratch engine).
struct LevelFacts {
  int count = 0;
  std::vector<bool> needsNitro;
};
LevelFacts runnerLevels();

}  // namespace sd::runs
