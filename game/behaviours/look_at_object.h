// LookAtObject: keeps an object (a billboard, a sign, a spectator) facing a
// target, its forward axis pointing at it and the world up as its up.
//
// In stunt mode the target is the object tagged "MainCamera", taken at start. In
// race mode it is the racing interface's player camera, found once the race's
// player vehicle carries a vehicle controller (see RaceViewpoint); until then the
// object waits. A target set in the scene is used as it is.
#pragma once

#include "engine/object.h"

namespace sd {

class Engine;

// What the race in progress shows the player: its vehicle and its camera. The
// race code fills it in (engine().service<RaceViewpoint>()); without a race it
// stays empty.
struct RaceViewpoint {
  explicit RaceViewpoint(Engine&) {}
  Ref<GameObject> playerVehicle;
  Ref<GameObject> playerCamera;
};

class LookAtObject : public Component {
 public:
  bool stuntmode = false;
  Ref<GameObject> target;

  void onStart() override;
  void onFrame() override;
};

}  // namespace sd
