/*
 * Maps animation progress to eased progress, with one closed formula per curve. Progress is
 * clamped first and both ends return early, so the formulas serve the values in between and need
 * not hit 0 and 1 precisely. No state is kept between calls.
 */
#include "platform/tween/easing.h"

#include <algorithm>
#include <cmath>

namespace sd {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // about 10 % overshoot

// Four parabolas of the same steepness, each with its own low point. They join at height 1: at t =
// 1 / d the first gives n / (d * d) = 1, and the second starts at 0.25 + 0.75 = 1.
float bounceOut(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}
}  // namespace

float ease(Ease curve, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // The end points are exact for every curve, so an animation that ends sits
  // precisely on its rest pose.
  if (t <= 0.0f) return 0.0f;
  // EaseOutElastic needs this: its formula gives about 1.0005 at t = 1.
  if (t >= 1.0f) return 1.0f;
  switch (curve) {
    case Ease::Linear: return t;
    case Ease::EaseInQuad: return t * t;
    case Ease::EaseOutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::EaseInOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::EaseInCubic: return t * t * t;
    case Ease::EaseOutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::EaseInOutCubic:
      return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::EaseInSine: return 1 - std::cos(t * kPi / 2);
    case Ease::EaseOutSine: return std::sin(t * kPi / 2);
    case Ease::EaseInOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::EaseInBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::EaseOutBack: {
      // Mirrors EaseInBack: the result equals 1 - EaseInBack(1 - t).
      float u = t - 1;
      return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::EaseInOutBack: {
      constexpr float c = kBack * 1.525f;
      return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                      : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
    }
    case Ease::EaseOutBounce: return bounceOut(t);
    case Ease::EaseOutElastic:
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    case Ease::Spring:
      // A damped swing past the target, settling at 1.
      return 1 - std::cos(t * kPi * 2.5f) * std::exp(-5 * t);
  }
  return t;
}

}  // namespace sd
