// The demo scene's heart: a routine that counts seconds into the store, a
// delayed call, and a method a button is bound to by name.
#pragma once

#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

class DemoTicker : public Component {
 public:
  int interval = 1;        // seconds between ticks
  double announceAfter = 2;  // the delayed call's delay
  Callbacks onTick;        // bound in the scene, called every tick

  void onStart() override;
  void Announce();
  void Bump();             // bound to the demo's button

 private:
  Routine ticks();
};

}  // namespace sd
