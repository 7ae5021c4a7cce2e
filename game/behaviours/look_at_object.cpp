/*
 * Turns its object towards the target each frame; a frame that has to search only stores what it
 * finds, so turning starts on the next one.
 */
#include "game/behaviours/look_at_object.h"

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

void LookAtObject::onStart() {
  if (stuntmode) target = world().findWithTag("MainCamera");
}

void LookAtObject::onFrame() {
  if (GameObject* t = target.get()) {
    glm::vec3 to = t->transform().position() - transform().position();
    // Compares the squared length, so the turn is skipped within 0.0001 units, where the direction
    // is close to undefined.
    if (glm::dot(to, to) > 1e-8f) transform().setRotation(lookRotation(to, glm::vec3(0, 1, 0)));
    return;
  }
  if (stuntmode) return;
  if (auto* race = engine().findService<RaceViewpoint>()) {
    GameObject* car = race->playerVehicle.get();
    if (car && car->getComponent<VehicleController>()) target = race->playerCamera.get();
  }
}

SD_COMPONENT(LookAtObject) {
  t.field("stuntmode", &LookAtObject::stuntmode);
  t.field("target", &LookAtObject::target);
}

}  // namespace sd
