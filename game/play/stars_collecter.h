// StarsCollecter: stars (+1 coin) and hearts (+1 heart) taken without the level
// manager: no display refresh, no notice.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class StarsCollecter : public Component {
 public:
  Ref<GameObject> StarPickUpParticles;   // template copied where a star was taken
  Ref<GameObject> heartPickUpParticles;  // ... a heart

  void onTriggerEnter(Collider& other) override;
};

}  // namespace sd
