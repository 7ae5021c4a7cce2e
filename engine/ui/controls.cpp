/*
 * Turns pointer events into the state of held buttons and a dragged wheel, then into one axis
 * value for the input system. HoldButton's handlers sample pressed() before altering the state and
 * pass it to changed(), which notifies only on a real transition. SteeringWheel adds up angle
 * differences while one pointer owns it, unwinds in onFrame once released, and shows its angle
 * through apply(). OnScreenAxis polls both in onLateFrame and writes to the input only when its
 * value differs from the last one written.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace sd {

// --- HoldButton ------------------------------------------------------------------

void HoldButton::hold(bool on) {
  bool was = pressed();
  state_->held = on;
  changed(was);
}

void HoldButton::changed(bool wasPressed) {
  bool now = pressed();
  if (now == wasPressed) return;
  // A callback may destroy this button, so the Ref is checked before members are used again for
  // the event.
  Ref<HoldButton> self(this);
  invokeCallbacks(now ? onDown : onUp);
  if (self) (now ? down_ : up_)->raise();
}

void HoldButton::onPointerDown(const PointerEvent& e) {
  Selectable::onPointerDown(e);
  bool was = pressed();
  ++state_->pointers;
  changed(was);
}

void HoldButton::onPointerUp(const PointerEvent& e) {
  Selectable::onPointerUp(e);
  bool was = pressed();
  // If an up event follows onDisable(), the count is already 0; at -1 the next press would only
  // bring it back to 0 and not register.
  state_->pointers = std::max(0, state_->pointers - 1);
  changed(was);
}

void HoldButton::onDisable() {
  Selectable::onDisable();
  bool was = pressed();
  // Cleared before the callbacks run, so pressed() is already false inside them.
  state_ = {};
  // While its scene is torn down the bindings' targets are going too.
  if (was && !gameObject().destroyed()) {
    invokeCallbacks(onUp);
    up_->raise();
  }
}

// --- SteeringWheel -----------------------------------------------------------------

namespace {
float pointerAngle(const PointerEvent& e, float& radius) {
  glm::vec2 c(e.toScreen * glm::vec3(e.rect.center(), 1.0f));
  glm::vec2 v = e.position - c;
  radius = glm::length(v);
  return glm::degrees(std::atan2(v.y, v.x));
}
// Too close to the centre the angle jumps about: ignore the pointer there.
float deadRadius(const PointerEvent& e) {
  // The third component 0 drops toScreen's translation and leaves an edge length: a 200 by 100
  // pixel wheel ignores drags within 8 pixels of its centre.
  glm::vec2 sx(e.toScreen * glm::vec3(e.rect.width(), 0, 0));
  glm::vec2 sy(e.toScreen * glm::vec3(0, e.rect.height(), 0));
  return 0.08f * std::min(glm::length(sx), glm::length(sy));
}
}  // namespace

void SteeringWheel::onPointerDown(const PointerEvent& e) {
  Selectable::onPointerDown(e);
  if (held()) return;  // a second finger does not take it over
  state_->pointer = e.pointerId;
  float r;
  state_->lastPointerAngle = pointerAngle(e, r);
}

void SteeringWheel::onPointerDrag(const PointerEvent& e) {
  Selectable::onPointerDrag(e);
  if (state_->pointer != e.pointerId) return;
  float r;
  float a = pointerAngle(e, r);
  // Returns before lastPointerAngle changes, so the next usable angle is compared with the last
  // usable one.
  if (r < deadRadius(e)) return;
  // Takes the shortest way round across the 180 degree seam: from 170 to -175 the raw difference
  // is -345, the remainder 15.
  float d = std::remainder(a - state_->lastPointerAngle, 360.0f);
  state_->lastPointerAngle = a;
  state_->angle = std::clamp(state_->angle + d, -maxAngle, maxAngle);
  apply();
}

void SteeringWheel::onPointerUp(const PointerEvent& e) {
  Selectable::onPointerUp(e);
  if (state_->pointer == e.pointerId) state_->pointer.reset();
}

void SteeringWheel::onFrame() {
  if (held() || state_->angle == 0) return;
  float step = returnSpeed * engine().clock().unscaledDeltaTime();
  float a = state_->angle;
  // Stopping at exactly 0 lets the test above end the motion; at 360 degrees per second a 0.05 s
  // frame takes off 18.
  state_->angle = a > 0 ? std::max(0.0f, a - step) : std::min(0.0f, a + step);
  apply();
}

void SteeringWheel::onDisable() {
  Selectable::onDisable();
  state_->pointer.reset();
  state_->angle = 0;
  apply();
}

void SteeringWheel::apply() {
  if (state_->shownAngle == state_->angle) return;
  state_->shownAngle = state_->angle;
  transform().setLocalEulerAngles({0, 0, state_->angle});
}

// --- OnScreenAxis ------------------------------------------------------------------

void OnScreenAxis::onLateFrame() {
  float target = 0;
  if (HoldButton* p = positive.get(); p && p->pressed()) target += 1;
  if (HoldButton* n = negative.get(); n && n->pressed()) target -= 1;
  if (SteeringWheel* w = wheel.get()) target += w->value();
  target = std::clamp(target, -1.0f, 1.0f);
  float& v = value_.value;
  if (rate > 0) {
    float step = rate * engine().clock().unscaledDeltaTime();
    // min and max land exactly on the target, so the value settles and the writes below stop.
    v = v < target ? std::min(target, v + step) : std::max(target, v - step);
  } else {
    v = target;
  }
  if (v != written_.value) {
    input().setVirtualAxis(axis, v);
    written_.value = v;
  }
}

void OnScreenAxis::onDisable() {
  value_.value = 0;
  if (written_.value != 0) {
    input().setVirtualAxis(axis, 0);
    written_.value = 0;
  }
}

// --- registration ------------------------------------------------------------------

SD_COMPONENT(HoldButton) {
  describeSelectable(t);
  t.field("onDown", &HoldButton::onDown);
  t.field("onUp", &HoldButton::onUp);
  t.method("hold", &HoldButton::hold);
}

SD_COMPONENT(SteeringWheel) {
  describeSelectable(t);
  t.field("maxAngle", &SteeringWheel::maxAngle);
  t.field("returnSpeed", &SteeringWheel::returnSpeed);
}

SD_COMPONENT(OnScreenAxis) {
  t.field("axis", &OnScreenAxis::axis);
  t.field("positive", &OnScreenAxis::positive);
  t.field("negative", &OnScreenAxis::negative);
  t.field("wheel", &OnScreenAxis::wheel);
  t.field("rate", &OnScreenAxis::rate);
}

}  // namespace sd
