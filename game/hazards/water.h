// The water of the single-player levels and the driver falling into it.
//
// water_Script_forparticle sits on a water volume (a trigger). Each body part of
// the driver (colliders tagged "TpsPlayer": the character, and its ragdoll
// parts, which carry its tag) that enters reports the drowning to the level
// manager (GameManager::failbyDrowninwater, which decides whether the level
// fails now or has failed already) and shows the ripple effect where it entered;
// the ripple jumps to the latest entry. The car touching the water reports
// nothing. Without a live level manager the volume does nothing.
//
// character_WaterCollision sits on the driver character. At a camera-release
// zone (a trigger tagged "forunparentcam", just above the water) it detaches
// `child_camera` from its parent, keeping its world pose, so the view stays put
// while the body sinks. It stays detached for the rest of the level.
#pragma once

#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class water_Script_forparticle : public Component {
 public:
  Ref<GameObject> water_rippleEffect;  // inactive until a drowning

  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  // A limp body is many colliders; it drowns once when its first part goes in,
  // and again only after all of it has come out and gone back in.
  struct Body {
    Ref<GameObject> root;
    int partsInside = 0;
  };
  std::vector<Body> bodies_;
};

class character_WaterCollision : public Component {
 public:
  Ref<GameObject> child_camera;  // a camera object parented under the character

  void onTriggerEnter(Collider& other) override;
};

}  // namespace sd
