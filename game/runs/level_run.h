// LevelRun: times the player's run of a single-player level, records it for the
// ghost, and keeps the level's best time.
//
// The clock starts when the countdown ends (UIManager calls startRun as the
// driving controls appear and the car is let go; it stands on its brakes until
// then), or, in a level without a countdown, when the car leaves its start
// point, and stops at the finish trigger (GameManager's LevelCompleted calls
// finishRun). It counts fixed physics steps, so a run's
// time is game time, untouched by slow motion or the pause panel. Every step the
// car's pose is kept; at the finish the run is complete.
//
// saveRecord runs inside the level's completion write (with the reward and the
// unlock): a run faster than the stored best becomes the best time and its poses
// the level's ghost file.
//
// Replay (RunSession::replayBest, `--replay best`): instead of recording, the
// player's car follows the level's ghost file pose by pose as a kinematic body,
// so it meets the course's triggers where the recorded run met them; the run's
// own time is then the replayed time. A replay saves nothing.
//
// The completion card shows the run's time, the best time and the medal through
// the optional Text fields below; the HUD clock shows the running time.
#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <vector>

#include "engine/handle.h"
#include "engine/instance.h"
#include "engine/object.h"
#include "game/runs/ghost_file.h"

namespace sd {

class Engine;
class Image;
class Text;

namespace runs {

// Per-engine choices and results of runs (the command line sets replayBest; the
// headless runner reads the results).
struct RunSession {
  explicit RunSession(Engine&) {}
  bool replayBest = false;
  // Set when a run finishes: its time, and for a replay the recorded time.
  std::optional<double> finishedSeconds;
  std::optional<double> recordedSeconds;
  bool replayMissing = false;  // replay asked for, but the level has no best run
};

}  // namespace runs

class LevelRun : public Component {
 public:
  static constexpr Instance<LevelRun> instance{};

  Ref<Text> timerText;    // HUD clock of the running time
  Ref<Text> resultTime;   // completion card: this run's time
  Ref<Text> resultBest;   // completion card: best time, or "NEW BEST!"
  Ref<Text> resultMedal;  // completion card: the medal of this run
  Ref<Image> medalBadge;  // completion card: tinted in the medal's colour, hidden without one

  void startRun();
  void finishRun();
  // Writes the best time (and the ghost file) when this run beat the stored one.
  // Part of the completion write; does nothing for a replay or an unfinished run.
  void saveRecord();

  bool running() const { return running_; }
  bool finished() const { return finished_; }
  double seconds() const;
  uint32_t steps() const { return steps_; }
  // The completion write has run (saveRecord was called).
  bool recordSaved() const { return saved_; }

  void onCreate() override;
  void onStart() override;
  void onPhysicsStep() override;
  void onFrame() override;

 private:
  void showResult();

  std::vector<runs::Pose> poses_;
  std::optional<runs::GhostRun> replay_;
  std::optional<glm::vec3> startPoint_;  // where the car stood at the first step
  uint32_t steps_ = 0;
  bool running_ = false;
  bool finished_ = false;
  bool saved_ = false;
  int shownCentis_ = -1;
};

}  // namespace sd
