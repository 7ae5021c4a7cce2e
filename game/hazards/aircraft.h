// AirCraftScript: an aircraft prop on the course (a trigger volume on the
// aircraft's object). Whatever touches it, the aircraft vanishes (its object is
// deactivated) `delaytodestroy` seconds of game time later; a touch by an object
// tagged "Blast" also plays the explosion and the explosion sound (the audio
// source on the aircraft's own object, taken at its first frame). Keep the
// explosion effect outside the aircraft's object so it outlives the aircraft,
// and `delaytodestroy` at least as long as the sound, which stops when the
// aircraft's object is hidden.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class AudioSource;
class ParticleSystem;

class AirCraftScript : public Component {
 public:
  Ref<ParticleSystem> explosion;
  float delaytodestroy = 0;  // game seconds from a touch to the disappearance
  Ref<AudioSource> blastsoudn;

  // Hides the aircraft (scheduled by a touch).
  void delay();

  void onStart() override;
  void onTriggerEnter(Collider& other) override;
};

}  // namespace sd
