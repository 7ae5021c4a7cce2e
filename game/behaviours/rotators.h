// Spinning props: six small rotators designers put on wheels, signs, fans and
// rotors. They differ in what their speed counts:
//
//   Rotate          100 degrees per second about the world vertical; the tilt it
//                   had at start (x and z) is kept
//   RotationCustom  `val` degrees per second about its own axes
//   AutoRotate      `speed` degrees per second about its own up axis
//   rotationScript  `rotation` degrees per frame, times the time scale (so the
//                   turn rate follows the frame rate and stops while paused)
//   chooperFan      `Speed` degrees per frame about its own up axis, whatever the
//                   time scale: a helicopter rotor keeps turning while paused
//   JetFanRotater   `Speed` degrees per frame about its own forward axis, as above
//
// "Per second" speeds use the scaled frame time, so they slow down in slow
// motion and stand still at time scale 0.
#pragma once

#include <glm/glm.hpp>

#include "engine/object.h"

namespace sd {

// Turns `t` about its own axes by Euler angles `degrees` (x pitch, y heading, z roll).
void rotateLocally(Transform& t, const glm::vec3& degrees);

class Rotate : public Component {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  void onStart() override;
  void onFrame() override;
  const glm::vec3& angle() const { return angle_; }

 private:
  glm::vec3 angle_{0.0f};  // world Euler angles, taken at start
};

class RotationCustom : public Component {
 public:
  glm::vec3 val{0.0f};  // degrees per second, about x, y, z

  void onFrame() override;
};

class AutoRotate : public Component {
 public:
  float speed = 0;  // degrees per second about the up axis

  void onFrame() override;
};

class rotationScript : public Component {
 public:
  glm::vec3 rotation{0.0f};  // degrees per frame at time scale 1

  void onFrame() override;
};

class chooperFan : public Component {
 public:
  float Speed = 200;  // degrees per frame about the up axis

  void onFrame() override;
};

class JetFanRotater : public Component {
 public:
  float Speed = 200;  // degrees per frame about the forward axis

  void onFrame() override;
};

}  // namespace sd
