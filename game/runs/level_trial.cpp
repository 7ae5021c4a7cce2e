/*
 * Drives a level with the autopilot in a private engine and reports how it went. runTrial selects
 * the level, loads the scene, turns the autopilot on and then advances the engine in half-second
 * slices, looking at the session and the panels between them. runnerLevels loads the same scene
 * only to read facts from it. Results are copied out before the engine is destroyed on return.
 */
#include "game/runs/level_trial.h"

#include <memory>

#include "engine/engine.h"
#include "engine/store/memory_store.h"
#include "game/autopilot/autopilot.h"
#include "game/autopilot/driving_line.h"
#include "game/frontend/selection.h"
#include "game/play/game_manager.h"
#include "game/play/level_controller.h"
#include "game/play/ui_manager.h"
#include "game/runs/level_run.h"

namespace sd::runs {
namespace {

std::unique_ptr<Engine> freshEngine(uint64_t seed, const std::filesystem::path& dataDir) {
  EngineConfig cfg;
  cfg.seed = seed;
  cfg.dataDir = dataDir;
  // A new in-memory store for each engine, so no best time or progress carries over from one trial
  // to the next.
  cfg.store = std::make_unique<MemoryStore>();
  auto e = std::make_unique<Engine>(std::move(cfg));
  e->events().setQuietErrors(true);
  return e;
}

}  // namespace

TrialResult runTrial(const TrialOptions& o) {
  TrialResult r;
  auto eng = freshEngine(o.seed, o.dataDir);
  if (!o.eventsFile.empty()) eng->events().openFile(o.eventsFile);
  MainMenuSelection::levelIndex = o.level;
  PlayerSelectionFields::selectedPlayerIndex = 0;
  CharacterSelectionFields::selectedCharacterIndex = 0;
  eng->scenes().loadNow("RunnerScene");
  Autopilot::enable(*eng);
  eng->service<Autopilot>().allowNitro = o.nitro;
  eng->service<Autopilot>().variation = o.variation;
  const RunSession& session = eng->service<RunSession>();
  // The countdown and the boarding come before the clock starts: allow for them.
  const double limit = o.limitSeconds + 30;
  double waited = 0;
  bool failed = false;
  // Ends at the finish, at the failed panel or at the time limit. With the default limit of 300 s
  // that is at most 330 s, or 660 slices.
  while (!session.finishedSeconds && waited < limit && !failed) {
    eng->run(0.5);
    waited += 0.5;
    const UIManager* ui = UIManager::instance.get();
    failed = ui && ui->failedPanel && ui->failedPanel->activeSelf();
  }
  if (session.finishedSeconds) {
    r.finished = true;
    r.seconds = *session.finishedSeconds;
    if (o.waitForReward) {
      // The completion screen follows 7 s after the finish.
      for (int i = 0; i < 20 && !r.completed; ++i) {
        eng->run(0.5);
        if (const LevelRun* run = LevelRun::instance.get(); run && run->recordSaved())
          r.completed = true;
      }
    }
  } else {
    const LevelRun* run = LevelRun::instance.get();
    // Tells three cases apart: the failed panel came up, the clock was still running at the limit,
    // or it was not running at all.
    r.failure = failed ? "the level failed after " + std::to_string(int(run ? run->seconds() : 0)) +
                             " s (a crash with no save point left)"
                : run && run->running()
                    ? "not at the finish after " + std::to_string(int(run->seconds())) + " s"
                    : "the run never started";
  }
  r.levelsCompleted = eng->store().getInt("LevelsCompleted");
  return r;
}

LevelFacts runnerLevels() {
  LevelFacts f;
  auto eng = freshEngine(1, {});
  MainMenuSelection::levelIndex = 0;
  eng->scenes().loadNow("RunnerScene");
  if (GameManager* gm = GameManager::instance.get()) {
    f.count = static_cast<int>(gm->levels.size());
    for (auto& lc : gm->levels) {
      const DrivingLine* line = lc ? lc->gameObject().getComponent<DrivingLine>() : nullptr;
      // A missing level or driving line still adds a false, so that index i keeps meaning level i.
      f.needsNitro.push_back(line && line->needsNitro);
    }
  }
  return f;
}

}  // namespace sd::runs
