// The finish cut-scene camera: circles the player's car while it is shown.
#pragma once

#include "engine/object.h"

namespace sd {

class CutsceneOrbit : public Component {
 public:
  Ref<Transform> target;  // none: the level manager's car
  float radius = 9;
  float height = 3.5f;
  float degreesPerSecond = 40;

  void onEnable() override;
  void onLateFrame() override;

 private:
  float angle_ = 0;
};

}  // namespace sd
