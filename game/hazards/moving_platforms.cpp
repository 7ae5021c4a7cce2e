/*
 * Moves course pieces by writing their local transforms in the physics step. PlatformMover and
 * SeeSaw work out each pose afresh from a base pose captured once, so rounding errors do not build
 * up in it. FallingPlatform is a small state machine: a trigger entry starts it, and the physics
 * step takes it through waiting and falling back to rest.
 */
#include "game/hazards/moving_platforms.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "game/play/game_manager.h"

namespace sd {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.2831853f;
}  // namespace

bool isPlayerCollider(const Collider& other) {
  // Tries the collider's own object first, then its body, because a wheel or other child part need
  // not carry the tag itself.
  if (other.gameObject().compareTag("Player")) return true;
  RigidBody* body = other.attachedRigidbody();
  return body && body->gameObject().compareTag("Player");
}

void PlatformMover::onStart() {
  // The base is taken only once. A second capture would make an already moved pose the middle of
  // the motion.
  if (based_) return;
  basePosition_ = transform().localPosition();
  baseRotation_ = transform().localRotation();
  based_ = true;
  place();
}

void PlatformMover::place() {
  // A period of 0 or less holds the base pose and avoids the division. With period 4 and phase 0,
  // s reaches 1 after one second, which is the full travel.
  float s = period > 0 ? std::sin(kTwoPi * static_cast<float>(time_ / period + phase)) : 0.0f;
  transform().setLocalPosition(basePosition_ + travel * s);
  transform().setLocalRotation(baseRotation_ * Transform::fromEuler(swing * s));
}

void PlatformMover::onPhysicsStep() {
  if (!based_) onStart();
  time_ += deltaTime();
  place();
}

void FallingPlatform::onStart() {
  basePosition_ = transform().localPosition();
}

void FallingPlatform::onTriggerEnter(Collider& other) {
  // Entries while waiting are ignored too, so further parts of the car cannot restart the delay.
  if (state_ != State::Resting || !isPlayerCollider(other)) return;
  state_ = State::Waiting;
  clock_ = 0;
}

void FallingPlatform::onPhysicsStep() {
  if (state_ == State::Resting) return;
  float dt = deltaTime();
  clock_ += dt;
  if (state_ == State::Waiting) {
    if (clock_ >= delay) {
      state_ = State::Falling;
      // Restarted so that returnAfter counts from the start of the fall and not from the touch.
      clock_ = 0;
      speed_ = 0;
    }
    return;
  }
  if (clock_ >= returnAfter) {
    state_ = State::Resting;
    transform().setLocalPosition(basePosition_);
    return;
  }
  speed_ += kGravity * dt;
  glm::vec3 p = transform().localPosition();
  p.y -= speed_ * dt;
  transform().setLocalPosition(p);
}

void SeeSaw::onStart() {
  if (based_) return;
  baseRotation_ = transform().localRotation();
  tilt_ = -angle;
  based_ = true;
  transform().setLocalRotation(baseRotation_ * Transform::fromEuler(glm::vec3(tilt_, 0, 0)));
}

GameObject* SeeSaw::player() {
  if (GameManager* gm = GameManager::instance.get(); gm && gm->player) return gm->player.get();
  // Looks the car up again when the remembered one is gone or inactive.
  if (!car_ || !car_->activeInHierarchy()) car_ = world().findWithTag("Player");
  return car_.get();
}

void SeeSaw::onPhysicsStep() {
  if (!based_) onStart();
  float want = -angle;
  if (GameObject* car = player()) {
    // The car in the pivot's frame, ignoring the plank's own tilt.
    glm::quat frame =
        transform().parent() ? transform().parent()->rotation() * baseRotation_ : baseRotation_;
    glm::vec3 local = glm::inverse(frame) * (car->transform().position() - transform().position());
    // The plank runs along local z, with the far half positive. The height window keeps a car well
    // below or above the plank from tipping it.
    bool over = std::abs(local.z) < halfLength && std::abs(local.x) < halfWidth &&
                local.y > -2.0f && local.y < 6.0f;
    if (over && local.z > 0) want = angle;
  }
  float step = degreesPerSecond * deltaTime();
  // Clamping the remaining difference limits the speed without overshooting: at 25 degrees a
  // second, going from -10 to 10 takes 0.8 s.
  tilt_ += std::clamp(want - tilt_, -step, step);
  transform().setLocalRotation(baseRotation_ * Transform::fromEuler(glm::vec3(tilt_, 0, 0)));
}

SD_COMPONENT(PlatformMover) {
  t.field("travel", &PlatformMover::travel);
  t.field("swing", &PlatformMover::swing);
  t.field("period", &PlatformMover::period);
  t.field("phase", &PlatformMover::phase);
}

SD_COMPONENT(FallingPlatform) {
  t.field("delay", &FallingPlatform::delay);
  t.field("returnAfter", &FallingPlatform::returnAfter);
}

SD_COMPONENT(SeeSaw) {
  t.field("angle", &SeeSaw::angle);
  t.field("halfLength", &SeeSaw::halfLength);
  t.field("halfWidth", &SeeSaw::halfWidth);
  t.field("degreesPerSecond", &SeeSaw::degreesPerSecond);
}

}  // namespace sd
