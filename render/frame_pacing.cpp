#include "render/frame_pacing.h"

#include <algorithm>

#include "engine/engine.h"

namespace sd {

void FramePacer::frameCost(double cpuSeconds) {
  cpuSeconds = std::max(cpuSeconds, 0.0);
  cpu_ = seenCost_ ? cpu_ + (cpuSeconds - cpu_) * 0.2 : cpuSeconds;
  seenCost_ = true;
}

bool FramePacer::shouldDraw(Engine& engine, const PaceSignals& s, double now) {
  if (s.input) lastInput_ = now;
  const uint64_t stamp = engine.visibleStamp();
  const bool moved = !seenStamp_ || stamp != stamp_;
  stamp_ = stamp;
  seenStamp_ = true;
  const bool timeRuns = engine.clock().timeScale() > 0 && engine.clock().deltaTime() > 0;
  // A routine or delayed call waiting on game time: the game is at work (a
  // level's countdown with the camera and the car held), not left alone, when
  // its next step comes soon. A call due in a few seconds (a menu that shows a
  // panel again later) leaves a menu left alone at its processor share.
  const bool timed = timeRuns && engine.scheduler().waitsOnGameOrFrames();
  const bool busy = timeRuns && engine.scheduler().waitsWithin(busyWithin);

  reason_ = "";
  if (s.mustDraw) reason_ = "window";
  else if (now - lastInput_ < inputHold) reason_ = "input";
  else if (moved) reason_ = "moved";
  else if (timed) reason_ = "timed";
  if (*reason_ == 0 && s.viewPrint) {
    const uint64_t view = s.viewPrint();
    if (view != view_) reason_ = "view";
    view_ = view;
  }
  const bool draw = *reason_ != 0;
  if (draw) lastDraw_ = now;

  const PhysicsStepper* physics = engine.physics();
  const bool leftAlone =
      now - lastInput_ >= idleAfter && s.cameraStill && !busy && (!physics || physics->awakeBodies() == 0);
  if (!draw && now - lastDraw_ >= holdBeforeSlowing) interval_ = idleInterval;
  else if (leftAlone) interval_ = std::clamp(cpu_ / std::max(idleCpuShare, 0.01), activeInterval, idleInterval);
  else interval_ = activeInterval;
  return draw;
}

}  // namespace sd
