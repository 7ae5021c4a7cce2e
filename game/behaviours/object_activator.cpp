/*
 * Switches a referenced object on from a trigger callback.
 */
#include "game/behaviours/object_activator.h"

#include "engine/physics/collider.h"
#include "engine/registry.h"

namespace sd {

void ObjectActivator::onTriggerEnter(Collider& other) {
  // The tag is read from the collider's own object, not from its parents.
  if (!other.gameObject().compareTag("Player")) return;
  if (GameObject* t = targetobject.get()) t->setActive(true);
}

SD_COMPONENT(ObjectActivator) { t.field("targetobject", &ObjectActivator::targetobject); }

}  // namespace sd
