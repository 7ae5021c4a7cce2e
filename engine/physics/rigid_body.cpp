/*
 * Forwards velocity, force and pose calls on a component to the Bullet body that the physics world
 * keeps for it. Enabling registers the component with the world; disabling or destroying it
 * unregisters it. In between, the motion calls fetch the body through native(): without one,
 * setters do nothing, velocity getters return zero and pose getters fall back to the transform.
 * Calls that change motion also wake the body, because Bullet does not integrate a sleeping one.
 */
#include "engine/physics/rigid_body.h"

#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_glm.h"
#include "engine/registry.h"

namespace sd {
namespace {
// Null when no engine is current or it has no physics service, so teardown code can skip
// unregistering.
PhysicsWorld* liveWorld() {
  Engine* e = Engine::current();
  return e ? e->findService<PhysicsWorld>() : nullptr;
}
btTransform comShift(const glm::vec3& com) {
  return btTransform(btQuaternion::getIdentity(), toBt(com));
}
}  // namespace

RigidBody::~RigidBody() {
  if (rec_.p)
    if (PhysicsWorld* w = liveWorld()) w->unregisterBody(*this);
}

void RigidBody::onEnable() { PhysicsWorld::get().registerBody(*this); }

void RigidBody::onDisable() {
  if (PhysicsWorld* w = liveWorld()) w->unregisterBody(*this);
}

void RigidBody::setKinematic(bool kinematic) {
  // Stored before the world is looked up, so the choice is kept even when there is no world to
  // apply it.
  isKinematic = kinematic;
  if (PhysicsWorld* w = liveWorld()) w->applyKinematic(*this);
}

glm::vec3 RigidBody::velocity() const {
  btRigidBody* b = native();
  return b ? toGlm(b->getLinearVelocity()) : glm::vec3(0.0f);
}

void RigidBody::setVelocity(const glm::vec3& v) {
  if (btRigidBody* b = native()) {
    b->setLinearVelocity(toBt(v));
    b->activate(true);
  }
}

glm::vec3 RigidBody::angularVelocity() const {
  btRigidBody* b = native();
  return b ? toGlm(b->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::setAngularVelocity(const glm::vec3& w) {
  if (btRigidBody* b = native()) {
    b->setAngularVelocity(toBt(w));
    b->activate(true);
  }
}

glm::vec3 RigidBody::pointVelocity(const glm::vec3& worldPoint) const {
  btRigidBody* b = native();
  if (!b) return glm::vec3(0.0f);
  // Bullet wants the offset from the centre of mass, in world axes, and returns v + w x offset: at
  // rest but spinning at (0, 2, 0), a point offset by (1, 0, 0) moves at (0, 0, -2).
  return toGlm(b->getVelocityInLocalPoint(toBt(worldPoint) - b->getCenterOfMassPosition()));
}

void RigidBody::addForce(const glm::vec3& force, ForceMode mode) {
  btRigidBody* b = native();
  // A static body has inverse mass 0, so leaving here also keeps it from the division below.
  if (!b || b->isStaticOrKinematicObject()) return;
  btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    // Dividing by the inverse mass multiplies by the mass: 2 m/s^2 on a 4 kg body (inverse 0.25)
    // becomes 8 N.
    case ForceMode::Acceleration: b->applyCentralForce(f / b->getInvMass()); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + f); break;
  }
  b->activate(true);
}

void RigidBody::addForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
  btRigidBody* b = native();
  if (!b || b->isStaticOrKinematicObject()) return;
  btVector3 f = toBt(force);
  btVector3 rel = toBt(worldPoint) - b->getCenterOfMassPosition();
  float m = 1.0f / b->getInvMass();
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, rel); break;
    case ForceMode::Acceleration: b->applyForce(f * m, rel); break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b->applyImpulse(f * m, rel); break;
  }
  b->activate(true);
}

void RigidBody::addTorque(const glm::vec3& torque, ForceMode mode) {
  btRigidBody* b = native();
  if (!b || b->isStaticOrKinematicObject()) return;
  btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Acceleration:
      // Torque is inertia times angular acceleration, so the world inertia tensor is recovered by
      // inverting the stored inverse.
      b->applyTorque(b->getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->setAngularVelocity(b->getAngularVelocity() + t); break;
  }
  b->activate(true);
}

glm::vec3 RigidBody::position() const {
  btRigidBody* b = native();
  if (!b || !inWorld()) return transform().position();
  // Bullet's transform sits at the centre of mass. Multiplying on the right undoes the offset in
  // the body's own axes: with centerOfMass (0, -0.5, 0) and an upright body at height 1, the
  // object's origin is at 1.5.
  return toGlm((b->getWorldTransform() * comShift(-centerOfMass)).getOrigin());
}

glm::quat RigidBody::rotation() const {
  btRigidBody* b = native();
  if (!b || !inWorld()) return transform().rotation();
  return toGlm(b->getWorldTransform().getRotation());
}

void RigidBody::wakeUp() {
  if (btRigidBody* b = native()) b->activate(true);
}

bool RigidBody::isSleeping() const {
  btRigidBody* b = native();
  return b && b->getActivationState() == ISLAND_SLEEPING;
}

SD_COMPONENT(RigidBody) {
  t.field("mass", &RigidBody::mass);
  t.field("isKinematic", &RigidBody::isKinematic);
  t.field("useGravity", &RigidBody::useGravity);
  t.field("drag", &RigidBody::drag);
  t.field("angularDrag", &RigidBody::angularDrag);
  t.field("collisionDetectionMode", &RigidBody::collisionDetectionMode);
  t.field("freezeRotation", &RigidBody::freezeRotation);
  t.field("centerOfMass", &RigidBody::centerOfMass);
  t.field("sideContactsAtCenterOfMass", &RigidBody::sideContactsAtCenterOfMass);
  // Called by name without a boolean argument, this receives false and makes the body dynamic.
  t.method("setKinematic", &RigidBody::setKinematic);
  t.method("wakeUp", &RigidBody::wakeUp);
}

}  // namespace sd
