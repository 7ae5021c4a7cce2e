// Ragdoll: turns the driver into a limp body of eleven capsules joined by
// Bullet joints, thrown by the motion it had.
//
// activate() builds, at the scene root, an object "<character> Ragdoll" whose
// children are the physical parts (the names of CharacterBody's parts), each a
// RigidBody with a capsule Collider, placed where the visible parts are now (so
// a seated driver goes limp from its seat) or, without a CharacterBody, at the
// standing layout. Neighbouring parts are held by cone-twist joints (spine,
// neck, shoulders, hips) and hinges (elbows, knees) with human-ish limits, and
// do not collide with each other.
//
// Velocity: every part starts with the velocity of its centre on the nearest
// moving (non-kinematic) RigidBody on the character or above it, usually the
// car the driver sits in, including that body's spin; activateWithVelocity()
// gives them a velocity instead. The car the driver sat in (the nearest
// RigidBody above the character) does not collide with the parts until they
// have left its bounds or `separateTime` has passed, so a body that starts
// inside the car is thrown out rather than shot out of the car's shape.
//
// While active the ragdoll owns the character: its own solid colliders, its
// CharacterMovement and CharacterInput stay off and its RigidBody kinematic,
// whatever else switches them; the visible parts follow the physical parts and
// the character's root follows the pelvis (so effects and cameras under it go
// with the body). The parts carry the character's tag, and the trigger contacts
// of the parts reach the character's own components as if its collider had
// touched: one enter and one exit per other collider, one stay per step.
//
// deactivate() removes the physical body; the visible body is posed by the
// animator again. Destroying the character removes it too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/handle.h"
#include "engine/object.h"
#include "platform/character/character_body.h"

class btTypedConstraint;
class btRigidBody;

namespace sd {

class RigidBody;
class RagdollRig;

class Ragdoll : public Component {
 public:
  // Per-part body settings.
  float drag = 0.05f;
  float angularDrag = 0.8f;
  float friction = 0.8f;
  // Longest time the parts ignore the car they were thrown from (seconds).
  float separateTime = 1.5f;

  Ragdoll() = default;
  // A copy starts inactive.
  Ragdoll(const Ragdoll& o)
      : Component(o), drag(o.drag), angularDrag(o.angularDrag), friction(o.friction),
        separateTime(o.separateTime) {}

  // Goes limp, inheriting the motion of the nearest moving body (see above).
  // No effect when already active.
  void activate();
  // Goes limp with every part moving at `velocity` (m/s, world).
  void activateWithVelocity(const glm::vec3& velocity);
  void deactivate();
  bool active() const { return rig_.get() != nullptr; }

  // The root of the physical parts, and part `i` of it (nullptr when inactive).
  GameObject* rig() const { return rig_.get(); }
  RigidBody* partBody(int i) const;

  void onPhysicsStep() override;
  void onLateFrame() override;
  void onDestroy() override;

 private:
  friend class RagdollPart;
  enum class Touch { Enter, Stay, Exit };
  void build(const glm::vec3* velocity);
  void holdCharacter();
  void followParts();
  void partTouch(Touch kind, Collider& other);

  Ref<GameObject> rig_;
  std::array<Ref<GameObject>, kBodyPartCount> parts_;
  std::array<Ref<GameObject>, kBodyPartCount> visuals_;
  Ref<RigidBody> ignored_;  // the car the body was thrown from
  float ignoreLeft_ = 0;
  uint64_t step_ = 0;
  struct TouchCount {
    int parts = 0;
    uint64_t stayStep = 0;
  };
  std::unordered_map<uint64_t, TouchCount> touches_;  // by the other collider's handle
};

// On each physical part: who it belongs to. Listed first on its object, so it
// hears onDisable before the part's RigidBody leaves the world and can take the
// joints out of Bullet first.
class RagdollPart : public Component {
 public:
  Ref<Ragdoll> owner;
  Ref<RagdollRig> rig;
  int index = -1;

  void onDisable() override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;
};

// On the ragdoll's root: the Bullet joints between the parts. They are (re)made
// once every part is in the physics world and taken out before any part leaves.
class RagdollRig : public Component {
 public:
  struct JointSpec {
    int part = -1, parent = -1;  // part indices
    BodyJoint kind = BodyJoint::None;
    float limitA = 0, limitB = 0;  // degrees, see BodyPartSpec
    glm::vec3 pivot{0.0f};         // world, at build time
    glm::quat frame{1, 0, 0, 0};   // world orientation of the joint frame
  };
  std::array<Ref<RigidBody>, kBodyPartCount> bodies;
  std::vector<JointSpec> specs;

  RagdollRig() = default;
  RagdollRig(const RagdollRig& o) : Component(o) {}  // a copy holds no joints
  ~RagdollRig() override;

  // Makes the joints now if every part is in the world; true when they exist.
  bool makeJoints();
  void dropJoints();
  int jointCount() const { return static_cast<int>(live_.size()); }
  // The largest distance between the two ends of any live joint (metres): about
  // 0 while the joints hold the body together.
  float jointGap() const;

  void onPhysicsStep() override;
  void onDisable() override;

 private:
  struct ConstraintDeleter {
    void operator()(btTypedConstraint* c) const;
  };
  struct Live {
    std::unique_ptr<btTypedConstraint, ConstraintDeleter> constraint;
    btRigidBody* a = nullptr;
    btRigidBody* b = nullptr;
    size_t joint = 0;
  };
  std::vector<Live> live_;
  // Part frames relative to each body, fixed at the first build so a rebuild
  // joins the parts as they were joined.
  struct Frames {
    glm::vec3 posA, posB;
    glm::quat rotA, rotB;
  };
  std::vector<Frames> frames_;
};

}  // namespace sd
