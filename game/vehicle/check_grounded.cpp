/*
 * Probes the ground below a source object at each physics step and keeps the result in a flag that
 * holds until the next step.
 */
#include "game/vehicle/check_grounded.h"

#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"

namespace sd {

void Check_Grounded::onPhysicsStep() {
  GameObject* from = source.get();
  if (!from) {
    isGrounded = false;
    return;
  }
  RaycastHit hit;
  bool any = PhysicsWorld::get().raycast(from->transform().position(), {0, -1, 0}, kProbeLength,
                                         hit, from->getComponentInParent<RigidBody>());
  // Each early return clears the flag first, so a true from the previous step cannot survive once
  // the object leaves the ground.
  if (!any || !hit.collider) {
    isGrounded = false;
    return;
  }
  const std::string& tag = hit.collider->gameObject().tag();
  logError(tag);
  isGrounded = tag == "Ground";
}

SD_COMPONENT(Check_Grounded) {
  t.field("source", &Check_Grounded::source);
  t.field("isGrounded", &Check_Grounded::isGrounded);
}

}  // namespace sd
