// LookAtObject: keeps an object (a billboard, a sign, a spectator) facing a
// target, its forward axis pointing at it and the world up as its up.
//
// In stunt mode the target is the object tagged "MainCamera", taken at start. In
// race mode it is the camera that follows the player's car, found once the
// race's player vehicle carries a vehicle controller (RaceViewpoint, which the
// race manager fills); until then the object waits. A target set in the scene is used as it is.
#pragma once

#include "engine/object.h"
#include "platform/racing/race_viewpoint.h"

namespace sd {

class LookAtObject : public Component {
 public:
  bool stuntmode = false;
  Ref<GameObject> target;

  void onStart() override;
  void onFrame() override;
};

}  // namespace sd
