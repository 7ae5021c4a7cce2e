/*
 * Turns a touched star or heart into one more coin or heart in the store. The tag of the touched
 * object picks the branch; other objects are left alone.
 */
#include "game/play/stars_collecter.h"

#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/registry.h"
#include "game/play/check_point_handler.h"
#include "game/progress/progress.h"

namespace sd {

void StarsCollecter::onTriggerEnter(Collider& other) {
  GameObject& hit = other.gameObject();
  if (hit.compareTag("Star")) {
    spawnPickupEffect(StarPickUpParticles, hit.transform());
    // Switched off after its transform has placed the effect, so the same star is not counted
    // again.
    hit.setActive(false);
    progress::addToCounter(store(), progress::kTotalCoins, 1);
  }
  if (hit.compareTag("Hearth")) {
    spawnPickupEffect(heartPickUpParticles, hit.transform());
    hit.setActive(false);
    progress::addToCounter(store(), progress::kTotalHealth, 1);
  }
}

SD_COMPONENT(StarsCollecter) {
  t.field("StarPickUpParticles", &StarsCollecter::StarPickUpParticles);
  t.field("heartPickUpParticles", &StarsCollecter::heartPickUpParticles);
}

}  // namespace sd
