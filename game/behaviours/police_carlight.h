// policeCarlight: the alternating blue and red lights of a police vehicle.
//
// From its first start: wait 0.2 s, red on and blue off, wait 0.2 s, blue on and
// red off, and again, for as long as the object stays active (game time, so the
// lights stand still while the game is paused). The lights keep the scene's
// state for the first 0.2 s. Deactivating the object ends the blinking for good;
// activating it again does not restart it. A missing light is skipped.
#pragma once

#include "engine/object.h"

namespace sd {

class policeCarlight : public Component {
 public:
  Ref<GameObject> bluelight;
  Ref<GameObject> redlight;

  void onStart() override;

 private:
  Routine blink();
};

}  // namespace sd
