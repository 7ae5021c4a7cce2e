// LevelController: the root record of one level of the single-player scene.
//
// Every level of "RunnerScene" is an inactive root object carrying one of these;
// the level manager activates the chosen one and puts the chosen vehicle on its
// start point.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class LevelController : public Component {
 public:
  // The level's start point: the vehicle gets its position and rotation.
  Ref<Transform> playerPosition;
};

}  // namespace sd
