/*
 * Schedules the object's deactivation on a touch, after starting the explosion and its sound if
 * the toucher is tagged "Blast".
 */
#include "game/hazards/aircraft.h"

#include "engine/audio/audio_source.h"
#include "engine/gfx/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"

namespace sd {

void AirCraftScript::onStart() {
  // Replaces whatever the scene set in this field.
  blastsoudn = getComponent<AudioSource>();
}

void AirCraftScript::onTriggerEnter(Collider& other) {
  if (other.gameObject().compareTag("Blast")) {
    if (ParticleSystem* e = explosion.get()) e->Play();
    if (AudioSource* s = blastsoudn.get()) s->Play();
  }
  // Outside the tag test, so any collider starts the countdown.
  invoke(&AirCraftScript::delay, delaytodestroy);
}

void AirCraftScript::delay() {
  gameObject().setActive(false);
}

SD_COMPONENT(AirCraftScript) {
  t.field("explosion", &AirCraftScript::explosion);
  t.field("delaytodestroy", &AirCraftScript::delaytodestroy);
  t.field("blastsoudn", &AirCraftScript::blastsoudn);
  t.method("delay", &AirCraftScript::delay);
}

}  // namespace sd
