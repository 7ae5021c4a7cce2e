// Check_Grounded: a downward ray probe under an object (a car's underside, a
// character's feet).
//
// Every physics step it casts a ray from `source` straight down, at most 2 m,
// through the rigid body `source` belongs to (the probe does not see its own
// car). On a hit it writes the hit collider's tag to the error log (a developer
// trace, one line per step: place it only where that is wanted). isGrounded is
// true exactly when the latest step's ray hit a collider tagged "Ground" within
// the 2 m; a miss, or a hit on anything else, makes it false. Without a source
// it is false and nothing is cast.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class Check_Grounded : public Component {
 public:
  static constexpr float kProbeLength = 2.0f;

  Ref<GameObject> source;  // origin of the probe ray
  bool isGrounded = false;

  void onPhysicsStep() override;
};

}  // namespace sd
