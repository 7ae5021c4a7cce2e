#include "render/frame_pacing.h"

#include <algorithm>

namespace sd {

float ResolutionGovernor::update(double busyMs) {
  if (hold_ > 0) --hold_;
  window_.push_back(busyMs);
  if (static_cast<int>(window_.size()) < kWindow) return scale();
  std::vector<double> sorted = window_;
  std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
  const double median = sorted[kWindow / 2];
  window_.clear();
  constexpr int last = static_cast<int>(std::size(kSteps)) - 1;
  if (median > budgetMs_ * 0.93) {
    if (step_ < last) ++step_;
    hold_ = kHoldAfterDrop;
  } else if (median < budgetMs_ * 0.6 && step_ > 0 && hold_ == 0) {
    --step_;
  }
  lowest_ = std::max(lowest_, step_);
  return scale();
}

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
