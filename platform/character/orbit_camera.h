// OrbitCamera: the on-foot third-person camera. It sits on the camera object and
// moves that object's transform so it looks at the character from behind and
// above, at `distance`, turned by the player: dragging the pointer (mouse or
// finger) or the "LookX" / "LookY" virtual axes (a gamepad's right stick).
//
// Orbit angles: `yaw` is the heading the camera looks along (0 = +Z), `pitch`
// tilts it down. The camera moves in onLateFrame, after the character moved in
// the frame, and follows the target's position smoothly (`followSharpness`; 0
// snaps). With `avoidWalls` a ray cast from the look-at point pulls it in front
// of anything solid behind the character (the character's own body excepted),
// and it never drops below the character's feet.
//
// Disabled (the driver sits in a car) it stops moving the transform; what draws
// the screen is decided by the cameras themselves.
#pragma once

#include <glm/glm.hpp>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class OrbitCamera : public Component {
 public:
  // What the camera looks at (the character's root); nothing happens without it.
  Ref<Transform> target;
  float distance = 4.0f;
  // Height of the look-at point above the target's position.
  float height = 1.5f;
  float yaw = 0.0f;
  float pitch = 15.0f;
  float minPitch = -20.0f;
  float maxPitch = 70.0f;
  // Degrees per pixel of pointer drag, and per second of full stick.
  float dragSensitivity = 0.25f;
  float stickSpeed = 120.0f;
  // Orbit with a pointer drag (off where the drag belongs to on-screen controls).
  bool dragToOrbit = true;
  // How fast the look-at point catches up with the target (1/s); 0 snaps.
  float followSharpness = 12.0f;
  // Closest the camera comes to the look-at point when something is in the way.
  float minDistance = 0.5f;

  bool avoidWalls = true;

  // Places the camera at once (no smoothing): used when the character is placed
  // or the camera is switched back on.
  void snap();
  // Turns the orbit by the given degrees (clamped pitch).
  void orbit(float dyaw, float dpitch);
  // The point the camera looks at.
  glm::vec3 focus() const { return focus_; }

  void onEnable() override;
  void onLateFrame() override;

 private:
  void place(float dt);
  glm::vec3 focus_{0.0f};
  bool placed_ = false;
};

}  // namespace sd
