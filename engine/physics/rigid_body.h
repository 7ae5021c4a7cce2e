// RigidBody: makes its object (and the colliders on it and below it) a simulated
// body of the physics world.
//
// Dynamic bodies are moved by the simulation, which writes their world pose back
// into the transform after every step. Kinematic bodies follow their transform
// (moved by game code or by a parent they are attached to) and push dynamic
// bodies out of the way; they are not moved by forces. Setting a dynamic body's
// transform from game code teleports it at the next step.
//
// Scene fields: mass (kg), isKinematic, useGravity, drag, angularDrag,
// collisionDetectionMode (0 discrete, 1 continuous, 2 continuous speculative),
// freezeRotation, centerOfMass (local to the object), sideContactsAtCenterOfMass. Plain field writes take
// effect at the next step; setKinematic takes effect at once.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/object.h"
#include "engine/physics/physics_world.h"

class btRigidBody;

namespace sd {

// How a fast body is kept from passing through thin geometry. Discrete: none
// (cheapest). Continuous: Bullet's swept-sphere CCD engages once a step moves
// the body by half its smallest half extent. ContinuousSpeculative: the same
// with a smaller sphere, engaging only past the full half extent (cheaper, for
// characters and small props). Bullet sweeps only convex body shapes, so the
// continuous modes take effect on a body with a single collider centred on its
// centre of mass (a ball, a character capsule); a compound body (a car with its
// centre of mass lowered) stays discrete.
enum class CollisionDetection { Discrete = 0, Continuous = 1, ContinuousSpeculative = 2 };

// Force: N, applied over the next step. Acceleration: m/s^2, mass ignored.
// Impulse: N*s, at once. VelocityChange: m/s, at once, mass ignored.
enum class ForceMode { Force = 0, Acceleration = 1, Impulse = 2, VelocityChange = 3 };

class RigidBody : public Component {
 public:
  float mass = 1.0f;
  bool isKinematic = false;
  bool useGravity = true;
  // Linear and angular drag: the fraction of velocity lost per second is about
  // 1 - exp(-drag).
  float drag = 0.0f;
  float angularDrag = 0.05f;
  CollisionDetection collisionDetectionMode = CollisionDetection::Discrete;
  // No rotation from contacts or torques (upright characters).
  bool freezeRotation = false;
  // The centre of mass in the object's local frame (a low one keeps cars upright).
  glm::vec3 centerOfMass{0.0f};
  // Contacts that push the body across its up axis while it stands upright act
  // at the height of its centre of mass: a car's body shell hit from the side,
  // or scraping a wall, is pushed and turned but not rolled over by it.
  bool sideContactsAtCenterOfMass = false;

  // Makes the body kinematic (or dynamic) at once. Either change stops it: a body
  // made dynamic starts at rest.
  void setKinematic(bool kinematic);
  void setCollisionDetectionMode(CollisionDetection mode) { collisionDetectionMode = mode; }

  // Velocity of the centre of mass in m/s (world); angular velocity in rad/s
  // (world axis times rate). Zero while the body is not in the world.
  glm::vec3 velocity() const;
  void setVelocity(const glm::vec3& v);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(const glm::vec3& w);
  // Velocity of a world point moving with the body.
  glm::vec3 pointVelocity(const glm::vec3& worldPoint) const;

  void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  // The simulated pose of the object's origin (equals the transform after a step).
  glm::vec3 position() const;
  glm::quat rotation() const;

  void wakeUp();
  bool isSleeping() const;
  // Whether the body is in the physics world now (active object, enabled).
  bool inWorld() const;

  // The Bullet body while in the world (nullptr otherwise), and a serial that
  // changes whenever that Bullet body is replaced (after leaving the world).
  btRigidBody* native() const;
  uint64_t nativeSerial() const;

  ~RigidBody() override;
  RigidBody() = default;
  RigidBody(const RigidBody&) = default;

  void onEnable() override;
  void onDisable() override;

 private:
  friend struct physics_detail::Impl;
  friend class PhysicsWorld;
  physics_detail::FreshPtr<physics_detail::BodyRec> rec_;
};

}  // namespace sd
