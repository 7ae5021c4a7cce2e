/*
 * Implements how widgets react to pointer events and to calls from code: press tracking for the
 * tint, button clicks, toggles with their groups, and sliders. Value changes go through a private
 * set(), which applies the limits, stores the value and only then runs scene bindings followed by
 * runtime listeners. Because those callbacks may destroy the widget, a Ref to it is tested before
 * its listeners are used. The end of the file registers fields and methods by name.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace sd {

void invokeCallbacks(const Callbacks& callbacks, const Value* dynamicArg) {
  // A binding may change the list it came from (a handler rebinding a button).
  Callbacks copy = callbacks;
  for (const Callback& cb : copy) {
    // A fixed argument wins over the dynamic one: a toggle binding without "arg" receives the new
    // state, one with it receives its own value each time.
    if (cb.arg || !dynamicArg) {
      cb.call();
      continue;
    }
    Component* c = cb.target.get();
    if (!c) {
      logError("binding to " + cb.method + ": target is gone");
      continue;
    }
    try {
      Registry::call(*c, cb.method, dynamicArg);
    } catch (const LoadError& e) {
      logError(std::string("binding: ") + e.what());
    }
  }
}

// --- Selectable ----------------------------------------------------------------

glm::vec4 Selectable::tint() const {
  // Disabled is tested first, so a widget switched off while held shows the disabled colour.
  if (!interactable) return disabledColor;
  if (showsPressed()) return pressedColor;
  return normalColor;
}

Image* Selectable::graphic() const {
  if (Image* i = targetGraphic.get()) return i;
  return getComponent<Image>();
}

void Selectable::onPointerDown(const PointerEvent&) {
  ++press_->count;
  press_->over = true;
}

void Selectable::onPointerUp(const PointerEvent&) {
  // The count can already be 0: disabling the widget during a press resets it, and if it is
  // enabled again before the release, this would otherwise reach -1.
  press_->count = std::max(0, press_->count - 1);
  if (press_->count == 0) press_->over = false;
}

// --- Button --------------------------------------------------------------------

uint64_t Button::addListener(std::function<void()> fn) {
  uint64_t id = ++nextId_.value;
  listeners_->push_back({id, std::move(fn)});
  return id;
}

bool Button::removeListener(uint64_t id) {
  auto& l = listeners_.value;
  auto it = std::find_if(l.begin(), l.end(), [id](const Listener& x) { return x.id == id; });
  if (it == l.end()) return false;
  l.erase(it);
  return true;
}

// Returns true once the click has been accepted, even if a binding then destroys the button.
bool Button::performClick() {
  if (!acceptsPointer()) return false;
  emitEvent("click", {{"path", gameObject().path()}});
  Ref<Button> self(this);
  invokeCallbacks(onClick);
  if (!self) return true;
  // Listeners may add or clear listeners while running: call the ones present now.
  std::vector<Listener> now = listeners_.value;
  for (auto& l : now) {
    if (!self) break;
    l.fn();
  }
  return true;
}

// --- Toggle --------------------------------------------------------------------

void Toggle::setIsOn(bool on) { set(on, true); }

// With A on and B clicked in one group, B is marked on, A is switched off and told, then B is
// told. The others are told even when notify is false.
void Toggle::set(bool on, bool notify) {
  ToggleGroup* g = group.get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    if (!on && !g->allowSwitchOff && isOn) {
      // The one that is on stays on unless another already is.
      bool other = false;
      for (Toggle* t : g->toggles())
        if (t != this && t->isOn) other = true;
      // Clicking the only toggle that is on turns the request back into on, which equals isOn, so
      // nothing changes and nobody is notified.
      if (!other) on = true;
    }
  }
  if (on == isOn) return;
  isOn = on;
  if (on && g && g->isActiveAndEnabled() && isActiveAndEnabled()) g->turnOthersOff(*this);
  if (!notify) return;
  Ref<Toggle> self(this);
  Value v(on);
  invokeCallbacks(onValueChanged, &v);
  if (self) valueChanged_->raise(on);
}

bool Toggle::performClick() {
  if (!acceptsPointer()) return false;
  emitEvent("click", {{"path", gameObject().path()}});
  setIsOn(!isOn);
  return true;
}

bool ToggleGroup::anyTogglesOn() const {
  for (Toggle* t : toggles())
    if (t->isOn) return true;
  return false;
}

// Found when needed rather than registered, so a group set on a toggle after
// it was enabled counts too; groups change only on clicks.
std::vector<Toggle*> ToggleGroup::toggles() const {
  // Scans every Toggle in the world on each call and leaves out inactive ones, which therefore do
  // not count towards the group.
  std::vector<Toggle*> out;
  for (Toggle* t : world().findAll<Toggle>())
    if (t->group.get() == this && t->isActiveAndEnabled()) out.push_back(t);
  return out;
}

void ToggleGroup::turnOthersOff(Toggle& on) {
  for (Toggle* t : toggles()) {
    if (t == &on || !t->isOn) continue;
    Ref<Toggle> keep(t);
    t->isOn = false;  // directly: the group rule must not turn it back on
    Value v(false);
    invokeCallbacks(t->onValueChanged, &v);
    if (keep) t->valueChanged_->raise(false);
  }
}

// --- Slider --------------------------------------------------------------------

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A reversed one works: min 10, max 0 and value 2.5 give
  // -7.5 / -10 = 0.75.
  if (maxValue == minValue) return 0;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setValue(float v) { set(v, true); }

void Slider::set(float v, bool notify) {
  // Ordered first because std::clamp needs its low bound not above the high one, and minValue may
  // be the larger.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  // Compared after rounding, so a drag from 3.6 to 4.2 with wholeNumbers stays at 4 and notifies
  // nobody.
  if (v == value) return;
  value = v;
  syncVisuals();
  if (!notify) return;
  Ref<Slider> self(this);
  Value arg(static_cast<double>(v));
  invokeCallbacks(onValueChanged, &arg);
  if (self) valueChanged_->raise(v);
}

// Writes only the anchors along the slider's axis. At 0.25, LeftToRight fills 0 to 0.25 with the
// handle at 0.25; RightToLeft fills 0.75 to 1 with the handle at 0.75.
void Slider::syncVisuals() {
  float t = normalizedValue();
  bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  int axis = horizontal ? 0 : 1;
  // Directions that grow towards the min edge (left, or up with y down) invert.
  bool reversed = direction == Direction::RightToLeft || direction == Direction::BottomToTop;
  if (RectTransform* f = fillRect.get()) {
    f->anchorMin[axis] = reversed ? 1 - t : 0;
    f->anchorMax[axis] = reversed ? 1 : t;
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin[axis] = h->anchorMax[axis] = reversed ? 1 - t : t;
  }
}

void Slider::setFromPointer(const PointerEvent& e) {
  glm::vec2 size = e.rect.size();
  bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  float len = horizontal ? size.x : size.y;
  if (len <= 0) return;
  // Both values are in the slider's own units, so scale and rotation are already undone. For
  // BottomToTop with y from 100 to 300, a pointer at 150 gives 0.25, inverted to 0.75.
  float t = horizontal ? (e.local.x - e.rect.min.x) / len : (e.local.y - e.rect.min.y) / len;
  if (direction == Direction::RightToLeft || direction == Direction::BottomToTop) t = 1 - t;
  setNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

void Slider::onPointerDown(const PointerEvent& e) {
  // Recorded first, so callbacks of the value change already see the slider as pressed. The value
  // jumps to the pointer without waiting for a drag.
  Selectable::onPointerDown(e);
  setFromPointer(e);
}

void Slider::onPointerDrag(const PointerEvent& e) {
  Selectable::onPointerDrag(e);
  // Follows the pointer outside the slider too; the fraction is clamped, so it rests at the nearer
  // end.
  setFromPointer(e);
}

// --- registration ----------------------------------------------------------------

SD_COMPONENT(Button) {
  describeSelectable(t);
  t.field("onClick", &Button::onClick);
  t.method("click", &Button::click);
}

SD_COMPONENT(Toggle) {
  describeSelectable(t);
  // Registered as the member itself, so writing the field bypasses set(): no group rule and no
  // notification, unlike the setIsOn method.
  t.field("isOn", &Toggle::isOn);
  t.field("group", &Toggle::group);
  t.field("graphic", &Toggle::graphic);
  t.field("onValueChanged", &Toggle::onValueChanged);
  t.method("setIsOn", &Toggle::setIsOn);
  t.method("click", &Toggle::click);
}

SD_COMPONENT(ToggleGroup) { t.field("allowSwitchOff", &ToggleGroup::allowSwitchOff); }

SD_COMPONENT(Slider) {
  describeSelectable(t);
  // Writing this field likewise skips clamping, rounding and callbacks; the next layout moves the
  // visuals to match.
  t.field("value", &Slider::value);
  t.field("minValue", &Slider::minValue);
  t.field("maxValue", &Slider::maxValue);
  t.field("wholeNumbers", &Slider::wholeNumbers);
  t.field("direction", &Slider::direction);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
  t.field("onValueChanged", &Slider::onValueChanged);
  t.method("setValue", &Slider::setValue);
}

}  // namespace sd
