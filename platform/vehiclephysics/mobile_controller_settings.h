// MobileControllerSettings: the global choice of on-screen steering. The UI
// layer reads it to decide which controls to show and feeds the "Horizontal"
// axis from them (Input::setVirtualAxis); the car always steers from that axis,
// whatever the scheme. Kept for the whole run (not saved), in the engine.
//
// The component form lets scene buttons call "setControlType" by name.
#pragma once

#include "engine/object.h"

namespace sd {

class MobileControllerSettings : public Component {
 public:
  enum ControlType { Buttons = 0, Tilt = 1, SteeringWheel = 2 };

  static int controlType();
  // Values outside 0..2 are refused with an error log line; the setting stays.
  static void setControlType(int type);

  // For bindings by name.
  void selectControlType(int type) { setControlType(type); }
};

}  // namespace sd
