// The physics world of one engine: Bullet (float) behind the RigidBody and
// Collider components.
//
// One PhysicsWorld per engine, made on first use by any RigidBody or Collider
// (PhysicsWorld::get() is engine().service<PhysicsWorld>()). It registers itself
// as the engine's physics stepper, so Engine::tick steps it once per fixed step,
// after the onPhysicsStep pass. A step:
//   1. brings Bullet up to date with the objects: new, re-parented, resized or
//      disabled colliders; rigid-body settings (mass, kinematic flag, drag,
//      gravity, collision-detection mode); kinematic bodies take their object's
//      world pose; a dynamic body whose transform game code moved since the last
//      step is teleported there (its velocity is kept);
//   2. steps Bullet by the fixed step;
//   3. writes the world pose of every awake dynamic body back into its
//      transform (respecting parents);
//   4. finds the trigger contacts of the step and dispatches them (below).
//
// Objects: a Collider on an object that has a RigidBody, or under one (the
// nearest enabled RigidBody among the object and its ancestors), is part of that
// body: the solid colliders of a body form one compound shape. A Collider with
// no RigidBody above it is static. Triggers (isTrigger) never collide; each is a
// Bullet ghost object that follows its object (or its body).
//
// Trigger contacts: a pair of colliders touches through a trigger when at least
// one of them is a trigger, at least one of them belongs to a rigid body
// (kinematic bodies count) and they do not belong to the same body. Overlaps are
// confirmed with an exact contact test after the step, and a dynamic body that
// moved further than its own size in one step is swept against the triggers, so
// a fast body crossing a thin trigger still gets one enter and one exit. The
// receivers of a touch between colliders A and B are A's object and the object
// of A's rigid body (each hears onTriggerX(B)), and B's object and the object of
// B's rigid body (each hears onTriggerX(A)). De-duplication is per receiver
// object and other collider: an object hears one enter, one stay per step and
// one exit per collider it touches, however many of its own colliders touch it.
// All events of a step are dispatched after the step, enters first, then stays,
// then exits, in a fixed order; each call checks that its component is still
// active and enabled, so hooks may disable or destroy anything. A touch that
// ends because one of its colliders left the world (disabled, deactivated,
// destroyed) ends without an exit.
#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/engine.h"

class btActionInterface;
class btCollisionObject;
class btDiscreteDynamicsWorld;
class btRigidBody;

namespace sd {

class Collider;
class RigidBody;

namespace physics_detail {
struct BodyRec;
struct ColliderRec;
struct Impl;
// A pointer member that copies as null: copies of a component start unregistered.
template <class T>
struct FreshPtr {
  T* p = nullptr;
  FreshPtr() = default;
  FreshPtr(const FreshPtr&) {}
  FreshPtr& operator=(const FreshPtr&) { return *this; }
};
}  // namespace physics_detail

// Told at the start of every physics step, before Bullet is brought up to date
// (platform code that builds Bullet objects of its own: the vehicle).
class PhysicsStepListener {
 public:
  virtual ~PhysicsStepListener() = default;
  virtual void beforePhysicsStep() = 0;
};

struct RaycastHit {
  Collider* collider = nullptr;    // the collider hit
  RigidBody* rigidBody = nullptr;  // its rigid body, nullptr for static colliders
  glm::vec3 point{0.0f};           // world point of the hit
  glm::vec3 normal{0.0f};          // surface normal there (unit, world)
  float distance = 0;              // from the ray's origin
};

class PhysicsWorld : public PhysicsStepper {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The live engine's physics world (made on first use).
  static PhysicsWorld& get() { return engine().service<PhysicsWorld>(); }

  // One fixed step (called by the engine; tests may call it directly).
  void step(float dt) override;
  int awakeBodies() const override;

  glm::vec3 gravity() const;
  void setGravity(const glm::vec3& g);  // default (0, -9.81, 0)

  // The closest collider with contact response (triggers are skipped) along the
  // ray from `origin` in `direction` (need not be unit) within `maxDistance`.
  // `ignore`: a rigid body whose colliders the ray passes through (the caster's
  // own car). False, and `hit` untouched, when nothing is hit.
  bool raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
               RaycastHit& hit, const RigidBody* ignore = nullptr);

  // Brings Bullet up to date with the objects now (a step does it itself; ray
  // casts do it when colliders were added or removed since the last step).
  void refresh();

  // --- for platform code built on Bullet (the vehicle) ---------------------
  btDiscreteDynamicsWorld& native();
  // Keeps `action` in the Bullet world while `body` is in it (it is taken out
  // with the body and dropped when the body leaves for good).
  void addAction(RigidBody& body, btActionInterface& action);
  // Takes `action` out (no effect when it is not held).
  void removeAction(btActionInterface& action);
  bool hasAction(const btActionInterface& action) const;
  // Listeners are called in the order added; one may remove itself (or another)
  // from inside the call.
  void addStepListener(PhysicsStepListener& l);
  void removeStepListener(PhysicsStepListener& l);
  // The collider or rigid body behind a Bullet object (childIndex: the compound
  // child of a body, -1 for its first collider); nullptr for foreign objects.
  Collider* colliderOf(const btCollisionObject* object, int childIndex = -1) const;
  RigidBody* bodyOf(const btCollisionObject* object) const;

  // Numbers of registered bodies / colliders (for tests and tools).
  int bodyCount() const;
  int colliderCount() const;

  // Used by the components themselves.
  void registerBody(RigidBody& rb);
  void unregisterBody(RigidBody& rb);
  void registerCollider(Collider& c);
  void unregisterCollider(Collider& c);
  void applyKinematic(RigidBody& rb);

 private:
  std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace sd
