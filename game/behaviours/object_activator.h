// ObjectActivator: reveals `targetobject` when the player drives into the zone.
//
// A collider whose object is tagged "Player" entering this object's trigger
// activates the target. Leaving the zone does not hide it again, and later
// entries change nothing. Other objects (and a missing target) do nothing.
#pragma once

#include "engine/object.h"

namespace sd {

class ObjectActivator : public Component {
 public:
  Ref<GameObject> targetobject;

  void onTriggerEnter(Collider& other) override;
};

}  // namespace sd
