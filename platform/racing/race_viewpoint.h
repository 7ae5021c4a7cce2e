// RaceViewpoint: what the race in progress shows the player: the player's car
// and the camera that follows it. The race manager fills it when it puts the
// cars on the grid (engine().service<RaceViewpoint>()); without a race it stays
// empty, and its handles read as null once the race scene is gone.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class Engine;

struct RaceViewpoint {
  explicit RaceViewpoint(Engine&) {}
  Ref<GameObject> playerVehicle;
  Ref<GameObject> playerCamera;
};

}  // namespace sd
