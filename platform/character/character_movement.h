// CharacterMovement: the third-person movement controller of a character that
// stands on a capsule RigidBody (RigidBody + Collider on the same object, the
// object's origin at the feet, the capsule above it).
//
// Every physics step it takes the wanted move (a world direction of length 0..1,
// set by CharacterInput or any other driver through move()), turns the
// character toward it at `turnSpeed` and sets the body's velocity toward
// `moveSpeed` times the wanted move, changing it by at most `acceleration` (or a
// share `airControl` of it in the air) per second. On the ground the move
// follows the ground's slope, so the character neither floats off a downhill
// nor pushes into an uphill; in the air gravity pulls `gravityMultiplier` times
// as hard (falls feel less floaty). The ground check is a ray cast straight down
// from inside the capsule, `groundCheckDistance` beyond the feet, that ignores
// the character's own body and counts ground no steeper than `maxSlope`.
//
// It keeps the body upright (freezeRotation) and turns the transform about the
// vertical axis only. It tells the Animator on the same object, when it has
// these parameters, "Speed" (horizontal speed / moveSpeed, 0..1) and
// "Grounded". Disabled (the game does so while the driver is in a car) it
// leaves the body alone.
#pragma once

#include <glm/glm.hpp>

#include "engine/object.h"

namespace sd {

class CharacterMovement : public Component {
 public:
  float moveSpeed = 4.0f;       // m/s at a full move
  float turnSpeed = 540.0f;     // degrees per second
  float acceleration = 30.0f;   // m/s^2 on the ground
  float airControl = 0.25f;     // share of `acceleration` in the air
  float gravityMultiplier = 2.0f;
  float groundCheckDistance = 0.2f;
  float maxSlope = 50.0f;       // degrees

  // The move wanted from now on (world, horizontal part used, length clamped to 1).
  void move(const glm::vec3& worldDirection);
  glm::vec3 wanted() const { return wanted_; }
  bool grounded() const { return grounded_; }
  glm::vec3 groundNormal() const { return groundNormal_; }
  // Horizontal speed over moveSpeed, as the animator gets it.
  float speedFraction() const { return speedFraction_; }

  void onStart() override;
  void onPhysicsStep() override;
  // Tells the animator the character stands still (it is not moving itself now).
  void onDisable() override;

 private:
  void checkGround();
  glm::vec3 wanted_{0.0f};
  glm::vec3 groundNormal_{0, 1, 0};
  bool grounded_ = false;
  float speedFraction_ = 0;
};

}  // namespace sd
