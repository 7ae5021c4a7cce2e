// The course pieces that feed the single-player nitro: a boost pad and a refill
// pickup. Both answer only colliders tagged "Player" (the player's car) and
// reach the nitro control through NitroCustom::instance.
#pragma once

#include "engine/object.h"

namespace sd {

// NitroActivator_Script: a boost pad (a trigger volume). Each pass of the car
// starts a boost and refills the tank 1 s of game time later, so a pass with
// any tank ends up boosting from a full tank; the pad never ends the boost
// itself (the player's release or the empty tank does). The pad stays and
// fires on every pass.
class NitroActivator_Script : public Component {
 public:
  static constexpr double kRefillDelay = 1.0;

  // The delayed refill scheduled by a pass.
  void resetbool();

  void onTriggerEnter(Collider& other) override;
};

// NitroRefiller: a refill pickup (a trigger volume under the pickup's root
// object, which also holds its visuals). The car refills the tank (the refill
// sound plays even when the tank is full) and the pickup's root is hidden for
// the rest of the level. A pickup placed at the scene root hides itself. With
// no live nitro control the pickup does nothing and stays.
class NitroRefiller : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
};

}  // namespace sd
