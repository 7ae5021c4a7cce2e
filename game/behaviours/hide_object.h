// hideObject: a notice that hides itself a few seconds after it is shown.
//
// Each time its object is enabled it waits `time` seconds of real time (so a
// notice also goes while the game is paused), then plays the play-out animation
// of the UiAnimation on the same object when `isAnim` is set, or deactivates the
// object. Disabling the object first drops the pending hide; the next enabling
// starts a new wait. With `isAnim` set but no UiAnimation on the object the
// notice is deactivated, so it never stays up for good.
#pragma once

#include "engine/object.h"
#include "engine/ui/pointer.h"

namespace sd {

class hideObject : public Component {
 public:
  float time = 2.0f;
  bool isAnim = false;

  void onEnable() override;
  void onDisable() override;

 private:
  Routine hideLater();
  Fresh<RoutineHandle> pending_;
};

}  // namespace sd
