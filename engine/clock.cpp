#include "engine/clock.h"

#include <algorithm>

namespace sd {

void Clock::setTimeScale(float s) {
  timeScale_ = std::max(0.0f, s);
  if (timeScale_ == 0.0f) accumulator_ = 0;  // no leftover step across a pause
}

int Clock::beginFrame(double realDt, bool frozen) {
  ++frame_;
  realDt = std::max(0.0, realDt);
  unscaledDeltaTime_ = static_cast<float>(realDt);
  realTime_ += realDt;
  double scaled = frozen ? 0.0 : std::min(realDt * timeScale_, static_cast<double>(maxFrameTime_));
  deltaTime_ = static_cast<float>(scaled);
  time_ += scaled;
  if (timeScale_ == 0.0f || frozen) {
    accumulator_ = 0;
    return 0;
  }
  accumulator_ += scaled;
  int steps = 0;
  // A small epsilon keeps 1/60 s frames from missing a step to rounding.
  while (accumulator_ + 1e-6 >= fixedDeltaTime_) {
    accumulator_ -= fixedDeltaTime_;
    ++steps;
  }
  if (accumulator_ < 0) accumulator_ = 0;
  return steps;
}

}  // namespace sd
