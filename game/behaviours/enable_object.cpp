/*
 * Switches the referenced object on at creation; an unset reference is skipped.
 */
#include "game/behaviours/enable_object.h"

#include "engine/registry.h"

namespace sd {

void EnableObject::onCreate() {
  if (GameObject* o = obj.get()) o->setActive(true);
}

SD_COMPONENT(EnableObject) { t.field("obj", &EnableObject::obj); }

}  // namespace sd
