/*
 * Swaps a character for jointed capsule bodies and keeps the character attached to them until
 * deactivation. build() samples poses and velocities while the character still moves, then holds
 * it, creates the parts, puts them into Bullet and joins them; each stage relies on the one
 * before. After that, every physics step holds the character again, runs down the collision
 * exemption with the car and copies the part poses back. RagdollPart passes trigger contacts up to
 * Ragdoll, which merges them per collider. RagdollRig owns the Bullet constraints, which have to
 * go before the bodies they refer to.
 */
#include "platform/character/ragdoll.h"

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "engine/engine.h"
#include "engine/physics/bullet_glm.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/world.h"
#include "platform/character/character_input.h"
#include "platform/character/character_movement.h"

namespace sd {

namespace {

// Boxes that merely touch count as overlapping: x ranges 0..1 and 1..2 pass. The bounds are
// axis-aligned, so they can overlap while the shapes inside are already apart, which only prolongs
// the exemption in onPhysicsStep().
bool aabbOverlap(btRigidBody& a, btRigidBody& b) {
  btVector3 amin, amax, bmin, bmax;
  a.getAabb(amin, amax);
  b.getAabb(bmin, bmax);
  return amin.x() <= bmax.x() && amax.x() >= bmin.x() && amin.y() <= bmax.y() &&
         amax.y() >= bmin.y() && amin.z() <= bmax.z() && amax.z() >= bmin.z();
}

}  // namespace

// --- Ragdoll ----------------------------------------------------------------------

RigidBody* Ragdoll::partBody(int i) const {
  if (i < 0 || i >= kBodyPartCount) return nullptr;
  GameObject* o = parts_[i].get();
  return o ? o->getComponent<RigidBody>() : nullptr;
}

void Ragdoll::activate() { build(nullptr); }

void Ragdoll::activateWithVelocity(const glm::vec3& velocity) { build(&velocity); }

// A null `velocity` means inherit from the source body; a given one goes to every part, with no
// spin.
void Ragdoll::build(const glm::vec3* velocity) {
  // A second build would overwrite rig_ and parts_ and leave the first set of bodies with nothing
  // to remove it.
  if (active()) return;
  GameObject& me = gameObject();
  World& w = world();

  // Where the parts are now: the visible body, or the standing layout.
  auto* body = getComponent<CharacterBody>();
  if (body) body->ensureParts();
  BodyFrame standing = solveBody(BodyPose{});
  std::array<glm::vec3, kBodyPartCount> pos;
  std::array<glm::quat, kBodyPartCount> rot;
  for (int i = 0; i < kBodyPartCount; ++i) {
    GameObject* v = body ? body->part(i) : nullptr;
    // A missing visual stays null here; followParts() skips it and the physical part simulates all
    // the same.
    visuals_[i] = v;
    if (v) {
      pos[i] = v->transform().position();
      rot[i] = v->transform().rotation();
    } else {
      pos[i] = transform().transformPoint(standing.center[i]);
      rot[i] = transform().rotation() * standing.rotation[i];
    }
  }

  // The motion to inherit, and the car to be thrown out of.
  RigidBody* source = nullptr;
  // This search starts at the character itself and passes over kinematic bodies. The car search
  // below starts at the parent and takes the first RigidBody of any kind, so the two can end on
  // different bodies.
  for (GameObject* o = &me; o && !source; o = o->parent())
    if (auto* rb = o->getComponent<RigidBody>(); rb && rb->inWorld() && !rb->isKinematic)
      source = rb;
  RigidBody* car = nullptr;
  for (GameObject* o = me.parent(); o && !car; o = o->parent()) car = o->getComponent<RigidBody>();
  // Read before the character's own body is stopped below.
  std::array<glm::vec3, kBodyPartCount> vel;
  vel.fill(velocity ? *velocity : glm::vec3(0));
  glm::vec3 spin(0);
  if (source && !velocity) {
    // Sampled at each part's own centre, so a spinning source throws the outer parts faster: at 2
    // rad/s, a part 1.5 m from the axis gains 3 m/s.
    for (int i = 0; i < kBodyPartCount; ++i) vel[i] = source->pointVelocity(pos[i]);
    spin = source->angularVelocity();
  }

  holdCharacter();  // the capsule leaves before the parts arrive

  // The root gets no parent, so when followParts() moves the character the physical parts are not
  // dragged along.
  GameObject& root = w.create(me.name() + " Ragdoll");
  root.setTag(me.tag());
  auto& rig = root.addComponent<RagdollRig>();
  const auto& L = bodyLayout();
  for (int i = 0; i < kBodyPartCount; ++i) {
    const BodyPartSpec& s = L[i];
    // Created inactive and switched on after the loop, so no part goes live before its settings
    // and the rig's tables are filled.
    GameObject& p = w.create(s.name, &root, false);
    p.setTag(me.tag());
    p.transform().setPosition(pos[i]);
    p.transform().setRotation(rot[i]);
    auto& part = p.addComponent<RagdollPart>();  // first: see RagdollPart
    part.owner = this;
    part.rig = &rig;
    part.index = i;
    auto& rb = p.addComponent<RigidBody>();
    rb.mass = s.mass;
    rb.drag = drag;
    rb.angularDrag = angularDrag;
    rb.collisionDetectionMode = CollisionDetection::ContinuousSpeculative;
    auto& c = p.addComponent<Collider>();
    c.shape = ColliderShape::Capsule;
    c.radius = s.radius;
    // The height includes both round caps: a length of 0.3 with a radius of 0.05 gives 0.4.
    c.height = s.length + 2 * s.radius;
    c.direction = 1;
    c.friction = friction;
    rig.bodies[i] = &rb;
    parts_[i] = &p;
    // A part with a negative parent gets no joint, so an index into `specs` is not a part index;
    // `j.part` carries that.
    if (s.parent >= 0) {
      RagdollRig::JointSpec j;
      j.part = i;
      j.parent = s.parent;
      j.kind = s.joint;
      j.limitA = s.limitA;
      j.limitB = s.limitB;
      // Pivot and frame are world values from this pose; makeJoints() converts them to each body's
      // space. For the frames below, +90 degrees about Z takes X onto Y, and +90 about Y takes Z
      // onto X.
      j.pivot = bodyPivot(i, pos[i], rot[i]);
      // Cone twist: the twist axis (frame X) runs along the part's bone (local Y).
      // Hinge: the hinge axis (frame Z) is the part's sideways axis (local X).
      j.frame = rot[i] * (s.joint == BodyJoint::Hinge
                              ? glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))
                              : glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
      rig.specs.push_back(j);
    }
  }
  // active() tests rig_, so the ragdoll counts as active before its parts wake.
  rig_ = &root;
  for (auto& p : parts_) p->setActive(true);

  // Put the parts into Bullet now, so they move from this very step on.
  PhysicsWorld& pw = PhysicsWorld::get();
  pw.refresh();
  for (int i = 0; i < kBodyPartCount; ++i) {
    RigidBody* rb = partBody(i);
    if (!rb) continue;
    rb->setVelocity(vel[i]);
    rb->setAngularVelocity(spin);
  }
  // Needs refresh() first, because it makes nothing until every body is in the world. If one is
  // not, RagdollRig::onPhysicsStep() tries again.
  rig.makeJoints();

  ignored_ = car;
  // Without a car, the first onPhysicsStep() finds no overlap and sets this to zero.
  ignoreLeft_ = separateTime;
  if (btRigidBody* cn = car ? car->native() : nullptr)
    for (int i = 0; i < kBodyPartCount; ++i)
      if (RigidBody* rb = partBody(i); rb && rb->native()) rb->native()->setIgnoreCollisionCheck(cn, true);
}

void Ragdoll::deactivate() {
  if (GameObject* r = rig_.get()) {
    // Joints go first, then the parts leave the world with their object.
    if (auto* rig = r->getComponent<RagdollRig>()) rig->dropJoints();
    r->setActive(false);
    world().destroy(*r);
  }
  rig_.reset();
  for (auto& p : parts_) p.reset();
  for (auto& v : visuals_) v.reset();
  touches_.clear();
  ignored_.reset();
}

void Ragdoll::onDestroy() { deactivate(); }

// Runs every step, so each check skips what is already off. Trigger colliders stay enabled.
void Ragdoll::holdCharacter() {
  GameObject& me = gameObject();
  for (Collider* c : me.getComponents<Collider>())
    if (!c->isTrigger && c->enabled()) c->setEnabled(false);
  if (auto* m = getComponent<CharacterMovement>(); m && m->enabled()) m->setEnabled(false);
  if (auto* in = getComponent<CharacterInput>(); in && in->enabled()) in->setEnabled(false);
  if (auto* rb = getComponent<RigidBody>(); rb && !rb->isKinematic) rb->setKinematic(true);
}

void Ragdoll::followParts() {
  // The root first: the visible parts may hang under it.
  if (GameObject* pelvis = parts_[0].get()) {
    glm::vec3 pp = pelvis->transform().position();
    // The heading comes from the horizontal part of the pelvis's forward axis: facing +X gives a
    // yaw of 90. When that axis points almost straight up or down there is no usable heading, so
    // the current yaw is kept instead of snapping to 0.
    glm::vec3 f = pelvis->transform().rotation() * glm::vec3(0, 0, 1);
    // The character's root stands under the pelvis, facing where the pelvis faces.
    float yaw = std::abs(f.x) + std::abs(f.z) > 1e-4f ? glm::degrees(std::atan2(f.x, f.z))
                                                      : transform().eulerAngles().y;
    // Takes off the standing pelvis height, so the root can sink below the floor: with a standing
    // height of 1 m, a pelvis lying at 0.2 puts the root at -0.8.
    transform().setPosition(pp - glm::vec3(0, bodyLayout()[0].center.y, 0));
    transform().setRotation(Transform::fromEuler({0, yaw, 0}));
  }
  for (int i = 0; i < kBodyPartCount; ++i) {
    GameObject* p = parts_[i].get();
    GameObject* v = visuals_[i].get();
    if (!p || !v) continue;
    v->transform().setPosition(p->transform().position());
    v->transform().setRotation(p->transform().rotation());
  }
}

void Ragdoll::onPhysicsStep() {
  if (!active()) return;
  // Counted before anything else, so it is at least 1 from the first step on and a fresh
  // TouchCount, whose stayStep is 0, lets its first Stay through.
  ++step_;
  holdCharacter();
  if (ignoreLeft_ > 0) {
    ignoreLeft_ -= deltaTime();
    RigidBody* car = ignored_.get();
    btRigidBody* cn = car ? car->native() : nullptr;
    bool inside = false;
    // One part still inside keeps the exemption for all of them. With separateTime at 1.5 and
    // steps of 0.02 s it lasts about 75 steps at most.
    if (cn)
      for (int i = 0; i < kBodyPartCount && !inside; ++i)
        if (RigidBody* rb = partBody(i); rb && rb->native()) inside = aabbOverlap(*rb->native(), *cn);
    if (!inside || ignoreLeft_ <= 0) {
      // Zero closes this block for good, so collisions with the car are switched back on once.
      ignoreLeft_ = 0;
      if (cn)
        for (int i = 0; i < kBodyPartCount; ++i)
          if (RigidBody* rb = partBody(i); rb && rb->native())
            rb->native()->setIgnoreCollisionCheck(cn, false);
    }
  }
  followParts();
}

void Ragdoll::onLateFrame() {
  // Overwrites whatever else posed the visible parts since the last physics step.
  if (active()) followParts();
}

void Ragdoll::partTouch(Touch kind, Collider& other) {
  // The key holds the index in the low 32 bits and the generation above: index 5, generation 2
  // gives 0x200000005. A reused slot therefore starts a new count.
  TouchCount& t = touches_[other.handleId().index | (uint64_t(other.handleId().generation) << 32)];
  bool forward = false;
  switch (kind) {
    case Touch::Enter:
      // If three parts enter, the count runs 1, 2, 3 and only the first is forwarded; on the way
      // out it runs 2, 1, 0 and only the last is.
      forward = t.parts++ == 0;
      break;
    case Touch::Stay:
      forward = t.stayStep != step_;
      t.stayStep = step_;
      break;
    case Touch::Exit:
      // An exit with no counted enter, as after touches_ was cleared, is dropped and the count
      // cannot go negative.
      if (t.parts > 0) forward = --t.parts == 0;
      break;
  }
  // `t` must not be used past this point: a hook may call deactivate(), which clears touches_.
  if (!forward) return;
  // A snapshot: a hook may add, remove or destroy components.
  std::vector<Ref<Component>> targets;
  for (auto& c : gameObject().components())
    if (c.get() != this) targets.emplace_back(c.get());
  Ref<Collider> otherRef(&other);
  for (auto& r : targets) {
    Component* c = r.get();
    // Checked again for each target, since an earlier hook may have disabled it or destroyed
    // `other`.
    if (!c || !c->isActiveAndEnabled() || !otherRef) continue;
    if (kind == Touch::Enter) c->onTriggerEnter(other);
    else if (kind == Touch::Stay) c->onTriggerStay(other);
    else c->onTriggerExit(other);
  }
}

// --- RagdollPart ------------------------------------------------------------------

void RagdollPart::onDisable() {
  // Drops every joint of the rig, not just this part's. They come back together once all bodies
  // are in the world again.
  if (RagdollRig* r = rig.get()) r->dropJoints();
}

void RagdollPart::onTriggerEnter(Collider& other) {
  if (Ragdoll* o = owner.get()) o->partTouch(Ragdoll::Touch::Enter, other);
}
void RagdollPart::onTriggerStay(Collider& other) {
  if (Ragdoll* o = owner.get()) o->partTouch(Ragdoll::Touch::Stay, other);
}
void RagdollPart::onTriggerExit(Collider& other) {
  if (Ragdoll* o = owner.get()) o->partTouch(Ragdoll::Touch::Exit, other);
}

// --- RagdollRig -------------------------------------------------------------------

void RagdollRig::ConstraintDeleter::operator()(btTypedConstraint* c) const { delete c; }

RagdollRig::~RagdollRig() { dropJoints(); }

bool RagdollRig::makeJoints() {
  // Joints are made and dropped as a full set, so one live joint means all of them exist.
  if (!live_.empty()) return true;
  for (auto& b : bodies)
    if (!b || !b->inWorld() || !b->native()) return false;
  btDiscreteDynamicsWorld& dw = PhysicsWorld::get().native();
  if (frames_.empty()) {
    for (const JointSpec& j : specs) {
      // Expresses the shared pivot in each body's own space. With unrotated bodies, a parent at y
      // 1.0, a part at 1.4 and a pivot at 1.2 give posA +0.2 and posB -0.2. Entries follow the
      // order of `specs`, which the loop below relies on.
      btTransform joint = toBt(j.pivot, j.frame);
      btTransform a = bodies[j.parent]->native()->getWorldTransform().inverse() * joint;
      btTransform b = bodies[j.part]->native()->getWorldTransform().inverse() * joint;
      frames_.push_back({toGlm(a.getOrigin()), toGlm(b.getOrigin()), toGlm(a.getRotation()),
                         toGlm(b.getRotation())});
    }
  }
  for (size_t k = 0; k < specs.size(); ++k) {
    const JointSpec& j = specs[k];
    btRigidBody* a = bodies[j.parent]->native();
    btRigidBody* b = bodies[j.part]->native();
    btTransform fa = toBt(frames_[k].posA, frames_[k].rotA);
    btTransform fb = toBt(frames_[k].posB, frames_[k].rotB);
    std::unique_ptr<btTypedConstraint> c;
    if (j.kind == BodyJoint::Hinge) {
      auto h = std::make_unique<btHingeConstraint>(*a, *b, fa, fb);
      // For a hinge, limitA is the lower angle and limitB the upper.
      h->setLimit(glm::radians(j.limitA), glm::radians(j.limitB));
      c = std::move(h);
    } else {
      auto ct = std::make_unique<btConeTwistConstraint>(*a, *b, fa, fb);
      // For a cone twist, limitA bounds the swing in both directions, making a round cone, and
      // limitB bounds the twist.
      ct->setLimit(glm::radians(j.limitA), glm::radians(j.limitA), glm::radians(j.limitB));
      c = std::move(ct);
    }
    // Bullet's world keeps only the raw pointer; live_ owns the constraint, so it has to be
    // removed from the world before it is deleted.
    dw.addConstraint(c.get(), true);  // joined parts do not collide
    live_.push_back({std::unique_ptr<btTypedConstraint, ConstraintDeleter>(c.release()), a, b, k});
  }
  return true;
}

// Carries each stored pivot through its two bodies' current transforms and measures the distance
// between the results. A rig without joints also gives 0, so jointCount() is needed to tell the
// cases apart.
float RagdollRig::jointGap() const {
  float worst = 0;
  for (const Live& l : live_) {
    btVector3 pa = l.a->getWorldTransform() * toBt(frames_[l.joint].posA);
    btVector3 pb = l.b->getWorldTransform() * toBt(frames_[l.joint].posB);
    worst = std::max(worst, (pa - pb).length());
  }
  return worst;
}

void RagdollRig::dropJoints() {
  if (live_.empty()) return;
  // With no engine or physics service left, there is no world to remove from and the constraints
  // are just freed. Otherwise both bodies must still exist, because removeConstraint() updates
  // them too.
  PhysicsWorld* pw = Engine::current() ? Engine::current()->findService<PhysicsWorld>() : nullptr;
  for (auto& l : live_)
    if (pw) pw->native().removeConstraint(l.constraint.get());
  live_.clear();
}

// Returns at once while the joints live; after a drop, this is what makes them again.
void RagdollRig::onPhysicsStep() { makeJoints(); }

void RagdollRig::onDisable() { dropJoints(); }

SD_COMPONENT(Ragdoll) {
  t.field("drag", &Ragdoll::drag);
  t.field("angularDrag", &Ragdoll::angularDrag);
  t.field("friction", &Ragdoll::friction);
  t.field("separateTime", &Ragdoll::separateTime);
  t.method("activate", &Ragdoll::activate);
  t.method("deactivate", &Ragdoll::deactivate);
}

SD_COMPONENT(RagdollPart) {}
SD_COMPONENT(RagdollRig) {}

}  // namespace sd
