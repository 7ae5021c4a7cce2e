// Player: a plain mover for props and test objects. Every frame it turns its
// object about its own vertical axis by "Horizontal" x turningSpeed degrees per
// second, then moves it along its own forward axis by "Vertical" x movementSpeed
// units per second (keyboard, gamepad and on-screen axes alike).
#pragma once

#include "engine/object.h"

namespace sd {

class Player : public Component {
 public:
  float movementSpeed = 10;  // units per second at full "Vertical"
  float turningSpeed = 60;   // degrees per second at full "Horizontal"

  void onFrame() override;
};

}  // namespace sd
