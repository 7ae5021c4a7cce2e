// CheckPointHandler: the player's vehicle taking save points, pickups, landing
// aids and camera-change zones, and the speed label.
//
// Sits on the vehicle next to its VehicleController; the course volumes carry
// only their tags. One entering collider runs these in order, each on its own
// tag: "Savepoint" (sound, the level manager's save points, taken once, notice),
// "SmoothLanding" (the vehicle takes the ramp's rotation), "Hearth" (+1 heart),
// "Star" (+10 coins through the level manager), "Nitro" (effect and sound; the
// nitro components refill the tank), "ChangeCamera" (a cinematic cut, only the
// first zone after this component was enabled). Pickups leave a copy of their
// effect template at the pickup; templates are kept inactive in the scene and
// their copies are activated. Without a live level manager or UIManager the
// steps that need them do nothing.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class AudioSource;
class Text;

class CheckPointHandler : public Component {
 public:
  Ref<GameObject> hearPickUpAfterEffect;   // template copied where a heart was taken
  Ref<GameObject> starsPickUpAfterEffect;  // ... a star
  Ref<GameObject> nitroPickUpAfterEffect;  // ... a nitro bottle
  bool collide_again = false;  // a camera-change zone fired since last enabled
  Ref<AudioSource> audiosource;       // the vehicle's own source (taken at start): nitro pickup
  Ref<AudioSource> CheckPointsound;   // save-point sound
  Ref<Text> PlayerSpeed;              // optional speed label

  void onEnable() override;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(Collider& other) override;
};

// Spawns a copy of `effectTemplate` at `at`'s position, unrotated, in the scene
// root, and activates it. Nothing without a template.
void spawnPickupEffect(const Ref<GameObject>& effectTemplate, const Transform& at);

}  // namespace sd
