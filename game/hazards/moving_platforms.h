// Moving course pieces: platforms and obstacles on kinematic bodies, moved at the
// physics step so the car meets them where the physics world has them.
//
// PlatformMover: slides its object back and forth along `travel` (metres, in
//   the parent's frame) and swings it by `swing` (degrees about its own axes) on
//   a sine of `period` seconds of game time, starting `phase` (0..1) into the
//   cycle: a sliding platform, a swinging hammer, a pendulum. The pose the scene
//   gives it is the middle of the motion.
//
// FallingPlatform: a platform that gives way under the player. When the
//   player's car enters its trigger (a sensor above the deck, a child of the
//   platform), it waits `delay` seconds, then drops with gravity; `returnAfter`
//   seconds after it started falling it is back in place, so a car respawned
//   behind it finds it again. While it falls it ignores the car.
//
// SeeSaw: a plank on a pivot that tips with the car. While the player's car is
//   over the plank (within `halfLength` along it and `halfWidth` across) its far
//   end goes down once the car is past the pivot; otherwise the plank rests with
//   its far end up (`angle` degrees), so a car drives up onto it, over the pivot,
//   and down off the far end. It turns at most `degreesPerSecond`. The car is
//   the level manager's, or else the active object tagged "Player".
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"

namespace sd {

class PlatformMover : public Component {
 public:
  glm::vec3 travel{0.0f};
  glm::vec3 swing{0.0f};
  float period = 4.0f;
  float phase = 0.0f;

  void onStart() override;
  void onPhysicsStep() override;

 private:
  void place();
  glm::vec3 basePosition_{0.0f};
  glm::quat baseRotation_{1, 0, 0, 0};
  double time_ = 0;
  bool based_ = false;
};

class FallingPlatform : public Component {
 public:
  float delay = 0.4f;
  float returnAfter = 4.0f;

  void onStart() override;
  void onPhysicsStep() override;
  void onTriggerEnter(Collider& other) override;
  bool falling() const { return state_ != State::Resting; }

 private:
  enum class State { Resting, Waiting, Falling };
  State state_ = State::Resting;
  glm::vec3 basePosition_{0.0f};
  float clock_ = 0, speed_ = 0;
};

class SeeSaw : public Component {
 public:
  float angle = 10.0f;
  float halfLength = 12.0f;
  float halfWidth = 4.0f;
  float degreesPerSecond = 25.0f;

  void onStart() override;
  void onPhysicsStep() override;
  float tilt() const { return tilt_; }

 private:
  GameObject* player();
  Ref<GameObject> car_;
  glm::quat baseRotation_{1, 0, 0, 0};
  float tilt_ = 0;  // degrees, positive: far end down
  bool based_ = false;
};

// Whether `other` is (part of) the player's car: its object or its body tagged "Player".
bool isPlayerCollider(const Collider& other);

}  // namespace sd
