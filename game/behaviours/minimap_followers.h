// The minimap camera's followers: late in every frame (after the player has
// moved) the camera goes over its target at its own height and turns with the
// target's heading, keeping its own tilt and roll, so the map turns with the
// player.
//
//   miniCameraScript  follows `MiniMapTarget`; while it is unset it looks for the
//                     object tagged "Player" every frame
//   FollowCharacter   follows `MainTarget` and never searches
#pragma once

#include "engine/object.h"

namespace sd {

// The shared step. The camera's own tilt and roll are read once, at its first
// follow: a map camera looks straight down, where heading and roll cannot be told
// apart in Euler angles, and reading them back every frame would make it drift.
class MinimapFollower : public Component {
 protected:
  void follow(const Transform& target);

 private:
  glm::vec2 tilt_{0.0f};  // own x and z angles
  bool haveTilt_ = false;
};

class miniCameraScript : public MinimapFollower {
 public:
  Ref<Transform> MiniMapTarget;

  void onFrame() override;
  void onLateFrame() override;
};

class FollowCharacter : public MinimapFollower {
 public:
  Ref<Transform> MainTarget;

  void onLateFrame() override;
};

}  // namespace sd
