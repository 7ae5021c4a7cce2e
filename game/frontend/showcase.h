// The vehicle showcase of the menu: the release of a slot's model onto the
// turntable (unParent, one per slot) and the turntable's spin (SelectionCameraRotation).
#pragma once

#include <cstdint>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace sd {

// On each showcase slot. UnParent runs once the slot's drop-in has played: the
// displayed model (PlayerSelection's currentplayer) is handed to physics (when it
// has a RigidBody), moved onto the turntable keeping its world pose, and the
// turntable starts to spin. The scene calls it, or sets `releaseAfter` to have the
// slot call it that many seconds of game time after it is shown (a slot hidden
// before then releases nothing).
class unParent : public Component {
 public:
  Ref<GameObject> rotatingplatform;  // the turntable
  Ref<GameObject> camera;            // found at creation by the tag "MainCamera"
  float releaseAfter = 0;            // seconds after showing; 0: only when called

  void onCreate() override;
  void onEnable() override;
  void UnParent();

 private:
  Routine releaseLater();
};

// On the turntable. Each frame while enabled it turns the turntable about the
// world up axis through GunRootPos by `x` degrees. One finger dragging (or the
// mouse held and moving) steers `x` toward the horizontal drag in pixels this
// frame, clamped to +-2, times cameraRotateSpeed; without a touch `x` settles
// toward cameraRotateSpeed * 0.02 (0.1 degrees a frame at 60 frames a second and
// the default speed).
// Both approach with lerp(x, target, 3 * frame time). A drag's step is per frame
// (the finger's own movement); the idle step is scaled to the frame time, so the
// idle spin keeps its speed whatever the frame rate.
class SelectionCameraRotation : public Component {
 public:
  float x = 0;                // current step, degrees per frame
  Ref<Transform> GunRootPos;  // the pivot (the turntable itself when unset)
  float cameraRotateSpeed = 5;

  void onFrame() override;

 private:
  std::unordered_map<int64_t, glm::vec2> lastTouch_;  // finger positions of the last frame
};

}  // namespace sd
