// Game time, real time and the fixed physics step.
//
// Game time advances by the real frame time times the time scale, so it stops at
// time scale 0. Physics steps are fixed slices of game time taken from an
// accumulator; a long frame is clamped (at most maxFrameTime of game time per
// frame) and no leftover is carried across a pause (time scale 0 or app pause).
#pragma once

#include <cstdint>

namespace sd {

class Clock {
 public:
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s);

  // Frame time: scaled, or the fixed step while a physics step runs.
  float deltaTime() const { return inPhysicsStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float s) { fixedDeltaTime_ = s; }
  float maxFrameTime() const { return maxFrameTime_; }
  void setMaxFrameTime(float s) { maxFrameTime_ = s; }
  // Scaled game time since the engine started.
  double time() const { return time_; }
  // Real time since the engine started (simulated in headless runs).
  double realTime() const { return realTime_; }
  uint64_t frameCount() const { return frame_; }

  // Starts a frame that took `realDt` seconds; returns how many physics steps are due.
  // While `frozen` (the application is in the background) real time goes on but
  // game time, the scaled frame time and the physics steps stand still.
  int beginFrame(double realDt, bool frozen = false);
  void setInPhysicsStep(bool v) { inPhysicsStep_ = v; }
  // Drops the accumulated physics time (on application pause).
  void resetAccumulator() { accumulator_ = 0; }

 private:
  float timeScale_ = 1.0f;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0;
  float fixedDeltaTime_ = 1.0f / 60.0f;
  float maxFrameTime_ = 0.1f;
  double time_ = 0, realTime_ = 0;
  double accumulator_ = 0;
  uint64_t frame_ = 0;
  bool inPhysicsStep_ = false;
};

}  // namespace sd
