// Interactive UI widgets: buttons, toggles (with optional groups) and sliders.
//
// Every widget is a Selectable: it can be made not interactable (presses on it
// are swallowed, it shows disabledColor) and tints its target graphic (the
// Image on its own object unless targetGraphic names another) by state:
// normalColor, pressedColor while a pointer holds it, disabledColor. The tint
// multiplies the Image's own colour.
//
// Scene bindings (Callbacks) run before runtime listeners. A binding of a
// toggle or slider without a fixed "arg" receives the new value.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/event.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/pointer.h"

namespace sd {

// Calls every binding; those without a fixed argument get `dynamicArg` (may be
// nullptr). Failures are logged, the remaining bindings still run.
void invokeCallbacks(const Callbacks& callbacks, const Value* dynamicArg = nullptr);

class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  Ref<Image> targetGraphic;
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  void setInteractable(bool v) { interactable = v; }
  // Interactable and active: presses reach it, click() works.
  bool acceptsPointer() const override { return interactable && isActiveAndEnabled(); }
  // A pointer pressed it and is still over it (HoldButton: pressed at all).
  virtual bool showsPressed() const { return press_->count > 0 && press_->over; }
  // The colour its graphic is multiplied by now.
  glm::vec4 tint() const;
  // The Image it tints (targetGraphic, else the Image on its object), or nullptr.
  Image* graphic() const;

  void onDisable() override { press_ = {}; }
  void onPointerDown(const PointerEvent&) override;
  void onPointerDrag(const PointerEvent& e) override { press_->over = e.over; }
  void onPointerUp(const PointerEvent&) override;

 protected:
  struct PressState {
    int count = 0;  // pointers holding it
    bool over = false;
  };
  Fresh<PressState> press_;
};

// Registers the Selectable fields (interactable, targetGraphic, colours) and the
// setInteractable method on a derived type's builder.
template <class T>
void describeSelectable(TypeBuilder<T>& t) {
  t.field("interactable", static_cast<bool T::*>(&Selectable::interactable));
  t.field("targetGraphic", static_cast<Ref<Image> T::*>(&Selectable::targetGraphic));
  t.field("normalColor", static_cast<glm::vec4 T::*>(&Selectable::normalColor));
  t.field("pressedColor", static_cast<glm::vec4 T::*>(&Selectable::pressedColor));
  t.field("disabledColor", static_cast<glm::vec4 T::*>(&Selectable::disabledColor));
  t.method("setInteractable", static_cast<void (T::*)(bool)>(&Selectable::setInteractable));
}

class Button : public Selectable {
 public:
  // Bound in the scene: {"target": "Canvas/HUD", "component": "UIManager", "method": "onPaused"}.
  Callbacks onClick;

  // Runtime listeners, called after the bindings, in the order added. The id
  // removes one; removeAllListeners clears them (bindings stay).
  uint64_t addListener(std::function<void()> fn);
  bool removeListener(uint64_t id);
  void removeAllListeners() { listeners_->clear(); }
  size_t listenerCount() const { return listeners_->size(); }

  // A click as the pointer makes it: emits {"type":"click","path":...}, then the
  // bindings, then the listeners. Nothing (false) unless interactable and active.
  bool performClick();
  // The same, callable by name from scenes and scripts.
  void click() { performClick(); }

  void onPointerClick(const PointerEvent&) override { performClick(); }

 private:
  struct Listener {
    uint64_t id;
    std::function<void()> fn;
  };
  Fresh<std::vector<Listener>> listeners_;
  Fresh<uint64_t> nextId_;
};

class ToggleGroup;

class Toggle : public Selectable {
 public:
  bool isOn = true;
  // At most one toggle of a group is on (see ToggleGroup).
  Ref<ToggleGroup> group;
  // Shown while on (the check mark); while off it and its children are not
  // drawn and take no presses.
  Ref<GameObject> graphic;
  Callbacks onValueChanged;
  Event<bool>& valueChanged() { return valueChanged_.value; }

  // Sets the value; bindings and listeners run when it changes. Turning one on
  // in a group first turns the others off (they are told first). In a group
  // that does not allow switching off, the last toggle that is on stays on.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on) { set(on, false); }
  // A click: flips the value (if interactable and active), emitting a click event.
  bool performClick();
  void click() { performClick(); }

  void onPointerClick(const PointerEvent&) override { performClick(); }

 private:
  friend class ToggleGroup;
  void set(bool on, bool notify);
  Fresh<Event<bool>> valueChanged_;
};

// Keeps at most one of its toggles on: the active toggles whose `group` is it.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  bool anyTogglesOn() const;
  std::vector<Toggle*> toggles() const;

 private:
  friend class Toggle;
  void turnOthersOff(Toggle& on);
};

class Slider : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
  float value = 0;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  Direction direction = Direction::LeftToRight;
  // Stretched along the direction up to the value (its anchors are set), and
  // placed at the value; both optional, usually children of the slider.
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Callbacks onValueChanged;
  Event<float>& valueChanged() { return valueChanged_.value; }

  // Clamped to min..max (rounded with wholeNumbers); notifies when it changes.
  void setValue(float v);
  void setValueWithoutNotify(float v) { set(v, false); }
  float normalizedValue() const;
  void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }
  // Places fillRect and handleRect for the current value (also done before
  // every layout, so writing `value` directly shows too).
  void syncVisuals();

  void onEnable() override { syncVisuals(); }
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;

 private:
  void set(float v, bool notify);
  void setFromPointer(const PointerEvent& e);
  Fresh<Event<float>> valueChanged_;
};

SD_UI_ENUM_FIELD(Slider::Direction, "leftToRight", "rightToLeft", "bottomToTop", "topToBottom");

}  // namespace sd
