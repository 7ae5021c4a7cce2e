// The choice of how the car is steered, and the on-screen controls of each
// choice.
//
// ControlSettings: a panel with three choices (on-screen buttons, tilt, steering
// wheel). A choice writes the control type into MobileControllerSettings (0
// buttons, 1 tilt, 2 steering wheel) and closes the panel. The choice lasts for
// the run of the game and is not saved.
//
// ControlScheme: sits on the driving controls and shows the steering group of
// the chosen type, hiding the other two; it follows a change at once, also while
// the game is paused. Gas and brake pedals (and the nitro button) are shared by
// all three and stay outside the groups. Each group feeds the "Horizontal" axis:
//   buttons   two HoldButtons (left, right) and an OnScreenAxis over them;
//   wheel     a SteeringWheel the player drags and an OnScreenAxis reading it;
//   tilt      a TiltSteering (below).
// A hidden group's OnScreenAxis writes 0 as it is disabled, so nothing sticks.
//
// TiltSteering: the desktop's stand-in for tilting the device: the mouse's
// horizontal position across the window. The centre is straight ahead, and
// `fullTilt` of the way from the centre to an edge is full lock (with a small
// dead zone around the centre). It writes the axis only when its value changes,
// and 0 when disabled, like OnScreenAxis, so a gamepad stick feeding the same
// axis (it does so in every scheme) is not overwritten by an idle mouse. Until
// the pointer first moves after the group is shown it reads 0, so a mouse that
// has not been touched does not steer.
#pragma once

#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui/pointer.h"

namespace sd {

class ControlSettings : public Component {
 public:
  Ref<GameObject> settingPanel;  // the control-type panel

  void openSettings();     // shows the panel
  void close();            // hides it
  void ButtonsControl();   // type 0, then close
  void TiltControl();      // type 1, then close
  void SteeringControl();  // type 2, then close
};

class ControlScheme : public Component {
 public:
  Ref<GameObject> buttonsControls;   // shown for type 0
  Ref<GameObject> tiltControls;      // shown for type 1
  Ref<GameObject> steeringControls;  // shown for type 2

  // The type whose group is shown (-1 before the first showing).
  int shownType() const { return shown_; }

  void onEnable() override;
  void onFrame() override;

 private:
  void apply();
  int shown_ = -1;
};

class TiltSteering : public Component {
 public:
  std::string axis = "Horizontal";
  float fullTilt = 0.5f;   // fraction of the centre-to-edge distance that is full lock
  float deadZone = 0.04f;  // fraction of full lock read as straight ahead

  // The value written last (-1..1).
  float value() const { return state_->value; }
  // The value for a pointer at window x `x` on a window `width` pixels wide.
  float valueAt(float x, float width) const;

  void onEnable() override;
  void onLateFrame() override;
  void onDisable() override;

 private:
  struct State {
    float value = 0;
    float startX = 0;
    bool moved = false;
  };
  Fresh<State> state_;
};

}  // namespace sd
