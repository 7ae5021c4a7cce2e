// Rotate_Around: an object (a drone, a seagull, a camera) circling the player.
//
// At start the target becomes the object tagged "Player" (a target set in the
// scene is kept when there is none). Each frame the object orbits the target's
// current position about the world vertical by `Rotate_speed` degrees per second
// of game time: it moves on the circle and turns by the same angle, so it keeps
// facing the same way relative to the target. Without a target it stays put.
#pragma once

#include "engine/object.h"

namespace sd {

class Rotate_Around : public Component {
 public:
  Ref<GameObject> target;
  float Rotate_speed = 30;  // degrees per second

  void onStart() override;
  void onFrame() override;
};

}  // namespace sd
