#include "render/frame_pacing.h"

#include <algorithm>

namespace sd {

void FramePacer::frameCost(double cpuSeconds) {
  cpuSeconds = std::max(cpuSeconds, 0.0);
  cpu_ = seen_ ? cpu_ + (cpuSeconds - cpu_) * 0.2 : cpuSeconds;
  seen_ = true;
}

double FramePacer::interval(double sinceInput, bool cameraStill) const {
  if (!idle(sinceInput, cameraStill)) return activeInterval;
  return std::max(idleInterval, cpu_ / std::max(idleCpuShare, 0.01));
}

}  // namespace sd
