/*
 * Steers a dynamic body by velocity, one physics step at a time. move() only stores the cleaned
 * direction in wanted_, which stays in force until another move() or onDisable replaces it, so a
 * caller stops the character by passing zero. onPhysicsStep first lets checkGround refresh
 * grounded_ and groundNormal_, then turns the transform, picks the ground or air rule for the new
 * velocity, and last derives speedFraction_ for the animator.
 */
#include "platform/character/character_movement.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/engine.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"

namespace sd {

namespace {
// The ray starts this far above the feet, inside the capsule, so it still finds
// the ground when the body sank a little into it.
constexpr float kRayLift = 0.3f;

glm::vec3 horizontal(glm::vec3 v) {
  v.y = 0;
  return v;
}
}  // namespace

void CharacterMovement::move(const glm::vec3& worldDirection) {
  glm::vec3 m = horizontal(worldDirection);
  float len = glm::length(m);
  if (len > 1) m /= len;
  // A NaN passes the length test above and an infinite input becomes NaN in the division; both end
  // as no move instead of reaching the body's velocity.
  if (!std::isfinite(m.x) || !std::isfinite(m.z)) m = glm::vec3(0);
  wanted_ = m;
}

void CharacterMovement::onStart() {
  if (auto* rb = getComponent<RigidBody>()) rb->freezeRotation = true;
}

void CharacterMovement::checkGround() {
  grounded_ = false;
  groundNormal_ = {0, 1, 0};
  auto* rb = getComponent<RigidBody>();
  RaycastHit hit;
  glm::vec3 origin = transform().position() + glm::vec3(0, kRayLift, 0);
  // With the defaults the ray is 0.3 + 0.2 = 0.5 long and so ends 0.2 below the feet. A miss
  // leaves the airborne state set above.
  if (!PhysicsWorld::get().raycast(origin, {0, -1, 0}, kRayLift + groundCheckDistance, hit, rb))
    return;
  // The clamp keeps acos from returning NaN when rounding puts the normal's y just past 1.
  float slope = glm::degrees(std::acos(std::clamp(hit.normal.y, -1.0f, 1.0f)));
  if (slope > maxSlope) return;
  grounded_ = true;
  groundNormal_ = hit.normal;
}

void CharacterMovement::onPhysicsStep() {
  auto* rb = getComponent<RigidBody>();
  // Returning here leaves grounded_ and speedFraction_ as the last full step set them.
  if (!rb || rb->isKinematic || !rb->inWorld()) return;
  float dt = deltaTime();
  checkGround();

  // Turn toward the move about the vertical axis only.
  bool moving = glm::dot(wanted_, wanted_) > 1e-6f;
  if (moving) {
    float yaw = glm::degrees(std::atan2(wanted_.x, wanted_.z));
    glm::quat want = Transform::fromEuler({0, yaw, 0});
    glm::quat now = transform().rotation();
    if (angleBetween(now, want) > 1e-3f) transform().setRotation(rotateTowards(now, want, turnSpeed * dt));
  }

  glm::vec3 v = rb->velocity();
  glm::vec3 target = wanted_ * moveSpeed;
  if (grounded_) {
    glm::vec3 next;
    if (moving) {
      // The wanted horizontal speed, along the ground plane.
      glm::vec3 n = groundNormal_;
      // Projecting onto the slope shortens the move, so it is scaled back: on a 30 degree slope 4
      // m/s shrinks to 3.46 and returns to 4 along the surface. The length check avoids dividing
      // by zero when moveSpeed is 0.
      glm::vec3 along = target - n * glm::dot(target, n);
      float l = glm::length(along);
      if (l > 1e-5f) along *= glm::length(target) / l;
      next = moveTowards(v, along, acceleration * dt);
    } else {
      // Braking; vertically gravity and the contacts decide.
      glm::vec3 h = moveTowards(horizontal(v), glm::vec3(0), acceleration * dt);
      next = {h.x, v.y, h.z};
    }
    // An upward push (a jump pad, a blast) is kept, not flattened onto the ground.
    if (v.y > next.y + 0.5f) next.y = v.y;
    rb->setVelocity(next);
  } else {
    glm::vec3 h = moveTowards(horizontal(v), target, acceleration * airControl * dt);
    rb->setVelocity({h.x, v.y, h.z});
    // The body already receives gravity once, so only the excess is added: a multiplier of 2 adds
    // one more share.
    if (gravityMultiplier != 1 && rb->useGravity)
      rb->addForce(PhysicsWorld::get().gravity() * (gravityMultiplier - 1), ForceMode::Acceleration);
  }

  speedFraction_ = moveSpeed > 0 ? std::min(glm::length(horizontal(rb->velocity())) / moveSpeed, 1.0f)
                                 : 0.0f;
  if (auto* anim = getComponent<Animator>(); anim && anim->controller) {
    if (anim->controller->findParameter("Speed") >= 0) anim->setFloat("Speed", speedFraction_);
    if (anim->controller->findParameter("Grounded") >= 0) anim->setBool("Grounded", grounded_);
  }
}

void CharacterMovement::onDisable() {
  // Cleared so that enabling the component again does not resume the old move.
  wanted_ = glm::vec3(0);
  speedFraction_ = 0;
  if (auto* anim = getComponent<Animator>(); anim && anim->controller &&
                                             anim->controller->findParameter("Speed") >= 0)
    anim->setFloat("Speed", 0);
}

SD_COMPONENT(CharacterMovement) {
  t.field("moveSpeed", &CharacterMovement::moveSpeed);
  t.field("turnSpeed", &CharacterMovement::turnSpeed);
  t.field("acceleration", &CharacterMovement::acceleration);
  t.field("airControl", &CharacterMovement::airControl);
  t.field("gravityMultiplier", &CharacterMovement::gravityMultiplier);
  t.field("groundCheckDistance", &CharacterMovement::groundCheckDistance);
  t.field("maxSlope", &CharacterMovement::maxSlope);
}

}  // namespace sd
