// PedalController: an on-screen pedal or button (throttle, brake, steer left or
// right). The UI binds pointer down / up to "press" / "release"; scripts and the
// nitro control may set `pressed` directly. While pressed, the car that
// references it acts as if the player held that pedal.
#pragma once

#include "engine/object.h"

namespace sd {

class PedalController : public Component {
 public:
  bool pressed = false;

  void press() { pressed = true; }
  void release() { pressed = false; }
  void setPressed(bool p) { pressed = p; }
  // Released when its object is hidden, so a pedal cannot stick down.
  void onDisable() override { pressed = false; }
};

}  // namespace sd
