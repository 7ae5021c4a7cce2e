// Easing curves shared by the tweens and the UI animations.
//
// Every curve maps progress t in 0..1 to an eased value with ease(0) = 0 and
// ease(1) = 1. The "back" curves overshoot (an element pops slightly past its
// rest pose and settles); "elastic" and "bounce" oscillate before settling.
// Scene files name a curve in lower camel case ("easeOutBack") or by number.
#pragma once

#include "engine/ui/enum_field.h"

namespace sd {

enum class Ease {
  Linear,
  EaseInQuad,
  EaseOutQuad,
  EaseInOutQuad,
  EaseInCubic,
  EaseOutCubic,
  EaseInOutCubic,
  EaseInSine,
  EaseOutSine,
  EaseInOutSine,
  EaseInBack,
  EaseOutBack,
  EaseInOutBack,
  EaseOutBounce,
  EaseOutElastic,
  Spring,
};
SD_UI_ENUM_FIELD(Ease, "linear", "easeInQuad", "easeOutQuad", "easeInOutQuad", "easeInCubic",
                 "easeOutCubic", "easeInOutCubic", "easeInSine", "easeOutSine", "easeInOutSine",
                 "easeInBack", "easeOutBack", "easeInOutBack", "easeOutBounce", "easeOutElastic",
                 "spring");

// The eased value of `t`; t is clamped to 0..1 first.
float ease(Ease curve, float t);

}  // namespace sd
