// NitroCustom1: the nitro control of the race scene, as far as the car's
// "Nitro" pickups need it: the live control and its refill. The boost itself
// (button, drain loop, camera zoom) is built with the race scene.
//
// The live control is NitroCustom1::instance: registered at creation when none
// is live, null once destroyed.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"

namespace sd {

class Image;

class NitroCustom1 : public Component {
 public:
  static constexpr float kFullTank = 300;

  Ref<GameObject> nitro_button;  // hidden while the tank is empty
  Ref<Image> nitrobtnimage;      // the tank gauge on the button (fill 0..1)
  float Nitro_value = kFullTank;

  static constexpr Instance<NitroCustom1, InstanceRule::FirstLive> instance{};

  // Shows the button, fills the tank and the gauge. A running boost is left alone.
  void resetNitro();

  void onCreate() override;
};

}  // namespace sd
