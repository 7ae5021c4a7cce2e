// On-screen driving controls: buttons held down (pedals, steering arrows,
// nitro), a steering wheel turned by dragging, and the bridge that turns them
// into an input axis the vehicle reads like the keyboard's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/ui/widgets.h"

namespace sd {

// Pressed for as long as any pointer (mouse or finger: several fingers may hold
// several of these at once) holds it, wherever that pointer moves meanwhile,
// or while code or a script holds it with hold(true). Shows pressedColor while
// pressed.
class HoldButton : public Selectable {
 public:
  Callbacks onDown;  // bindings called when it becomes pressed
  Callbacks onUp;    // ... and when it is released
  Event<>& down() { return down_.value; }
  Event<>& up() { return up_.value; }

  bool pressed() const { return state_->pointers > 0 || state_->held; }
  // Holds or releases it from code (a script driving the pedals, nitro holding
  // the throttle for the player).
  void hold(bool on);

  bool showsPressed() const override { return pressed(); }
  // Released when disabled: a panel hidden under a finger does not stick.
  void onDisable() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

 private:
  struct State {
    int pointers = 0;
    bool held = false;
  };
  void changed(bool wasPressed);
  Fresh<State> state_;
  Fresh<Event<>> down_, up_;
};

// A wheel turned by dragging around its centre; springs back when let go. It
// turns its own object (Transform rotation about z; keep its pivot centred).
// Turning clockwise on screen steers right: value() > 0.
class SteeringWheel : public Selectable {
 public:
  float maxAngle = 180;      // degrees either way at full lock
  float returnSpeed = 360;   // degrees per second back to centre once released

  float angle() const { return state_->angle; }
  float value() const { return maxAngle > 0 ? state_->angle / maxAngle : 0; }  // -1..1
  bool held() const { return state_->pointer.has_value(); }

  void onDisable() override;
  void onFrame() override;
  void onPointerDown(const PointerEvent& e) override;
  void onPointerDrag(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

 private:
  struct State {
    std::optional<int64_t> pointer;  // the one pointer turning it
    float angle = 0;
    float lastPointerAngle = 0;
    float shownAngle = 0;
  };
  void apply();
  Fresh<State> state_;
};

// Writes a virtual input axis (Input::setVirtualAxis) from on-screen controls:
// +1 while `positive` is pressed, -1 while `negative` is, plus the wheel's
// value, clamped to -1..1. It writes only when its value changes (and 0 when
// disabled), so a gamepad stick feeding the same axis is not overwritten by an
// idle on-screen control.
class OnScreenAxis : public Component {
 public:
  std::string axis = "Horizontal";
  Ref<HoldButton> positive;
  Ref<HoldButton> negative;
  Ref<SteeringWheel> wheel;
  // How fast the value follows the controls, in units per second (0: at once).
  float rate = 0;

  float value() const { return value_.value; }

  void onLateFrame() override;
  void onDisable() override;

 private:
  Fresh<float> value_;
  Fresh<float> written_;
};

}  // namespace sd
