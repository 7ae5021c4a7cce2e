// Pieces both nitro controls use: the car's exhaust-flame record and holding the
// on-screen throttle for the player while a boost is on.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

// NitroExhauseEnable: sits on each car (its root object, or an object below it)
// and names the exhaust-flame effect that is shown only while a boost is on.
// The flame object is kept inactive in the scene.
class NitroExhauseEnable : public Component {
 public:
  Ref<GameObject> exhaust;

  // The record of `car`: on the car's object, else the first one below it
  // (inactive objects included); nullptr when the car has none.
  static NitroExhauseEnable* of(const GameObject& car);
  // Shows or hides the flame; nothing when `exhaust` is unset.
  void show(bool on);
};

// Presses (on) or lets go of (!on) the throttle pedal object `gas` for the
// player: its PedalController's `pressed` flag is written, and its HoldButton,
// if it has one, is held or released from code, so the pedal shows pressed and
// the on-screen axis fed by it drives the car. Nothing when `gas` is null.
void holdGasPedal(GameObject* gas, bool on);

}  // namespace sd
