// Bullet behind RigidBody and Collider: keeping Bullet's objects in step with
// the engine's objects, the fixed step, trigger contacts and ray casts.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_glm.h"
#include "engine/physics/bullet_ray.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/trigger_overlap.h"

namespace sd {
namespace physics_detail {

namespace {

// Broadphase groups. Masks keep out the pairs nobody needs: static against
// static or kinematic, and triggers that belong to no body against static
// geometry (such a touch reports nothing).
constexpr int kDynamic = btBroadphaseProxy::DefaultFilter;
constexpr int kStatic = btBroadphaseProxy::StaticFilter;
constexpr int kKinematic = btBroadphaseProxy::KinematicFilter;
constexpr int kStaticSensor = 16;
constexpr int kBodySensor = 32;
constexpr int kSensors = kStaticSensor | kBodySensor;
constexpr int kMaskDynamic = btBroadphaseProxy::AllFilter;
constexpr int kMaskStatic = kDynamic | kBodySensor;
constexpr int kMaskKinematic = kDynamic | kSensors;
constexpr int kMaskStaticSensor = kDynamic | kKinematic | kBodySensor;
constexpr int kMaskBodySensor = kDynamic | kKinematic | kStatic | kSensors;

// What a Bullet object's user pointer holds.
constexpr int kTagBody = 1;
constexpr int kTagCollider = 2;

// Contact-test points up to this separation count as touching.
constexpr float kTouchSlop = 1e-3f;
// A box trigger against a triangle mesh is decided without the exact contact
// test when it is clearly into or clearly clear of the mesh by this much.
constexpr float kQuickBand = 2e-3f;
// A kinematic body whose transform jumps further than this in one step is
// teleported rather than swept through everything in between.
constexpr float kTeleportDistance = 5.0f;

uint64_t packId(HandleId id) { return (uint64_t(id.index) << 32) | id.generation; }

struct Pose {
  glm::vec3 p{0.0f};
  glm::quat r{1, 0, 0, 0};
  glm::vec3 s{1.0f};
};

void onlyContactPairs(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  // Triggers get exact contact tests after the step; the solver never needs
  // their manifolds, so skip the narrowphase for them during the step.
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!a->hasContactResponse() || !b->hasContactResponse()) return;
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}

}  // namespace

struct BodyRec;
bool sideContactsAtCentre(const btCollisionObject* o);

// Bullet's solver, with the contacts of bodies that ask for it
// (RigidBody::sideContactsAtCenterOfMass) moved to the height of their centre
// of mass before they are solved: a contact pushing such a body across its up
// axis, while it stands upright, turns it about that axis and pushes it, but
// cannot roll it over. The manifold's points are worked out afresh from their
// local points at every step, so nothing carries over.
class LevellingSolver : public btSequentialImpulseConstraintSolver {
 public:
  btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                      btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                      btIDebugDraw* debug, btDispatcher* dispatcher) override {
    for (int m = 0; m < numManifolds; ++m) {
      btPersistentManifold& pm = *manifolds[m];
      const bool a = sideContactsAtCentre(pm.getBody0()), b = sideContactsAtCentre(pm.getBody1());
      if (!a && !b) continue;
      for (int i = 0; i < pm.getNumContacts(); ++i) {
        btManifoldPoint& cp = pm.getContactPoint(i);
        if (a) level(*pm.getBody0(), cp.m_normalWorldOnB, cp.m_positionWorldOnA);
        if (b) level(*pm.getBody1(), cp.m_normalWorldOnB, cp.m_positionWorldOnB);
      }
    }
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                           numConstraints, info, debug, dispatcher);
  }

 private:
  // Upright within about 45 degrees; the normal within about 45 degrees of level
  // in the body's own frame (a side or an end of it, not its floor or roof).
  static constexpr btScalar kUpright = 0.7f;
  static constexpr btScalar kAcross = 0.7f;

  static void level(const btCollisionObject& o, const btVector3& normal, btVector3& point) {
    const btTransform& t = o.getWorldTransform();
    const btVector3 up = t.getBasis().getColumn(1);
    if (up.y() < kUpright || std::abs(normal.dot(up)) > kAcross) return;
    const btVector3 rel = point - t.getOrigin();  // the body's origin is its centre of mass
    point -= up * rel.dot(up);
  }
};

// Everything that decides a collider's Bullet shape; a change rebuilds it.
struct ShapeKey {
  int shape = -1;
  glm::vec3 size{0.0f}, scale{0.0f};
  float radius = 0, height = 0;
  int direction = 0;
  const void* mesh = nullptr;
  uint32_t meshVersion = 0;
  size_t vertexCount = 0;
  bool convex = false;
  bool operator==(const ShapeKey&) const = default;
};

// The collider fields that decide its shape and placement.
struct ColliderFields {
  int shape = -1;
  glm::vec3 size{0.0f}, center{0.0f};
  float radius = 0, height = 0;
  int direction = 0;
  bool trigger = false;
  const void* mesh = nullptr;
  uint32_t meshVersion = 0;
  size_t count = 0;
  bool operator==(const ColliderFields&) const = default;
};

ColliderFields fieldsOf(const Collider& c) {
  return {static_cast<int>(c.shape), c.size, c.center, c.radius, c.height, c.direction, c.isTrigger,
          c.vertices.empty() ? static_cast<const void*>(c.mesh.get()) : c.vertices.data(), c.meshVersion(),
          c.vertices.size()};
}

// The largest transform stamp from `o` up to (not including) `stop`.
uint64_t chainStamp(const GameObject* o, const GameObject* stop) {
  uint64_t v = 0;
  for (; o && o != stop; o = o->parent()) v = std::max(v, o->transform().version());
  return v;
}

struct ColliderRec {
  enum class Kind { None, Static, Trigger, Child };
  Collider* c = nullptr;
  GameObject* obj = nullptr;
  uint64_t id = 0;     // packed handle id
  uint64_t order = 0;  // registration order
  Kind kind = Kind::None;
  Kind intended = Kind::None;
  BodyRec* owner = nullptr;
  ShapeKey key;
  bool built = false;
  uint64_t shapeSerial = 0;  // renewed with every shape built for it
  std::unique_ptr<btTriangleMesh> triangles;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static body or ghost
  // Child / attached trigger: pose in the owner's (unscaled) object frame.
  btTransform rel = btTransform::getIdentity();
  btTransform placedAt = btTransform::getIdentity();
  bool placed = false;
  int childIndex = -1;
  // What the last full look found, to skip colliders nothing has touched.
  ColliderFields fields;
  uint64_t stamp = 0;
  uint64_t bodyEpoch = 0;
  glm::vec3 ownerScale{1.0f};
};

struct BodyRec {
  RigidBody* rb = nullptr;
  GameObject* obj = nullptr;
  uint64_t serial = 0;
  uint64_t shapeSerial = 0;  // renewed whenever its collision shape or a child's place changes
  // Declared before `body` so the body goes first.
  std::unique_ptr<btSphereShape> placeholder;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRec*> children;  // solid colliders, in compound order
  std::vector<btActionInterface*> actions;
  bool inWorld = false;
  bool shapeDirty = true;
  bool empty = true;
  bool teleport = true;   // take the transform's pose at the next sync
  bool teleported = false;  // this step's pose came from game code (not swept)
  // Settings as applied to Bullet.
  bool kinematic = false;
  float mass = -1, drag = -1, angularDrag = -1;
  int gravity = -1, ccd = -1, freeze = -1;
  glm::vec3 com{0.0f};
  glm::vec3 scale{1.0f};
  float minExtent = 0.05f;
  // The transform as last written or read, to notice game code moving it.
  glm::vec3 lastLocalPos{0.0f};
  glm::quat lastLocalRot{1, 0, 0, 0};
  GameObject* lastParent = nullptr;
  glm::vec3 lastParentPos{0.0f};
  glm::quat lastParentRot{1, 0, 0, 0};
  bool poseKnown = false;
  btTransform preStep = btTransform::getIdentity();
  // A kinematic body's last placing: the newest stamp along its chain, and where.
  bool kinematicPlaced = false;
  uint64_t kinematicStamp = 0;
  btTransform kinematicAt = btTransform::getIdentity();

  btTransform comShift() const { return btTransform(btQuaternion::getIdentity(), toBt(com)); }
  btTransform objectPose() const {
    return body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-com));
  }
};

bool sideContactsAtCentre(const btCollisionObject* o) {
  return o->getUserIndex() == kTagBody && static_cast<const BodyRec*>(o->getUserPointer())->rb->sideContactsAtCenterOfMass;
}

// Bullet's default pools hold 4096 contact manifolds and 4096 collision
// algorithms, about 4 MB written through at start; a scene of the game keeps a
// few hundred touching pairs at most, and a pool that runs out falls back to the
// heap.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

struct Impl {
  explicit Impl(Engine& e)
      : engine(e), config(poolSizes()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
    dispatcher.setNearCallback(onlyContactPairs);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
  }
  ~Impl();

  Engine& engine;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btGhostPairCallback ghostCallback;
  LevellingSolver solver;
  btDiscreteDynamicsWorld world;

  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::unordered_map<const GameObject*, BodyRec*> bodyByObject;
  std::vector<PhysicsStepListener*> listeners;
  uint64_t nextSerial = 1;
  uint64_t nextOrder = 1;
  uint64_t bodyEpoch = 1;  // bumped when a body joins or leaves: ownership may change
  bool dirty = false;

  // A receiver object hearing about another collider.
  struct Touch {
    Ref<GameObject> receiver;
    Ref<Collider> other;
    uint64_t otherId = 0;
    uint64_t contributorId = 0;  // the receiver's collider that touched
  };
  using TouchKey = std::pair<uint64_t, uint64_t>;
  using TouchMap = std::map<TouchKey, Touch>;
  TouchMap touching;                // as of the last step
  std::unordered_set<uint64_t> left;  // colliders that left the world since then
  enum class Phase { Enter, Stay, Exit };
  std::vector<std::pair<Phase, Touch>> events;

  // The exact contact tests of trigger pairs, kept while neither side moves or
  // changes shape: the same test on the same poses gives the same answer, so a
  // trigger resting on or beside something (a tile's sensor, a parked car's)
  // is not tested again every step.
  struct PairTest {
    uint64_t triggerSerial = 0, otherSerial = 0;
    btTransform triggerPose, otherPose;
    std::vector<int> children;  // compound children touched (a body); -1: its only shape
    bool any = false;
    uint64_t seen = 0;
  };
  struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& k) const {
      return std::hash<const void*>()(k.first) * 31 + std::hash<const void*>()(k.second);
    }
  };
  std::unordered_map<std::pair<const void*, const void*>, PairTest, PairHash> pairTests;
  uint64_t touchPass = 0;
  uint64_t nextShapeSerial = 1;

  // --- registration ---------------------------------------------------------
  void registerBody(RigidBody& rb);
  void unregisterBody(RigidBody& rb);
  void registerCollider(Collider& c);
  void unregisterCollider(Collider& c);

  // --- sync -------------------------------------------------------------------
  void sync();
  std::pair<BodyRec*, Pose> walk(GameObject* o) const;
  void syncCollider(ColliderRec& c);
  void detach(ColliderRec& c);
  void attach(ColliderRec& c, ColliderRec::Kind kind, BodyRec* owner, const btTransform& t);
  std::unique_ptr<btCollisionShape> buildShape(ColliderRec& c);
  void syncBody(BodyRec& b);
  void rebuildShape(BodyRec& b);
  void applyMass(BodyRec& b);
  void applyCcd(BodyRec& b);
  void addRaw(BodyRec& b);
  void removeRaw(BodyRec& b);
  void placeAttached(ColliderRec& c);
  void recordPose(BodyRec& b);
  bool movedByGame(const BodyRec& b) const;
  void wakeAll();

  // --- step ---------------------------------------------------------------------
  void step(float dt);
  void writeBack();
  void collectTouches(TouchMap& now);
  void collectCrossings(TouchMap& crossed);
  void addTouch(TouchMap& m, ColliderRec& a, ColliderRec& b);
  void dispatchTouches(bool haveTriggers);
  void deliver(Phase phase, const Touch& t);
};

Impl::~Impl() {
  for (auto& b : bodies) {
    if (b->inWorld) {
      for (auto* a : b->actions) world.removeAction(a);
      world.removeRigidBody(b->body.get());
    }
    b->rb->rec_.p = nullptr;
  }
  for (auto& c : colliders) {
    if (c->object) world.removeCollisionObject(c->object.get());
    c->c->rec_.p = nullptr;
  }
  bodies.clear();
  colliders.clear();
}

// --- registration -------------------------------------------------------------

void Impl::registerBody(RigidBody& rb) {
  if (rb.rec_.p) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &rb;
  rec->obj = &rb.gameObject();
  rec->serial = nextSerial++;
  rec->placeholder = std::make_unique<btSphereShape>(0.05f);
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass, 1e-3f), nullptr,
                                                rec->placeholder.get());
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserPointer(rec.get());
  rec->body->setUserIndex(kTagBody);
  rb.rec_.p = rec.get();
  bodyByObject.try_emplace(rec->obj, rec.get());
  bodies.push_back(std::move(rec));
  ++bodyEpoch;
  dirty = true;
}

void Impl::unregisterBody(RigidBody& rb) {
  BodyRec* b = rb.rec_.p;
  if (!b) return;
  if (b->inWorld) {
    for (auto* a : b->actions) world.removeAction(a);
    removeRaw(*b);
  }
  b->actions.clear();
  // Its colliders fall back to whatever they belong to now (static, or an outer body).
  for (auto& c : colliders)
    if (c->owner == b) {
      if (c->kind == ColliderRec::Kind::Child) c->kind = ColliderRec::Kind::None;
      detach(*c);
    }
  auto it = bodyByObject.find(b->obj);
  if (it != bodyByObject.end() && it->second == b) {
    bodyByObject.erase(it);
    for (auto& other : bodies)  // another body on the same object takes over
      if (other.get() != b && other->obj == b->obj) {
        bodyByObject.emplace(b->obj, other.get());
        break;
      }
  }
  rb.rec_.p = nullptr;
  std::erase_if(bodies, [b](const auto& p) { return p.get() == b; });
  ++bodyEpoch;
  wakeAll();
  dirty = true;
}

void Impl::registerCollider(Collider& c) {
  if (c.rec_.p) return;
  auto rec = std::make_unique<ColliderRec>();
  rec->c = &c;
  rec->obj = &c.gameObject();
  rec->id = packId(c.handleId());
  rec->order = nextOrder++;
  c.rec_.p = rec.get();
  colliders.push_back(std::move(rec));
  dirty = true;
}

void Impl::unregisterCollider(Collider& c) {
  ColliderRec* r = c.rec_.p;
  if (!r) return;
  bool wasStatic = r->kind == ColliderRec::Kind::Static;
  detach(*r);
  left.insert(r->id);
  c.rec_.p = nullptr;
  std::erase_if(colliders, [r](const auto& p) { return p.get() == r; });
  if (wasStatic) wakeAll();  // bodies resting on it must notice it is gone
  dirty = true;
}

void Impl::wakeAll() {
  for (auto& b : bodies)
    if (b->inWorld && !b->kinematic) b->body->activate(true);
}

// --- sync ---------------------------------------------------------------------

void Impl::sync() {
  for (auto& b : bodies) {
    b->scale = b->obj->transform().lossyScale();
    b->teleported = false;
  }
  for (size_t i = 0; i < colliders.size(); ++i) syncCollider(*colliders[i]);
  for (auto& b : bodies) syncBody(*b);
  for (auto& c : colliders)
    if (c->kind == ColliderRec::Kind::Trigger && c->owner) placeAttached(*c);
  dirty = false;
}

std::pair<BodyRec*, Pose> Impl::walk(GameObject* o) const {
  Pose pose;
  BodyRec* owner = nullptr;
  for (GameObject* x = o; x; x = x->parent()) {
    if (!bodyByObject.empty()) {
      auto it = bodyByObject.find(x);
      if (it != bodyByObject.end()) {
        owner = it->second;
        break;
      }
    }
    const Transform& t = x->transform();
    pose.p = t.localPosition() + t.localRotation() * (t.localScale() * pose.p);
    pose.r = t.localRotation() * pose.r;
    pose.s = t.localScale() * pose.s;
  }
  if (owner) {
    pose.p *= owner->scale;
    pose.s *= owner->scale;
  }
  return {owner, pose};
}

void Impl::syncCollider(ColliderRec& c) {
  using Kind = ColliderRec::Kind;
  const Collider& col = *c.c;
  ColliderFields fields = fieldsOf(col);
  if (c.built && c.bodyEpoch == bodyEpoch && fields == c.fields &&
      chainStamp(c.obj, c.owner ? c.owner->obj : nullptr) == c.stamp &&
      (!c.owner || c.owner->scale == c.ownerScale))
    return;  // nothing that places or shapes it has changed
  auto [owner, pose] = walk(c.obj);
  c.fields = fields;
  c.bodyEpoch = bodyEpoch;
  c.stamp = chainStamp(c.obj, owner ? owner->obj : nullptr);
  c.ownerScale = owner ? owner->scale : glm::vec3(1.0f);
  Kind want = col.isTrigger ? Kind::Trigger : (owner ? Kind::Child : Kind::Static);
  ShapeKey key;
  key.shape = static_cast<int>(col.shape);
  key.scale = glm::abs(pose.s);
  switch (col.shape) {
    case ColliderShape::Box: key.size = col.size; break;
    case ColliderShape::Sphere: key.radius = col.radius; break;
    case ColliderShape::Capsule:
      key.radius = col.radius;
      key.height = col.height;
      key.direction = col.direction;
      break;
    case ColliderShape::Mesh:
      key.mesh = col.vertices.empty() ? static_cast<const void*>(col.mesh.get()) : col.vertices.data();
      key.meshVersion = col.meshVersion();
      key.vertexCount = col.vertices.empty() ? (col.mesh ? col.mesh->vertexCount() : 0) : col.vertices.size();
      key.convex = want == Kind::Child;
      break;
  }
  btTransform t(toBt(pose.r), toBt(pose.p + pose.r * (pose.s * col.center)));

  if (!c.built || !(key == c.key) || owner != c.owner || want != c.intended) {
    detach(c);
    c.key = key;
    c.intended = want;
    c.built = true;
    attach(c, want, owner, t);
    return;
  }
  switch (c.kind) {
    case Kind::None: break;
    case Kind::Child:
      if (!(t == c.rel)) {
        c.rel = t;
        BodyRec& b = *c.owner;
        // A body using its lone collider's shape as it is (not the compound) must
        // be rebuilt for the collider to move within it.
        if (!b.shapeDirty && b.compound && b.body->getCollisionShape() == b.compound.get() &&
            c.childIndex >= 0 && c.childIndex < b.compound->getNumChildShapes()) {
          b.compound->updateChildTransform(c.childIndex, b.comShift().inverse() * t, true);
          b.shapeSerial = nextShapeSerial++;
        } else {
          b.shapeDirty = true;
        }
      }
      break;
    case Kind::Trigger:
      if (c.owner) {
        c.rel = t;
        break;
      }
      [[fallthrough]];
    case Kind::Static:
      if (!c.placed || !(t == c.placedAt)) {
        c.object->setWorldTransform(t);
        world.updateSingleAabb(c.object.get());
        c.placedAt = t;
        c.placed = true;
      }
      break;
  }
}

void Impl::detach(ColliderRec& c) {
  using Kind = ColliderRec::Kind;
  switch (c.kind) {
    case Kind::Child:
      if (c.owner) {
        std::erase(c.owner->children, &c);
        rebuildShape(*c.owner);  // before the shape goes: the compound points at it
      }
      break;
    case Kind::Static:
    case Kind::Trigger:
      if (c.object) world.removeCollisionObject(c.object.get());
      break;
    case Kind::None: break;
  }
  c.object.reset();
  c.shape.reset();
  c.triangles.reset();
  c.kind = Kind::None;
  c.owner = nullptr;
  c.childIndex = -1;
  c.placed = false;
  c.built = false;
}

std::unique_ptr<btCollisionShape> Impl::buildShape(ColliderRec& c) {
  const Collider& col = *c.c;
  const glm::vec3 s = c.key.scale;
  const float tiny = 1e-4f;
  switch (col.shape) {
    case ColliderShape::Box: {
      glm::vec3 half = glm::max(glm::abs(col.size) * s * 0.5f, glm::vec3(tiny));
      auto box = std::make_unique<btBoxShape>(toBt(half));
      // Bullet keeps the margin inside the box; a thin trigger needs a thin one.
      float minHalf = std::min({half.x, half.y, half.z});
      box->setMargin(std::min(0.04f, 0.2f * minHalf));
      return box;
    }
    case ColliderShape::Sphere:
      return std::make_unique<btSphereShape>(std::max(col.radius * std::max({s.x, s.y, s.z}), tiny));
    case ColliderShape::Capsule: {
      int axis = std::clamp(col.direction, 0, 2);
      float radial = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = std::max(col.radius * radial, tiny);
      float cyl = std::max(0.0f, col.height * s[axis] - 2 * r);
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cyl);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cyl);
      return std::make_unique<btCapsuleShape>(r, cyl);
    }
    case ColliderShape::Mesh: {
      std::vector<glm::vec3> verts;
      const std::vector<uint32_t>* idx = nullptr;
      if (!col.vertices.empty()) {
        verts = col.vertices;
        idx = &col.indices;
      } else if (col.mesh) {
        col.mesh->restoreData();  // let go after its upload: the collider needs it
        verts.reserve(col.mesh->vertices.size());
        for (auto& v : col.mesh->vertices) verts.push_back(v.position);
        idx = &col.mesh->indices;
      }
      size_t triCount = idx ? idx->size() / 3 : 0;
      bool valid = triCount > 0;
      if (valid)
        for (uint32_t i : *idx)
          if (i >= verts.size()) valid = false;
      if (!valid) {
        logError("mesh collider on '" + c.obj->path() + "' has no valid triangles; it is left out");
        return nullptr;
      }
      for (auto& v : verts) v *= s;
      if (c.key.convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (auto& v : verts) hull->addPoint(toBt(v), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.01f);
        return hull;
      }
      c.triangles = std::make_unique<btTriangleMesh>();
      for (size_t t = 0; t < triCount; ++t)
        c.triangles->addTriangle(toBt(verts[(*idx)[3 * t]]), toBt(verts[(*idx)[3 * t + 1]]),
                                 toBt(verts[(*idx)[3 * t + 2]]));
      return std::make_unique<btBvhTriangleMeshShape>(c.triangles.get(), true);
    }
  }
  return nullptr;
}

void Impl::attach(ColliderRec& c, ColliderRec::Kind kind, BodyRec* owner, const btTransform& t) {
  using Kind = ColliderRec::Kind;
  c.owner = owner;
  c.shape = buildShape(c);
  c.shapeSerial = nextShapeSerial++;
  if (!c.shape) return;  // stays Kind::None until its fields change
  c.kind = kind;
  const Collider& col = *c.c;
  switch (kind) {
    case Kind::Child: {
      c.rel = t;
      auto& kids = owner->children;
      auto pos = std::find_if(kids.begin(), kids.end(),
                              [&](const ColliderRec* k) { return k->order > c.order; });
      kids.insert(pos, &c);
      owner->shapeDirty = true;
      break;
    }
    case Kind::Static: {
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, c.shape.get());
      info.m_startWorldTransform = t;
      info.m_friction = col.friction;
      info.m_restitution = col.bounciness;
      auto body = std::make_unique<btRigidBody>(info);
      body->setUserPointer(&c);
      body->setUserIndex(kTagCollider);
      // Ray testers that keep a mesh's triangles know a rebuilt shape by it.
      body->setUserIndex2(static_cast<int>(c.shapeSerial));
      world.addRigidBody(body.get(), kStatic, kMaskStatic);
      c.placedAt = t;
      c.placed = true;
      c.object = std::move(body);
      break;
    }
    case Kind::Trigger: {
      auto ghost = std::make_unique<btGhostObject>();
      ghost->setCollisionShape(c.shape.get());
      // Marked static and asleep so Bullet never refreshes its bounds on its own:
      // we move it (and update its bounds) ourselves when its object moves.
      ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE |
                               btCollisionObject::CF_STATIC_OBJECT);
      ghost->forceActivationState(ISLAND_SLEEPING);
      ghost->setUserPointer(&c);
      ghost->setUserIndex(kTagCollider);
      if (owner) {
        c.rel = t;
        ghost->setWorldTransform(owner->inWorld ? owner->objectPose() * t : t);
        world.addCollisionObject(ghost.get(), kBodySensor, kMaskBodySensor);
        c.placed = false;
      } else {
        ghost->setWorldTransform(t);
        world.addCollisionObject(ghost.get(), kStaticSensor, kMaskStaticSensor);
        c.placedAt = t;
        c.placed = true;
      }
      c.object = std::move(ghost);
      break;
    }
    case Kind::None: break;
  }
}

void Impl::addRaw(BodyRec& b) {
  int group, mask;
  if (b.empty) {
    group = 0;
    mask = 0;
  } else if (b.kinematic) {
    group = kKinematic;
    mask = kMaskKinematic;
  } else {
    group = kDynamic;
    mask = kMaskDynamic;
  }
  world.addRigidBody(b.body.get(), group, mask);
  b.inWorld = true;
  // Bullet gives every added dynamic body the world's gravity.
  if (b.gravity == 0) b.body->setGravity(btVector3(0, 0, 0));
}

void Impl::removeRaw(BodyRec& b) {
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

void Impl::rebuildShape(BodyRec& b) {
  bool was = b.inWorld;
  if (was) removeRaw(b);
  auto compound = std::make_unique<btCompoundShape>(b.children.size() > 4);
  btTransform shift = b.comShift().inverse();
  float minExtent = 1e9f;
  for (size_t i = 0; i < b.children.size(); ++i) {
    ColliderRec& k = *b.children[i];
    k.childIndex = static_cast<int>(i);
    compound->addChildShape(shift * k.rel, k.shape.get());
    btVector3 mn, mx;
    k.shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 half = (mx - mn) * 0.5f;
    minExtent = std::min({minExtent, half.x(), half.y(), half.z()});
  }
  b.empty = b.children.empty();
  b.minExtent = b.empty ? 0.05f : std::max(minExtent, 0.01f);
  // A lone collider centred on the centre of mass is used as it is: Bullet's
  // continuous collision detection only works on convex body shapes.
  btCollisionShape* use = compound.get();
  if (b.empty)
    use = b.placeholder.get();
  else if (b.children.size() == 1 && b.children[0]->shape->isConvex() &&
           compound->getChildTransform(0) == btTransform::getIdentity())
    use = b.children[0]->shape.get();
  b.body->setCollisionShape(use);
  b.compound = std::move(compound);
  b.shapeSerial = nextShapeSerial++;
  int flags = b.body->getCollisionFlags();
  if (b.empty)
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  else
    flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.body->setCollisionFlags(flags);
  if (!b.empty) {
    b.body->setFriction(b.children[0]->c->friction);
    b.body->setRestitution(b.children[0]->c->bounciness);
  }
  applyMass(b);
  applyCcd(b);
  b.shapeDirty = false;
  b.teleport = true;  // the body frame moves with the centre of mass
  if (was) addRaw(b);
}

void Impl::applyMass(BodyRec& b) {
  btRigidBody& body = *b.body;
  int flags = body.getCollisionFlags();
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    float m = std::max(b.rb->mass, 1e-3f);
    btVector3 inertia(0, 0, 0);
    body.getCollisionShape()->calculateLocalInertia(m, inertia);
    body.setCollisionFlags(flags & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                     btCollisionObject::CF_STATIC_OBJECT));
    body.setMassProps(m, inertia);
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  b.mass = b.rb->mass;
}

void Impl::applyCcd(BodyRec& b) {
  float r = b.minExtent;
  switch (b.rb->collisionDetectionMode) {
    case CollisionDetection::Discrete:
      b.body->setCcdMotionThreshold(0);
      b.body->setCcdSweptSphereRadius(0);
      break;
    case CollisionDetection::Continuous:
      b.body->setCcdMotionThreshold(0.5f * r);
      b.body->setCcdSweptSphereRadius(0.9f * r);
      break;
    case CollisionDetection::ContinuousSpeculative:
      b.body->setCcdMotionThreshold(r);
      b.body->setCcdSweptSphereRadius(0.5f * r);
      break;
  }
  b.ccd = static_cast<int>(b.rb->collisionDetectionMode);
}

void Impl::syncBody(BodyRec& b) {
  RigidBody& rb = *b.rb;
  btRigidBody& body = *b.body;
  if (rb.centerOfMass != b.com) {
    b.com = rb.centerOfMass;
    b.shapeDirty = true;
  }
  if (rb.isKinematic != b.kinematic) {
    b.kinematic = rb.isKinematic;
    b.shapeDirty = true;  // the rebuild re-adds it in its new group
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    b.poseKnown = false;
  }
  if (b.shapeDirty) rebuildShape(b);
  if (rb.mass != b.mass && !b.kinematic) applyMass(b);
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    auto damping = [](float d) { return std::clamp(1.0f - std::exp(-std::max(d, 0.0f)), 0.0f, 0.999f); };
    body.setDamping(damping(rb.drag), damping(rb.angularDrag));
  }
  int gravity = rb.useGravity ? 1 : 0;
  if (gravity != b.gravity) {
    b.gravity = gravity;
    if (gravity) {
      body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(world.getGravity());
    } else {
      body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body.setGravity(btVector3(0, 0, 0));
    }
  }
  if (static_cast<int>(rb.collisionDetectionMode) != b.ccd) applyCcd(b);
  int freeze = rb.freezeRotation ? 1 : 0;
  if (freeze != b.freeze) {
    b.freeze = freeze;
    body.setAngularFactor(freeze ? 0.0f : 1.0f);
    if (freeze) body.setAngularVelocity(btVector3(0, 0, 0));
  }
  if (!b.inWorld) {
    addRaw(b);
    for (auto* a : b.actions) world.addAction(a);
    b.teleport = true;
  }

  const Transform& tr = b.obj->transform();
  bool fromGame = b.teleport || b.kinematic || movedByGame(b);
  // A kinematic body whose chain of transforms nobody has set since its last
  // placing, and which is still there, would be placed where it is.
  if (fromGame && b.kinematic && !b.teleport && b.kinematicPlaced &&
      chainStamp(b.obj, nullptr) == b.kinematicStamp && body.getWorldTransform() == b.kinematicAt)
    fromGame = false;
  if (fromGame) {
    btTransform target = toBt(tr.position(), tr.rotation()) * b.comShift();
    bool jump = b.teleport || !b.kinematic ||
                (target.getOrigin() - body.getWorldTransform().getOrigin()).length() > kTeleportDistance;
    body.setWorldTransform(target);
    world.updateSingleAabb(&body);  // ray casts before the next step see it there
    if (jump) {
      body.setInterpolationWorldTransform(target);
      b.teleported = true;
    }
    if (!b.kinematic) body.activate(true);
    b.teleport = false;
    if (!b.kinematic) recordPose(b);
    b.kinematicPlaced = b.kinematic;
    b.kinematicStamp = chainStamp(b.obj, nullptr);
    b.kinematicAt = target;
  }
}

void Impl::recordPose(BodyRec& b) {
  const Transform& tr = b.obj->transform();
  b.lastLocalPos = tr.localPosition();
  b.lastLocalRot = tr.localRotation();
  b.lastParent = b.obj->parent();
  if (b.lastParent) {
    b.lastParentPos = b.lastParent->transform().position();
    b.lastParentRot = b.lastParent->transform().rotation();
  }
  b.poseKnown = true;
}

bool Impl::movedByGame(const BodyRec& b) const {
  if (!b.poseKnown) return true;
  const Transform& tr = b.obj->transform();
  if (tr.localPosition() != b.lastLocalPos || tr.localRotation() != b.lastLocalRot) return true;
  GameObject* p = b.obj->parent();
  if (p != b.lastParent) return true;
  return p && (p->transform().position() != b.lastParentPos ||
               p->transform().rotation() != b.lastParentRot);
}

void Impl::placeAttached(ColliderRec& c) {
  if (!c.owner || !c.object) return;
  btTransform t = c.owner->objectPose() * c.rel;
  if (c.placed && t == c.placedAt) return;
  c.object->setWorldTransform(t);
  world.updateSingleAabb(c.object.get());
  c.placedAt = t;
  c.placed = true;
}

// --- step -----------------------------------------------------------------------

void Impl::step(float dt) {
  auto ls = listeners;
  for (auto* l : ls)
    if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->beforePhysicsStep();
  sync();
  for (auto& b : bodies) b->preStep = b->body->getWorldTransform();
  world.stepSimulation(dt, 0);
  writeBack();
  bool haveTriggers = false;
  for (auto& c : colliders)
    if (c->kind == ColliderRec::Kind::Trigger) {
      haveTriggers = true;
      if (c->owner) placeAttached(*c);
    }
  if (haveTriggers) {
    // Overlap lists as of the poses after the step, not before it.
    world.updateAabbs();
    broadphase.calculateOverlappingPairs(&dispatcher);
  }
  if (haveTriggers || !touching.empty())
    dispatchTouches(haveTriggers);
  else
    left.clear();
}

void Impl::writeBack() {
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.kinematic || !b.body->isActive()) continue;
    btTransform t = b.objectPose();
    Transform& tr = b.obj->transform();
    tr.setPosition(toGlm(t.getOrigin()));
    tr.setRotation(toGlm(t.getRotation()));
    recordPose(b);
  }
}

void Impl::addTouch(TouchMap& m, ColliderRec& a, ColliderRec& b) {
  auto add = [&m](GameObject* receiver, ColliderRec& other, ColliderRec& mine) {
    auto [it, inserted] = m.try_emplace(TouchKey{packId(receiver->handleId()), other.id});
    if (inserted) it->second = Touch{receiver, other.c, other.id, mine.id};
  };
  add(a.obj, b, a);
  if (a.owner && a.owner->obj != a.obj) add(a.owner->obj, b, a);
  add(b.obj, a, b);
  if (b.owner && b.owner->obj != b.obj) add(b.owner->obj, a, b);
}

namespace {

struct TouchTest : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* other = nullptr;
  std::vector<int> children;
  bool any = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > kTouchSlop) return 0;
    any = true;
    bool first = w0->getCollisionObject() == other;
    int idx = first ? w0->m_index : w1->m_index;
    if (idx < 0) idx = first ? index0 : index1;
    if (std::find(children.begin(), children.end(), idx) == children.end()) children.push_back(idx);
    return 0;
  }
};

struct SweepHits : btCollisionWorld::ConvexResultCallback {
  std::vector<const btCollisionObject*> hits;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    if (std::find(hits.begin(), hits.end(), r.m_hitCollisionObject) == hits.end())
      hits.push_back(r.m_hitCollisionObject);
    return m_closestHitFraction;  // keep looking: every trigger on the way counts
  }
};

}  // namespace

void Impl::collectTouches(TouchMap& now) {
  using Kind = ColliderRec::Kind;
  ++touchPass;
  TouchTest test;
  // The exact test of the pair, or its answer from an earlier step when both
  // sides are where they were then, with the same shapes.
  auto exact = [&](const ColliderRec& t, btCollisionObject* ghost, btCollisionObject* o,
                   uint64_t otherSerial) -> const PairTest& {
    PairTest& p = pairTests[{&t, o}];
    p.seen = touchPass;
    const btTransform& tp = ghost->getWorldTransform();
    const btTransform& op = o->getWorldTransform();
    if (p.triggerSerial == t.shapeSerial && p.otherSerial == otherSerial && p.triggerPose == tp &&
        p.otherPose == op)
      return p;
    test.other = o;
    test.children.clear();
    test.any = false;
    world.contactPairTest(ghost, o, test);
    p.triggerSerial = t.shapeSerial;
    p.otherSerial = otherSerial;
    p.triggerPose = tp;
    p.otherPose = op;
    p.children = test.children;
    p.any = test.any;
    return p;
  };
  for (size_t ti = 0; ti < colliders.size(); ++ti) {
    ColliderRec& t = *colliders[ti];
    if (t.kind != Kind::Trigger) continue;
    auto* ghost = static_cast<btGhostObject*>(t.object.get());
    for (int i = 0; i < ghost->getNumOverlappingObjects(); ++i) {
      btCollisionObject* o = ghost->getOverlappingObject(i);
      if (o->getUserIndex() == kTagBody) {
        auto* b = static_cast<BodyRec*>(o->getUserPointer());
        if (b == t.owner || b->empty) continue;
        for (int idx : exact(t, ghost, o, b->shapeSerial).children)
          if (idx >= 0 && idx < static_cast<int>(b->children.size()))
            addTouch(now, t, *b->children[idx]);
          else if (idx < 0)
            addTouch(now, t, *b->children[0]);
      } else if (o->getUserIndex() == kTagCollider) {
        auto* x = static_cast<ColliderRec*>(o->getUserPointer());
        if (x->kind == Kind::Trigger) {
          if (x->order < t.order) continue;  // each trigger pair is seen from both sides
          if (!t.owner && !x->owner) continue;
          if (t.owner && t.owner == x->owner) continue;
        } else if (!t.owner) {
          continue;  // a trigger of no body against static geometry
        }
        if (t.shape->getShapeType() == BOX_SHAPE_PROXYTYPE && x->shape &&
            x->shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
          QuickOverlap quick = boxMeshOverlap(*static_cast<const btBoxShape*>(t.shape.get()),
                                              ghost->getWorldTransform(),
                                              *static_cast<const btBvhTriangleMeshShape*>(x->shape.get()),
                                              o->getWorldTransform(), kTouchSlop, kQuickBand);
          if (quick == QuickOverlap::Touching) addTouch(now, t, *x);
          if (quick != QuickOverlap::Unsure) continue;
        }
        if (exact(t, ghost, o, x->shapeSerial).any) addTouch(now, t, *x);
      }
    }
  }
  // Forget the pairs that no longer overlap (now and then, not every step).
  if (pairTests.size() > 64 && touchPass % 32 == 0)
    std::erase_if(pairTests, [this](const auto& kv) { return kv.second.seen != touchPass; });
}

void Impl::collectCrossings(TouchMap& crossed) {
  using Kind = ColliderRec::Kind;
  SweepHits sweep;
  sweep.m_collisionFilterGroup = kDynamic;
  sweep.m_collisionFilterMask = kSensors;
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    if (!b.inWorld || b.kinematic || b.empty || b.teleported) continue;
    const btTransform& post = b.body->getWorldTransform();
    // Moving less than its own smallest half extent, the body's start and end
    // volumes leave no gap for a trigger to hide in.
    if ((post.getOrigin() - b.preStep.getOrigin()).length() <= b.minExtent) continue;
    for (size_t i = 0; i < b.children.size(); ++i) {
      ColliderRec& k = *b.children[i];
      if (!k.shape->isConvex()) continue;
      const btTransform& local = b.compound->getChildTransform(static_cast<int>(i));
      sweep.hits.clear();
      sweep.m_closestHitFraction = 1;
      world.convexSweepTest(static_cast<btConvexShape*>(k.shape.get()), b.preStep * local, post * local,
                            sweep);
      for (const btCollisionObject* o : sweep.hits) {
        if (o->getUserIndex() != kTagCollider) continue;
        auto* t = static_cast<ColliderRec*>(o->getUserPointer());
        if (t->kind != Kind::Trigger || t->owner == &b) continue;
        addTouch(crossed, *t, k);
      }
    }
  }
}

void Impl::dispatchTouches(bool haveTriggers) {
  TouchMap now, crossed;
  if (haveTriggers) {
    collectTouches(now);
    collectCrossings(crossed);
  }
  events.clear();
  for (auto& [k, t] : now)
    if (!touching.count(k)) events.emplace_back(Phase::Enter, t);
  for (auto& [k, t] : crossed)
    if (!now.count(k) && !touching.count(k)) events.emplace_back(Phase::Enter, t);
  for (auto& [k, t] : now)
    if (touching.count(k)) events.emplace_back(Phase::Stay, t);
  for (auto& [k, t] : touching)
    if (!now.count(k) && !left.count(t.otherId) && !left.count(t.contributorId))
      events.emplace_back(Phase::Exit, t);
  for (auto& [k, t] : crossed)
    if (!now.count(k) && !touching.count(k)) events.emplace_back(Phase::Exit, t);
  touching = std::move(now);
  left.clear();
  // Hooks may register, unregister or destroy anything: work on a copy.
  auto batch = std::move(events);
  events.clear();
  for (auto& [phase, t] : batch) deliver(phase, t);
}

void Impl::deliver(Phase phase, const Touch& t) {
  GameObject* r = t.receiver.get();
  if (!r || !r->activeInHierarchy() || !t.other) return;
  const uint8_t hook = phase == Phase::Enter ? Component::kTriggerEnterHook
                       : phase == Phase::Stay  ? Component::kTriggerStayHook
                                               : Component::kTriggerExitHook;
  std::vector<Ref<Component>> comps;
  for (auto& c : r->components())
    if (c->hooks() & hook) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.get();
    Collider* other = t.other.get();
    if (!other) return;
    if (!c || !c->isActiveAndEnabled()) continue;
    switch (phase) {
      case Phase::Enter: c->onTriggerEnter(*other); break;
      case Phase::Stay: c->onTriggerStay(*other); break;
      case Phase::Exit: c->onTriggerExit(*other); break;
    }
  }
}

}  // namespace physics_detail

// --- PhysicsWorld -------------------------------------------------------------------

using physics_detail::BodyRec;
using physics_detail::ColliderRec;

PhysicsWorld::PhysicsWorld(Engine& e) : impl_(std::make_unique<physics_detail::Impl>(e)) {
  e.setPhysics(this);
}

PhysicsWorld::~PhysicsWorld() {
  if (impl_->engine.physics() == this) impl_->engine.setPhysics(nullptr);
}

void PhysicsWorld::step(float dt) { impl_->step(dt); }

int PhysicsWorld::awakeBodies() const {
  int n = 0;
  for (const auto& b : impl_->bodies)
    if (b->inWorld && !b->kinematic && b->body && b->body->isActive()) ++n;
  return n;
}

glm::vec3 PhysicsWorld::gravity() const { return toGlm(impl_->world.getGravity()); }

void PhysicsWorld::setGravity(const glm::vec3& g) {
  impl_->world.setGravity(toBt(g));
  for (auto& b : impl_->bodies)
    if (b->gravity == 1 && !b->kinematic) {
      b->body->setGravity(toBt(g));
      b->body->activate(true);
    }
}

void PhysicsWorld::refresh() { impl_->sync(); }

namespace {
struct RayHit : btCollisionWorld::ClosestRayResultCallback {
  RayHit(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  const btCollisionObject* ignore = nullptr;
  int child = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == ignore || !o->hasContactResponse()) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};
}  // namespace

bool PhysicsWorld::raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, const RigidBody* ignore) {
  if (impl_->dirty) impl_->sync();
  float len = glm::length(direction);
  if (!(len > 1e-8f) || !(maxDistance > 0)) return false;
  maxDistance = std::min(maxDistance, 1e6f);
  btVector3 from = toBt(origin), to = toBt(origin + direction / len * maxDistance);
  RayHit cb(from, to);
  if (ignore && ignore->rec_.p) cb.ignore = ignore->rec_.p->body.get();
  exactRayTest(impl_->world, from, to, cb);
  if (!cb.hasHit()) return false;
  hit.collider = colliderOf(cb.m_collisionObject, cb.child);
  hit.rigidBody = bodyOf(cb.m_collisionObject);
  hit.point = toGlm(cb.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(cb.m_hitNormalWorld));
  hit.distance = cb.m_closestHitFraction * maxDistance;
  return true;
}

btDiscreteDynamicsWorld& PhysicsWorld::native() { return impl_->world; }

void PhysicsWorld::addAction(RigidBody& body, btActionInterface& action) {
  BodyRec* b = body.rec_.p;
  if (!b || std::find(b->actions.begin(), b->actions.end(), &action) != b->actions.end()) return;
  b->actions.push_back(&action);
  if (b->inWorld) impl_->world.addAction(&action);
}

void PhysicsWorld::removeAction(btActionInterface& action) {
  for (auto& b : impl_->bodies) {
    auto it = std::find(b->actions.begin(), b->actions.end(), &action);
    if (it == b->actions.end()) continue;
    b->actions.erase(it);
    if (b->inWorld) impl_->world.removeAction(&action);
    return;
  }
}

bool PhysicsWorld::hasAction(const btActionInterface& action) const {
  for (auto& b : impl_->bodies)
    if (std::find(b->actions.begin(), b->actions.end(), &action) != b->actions.end()) return true;
  return false;
}

void PhysicsWorld::addStepListener(PhysicsStepListener& l) {
  if (std::find(impl_->listeners.begin(), impl_->listeners.end(), &l) == impl_->listeners.end())
    impl_->listeners.push_back(&l);
}

void PhysicsWorld::removeStepListener(PhysicsStepListener& l) { std::erase(impl_->listeners, &l); }

Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == physics_detail::kTagBody) {
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) childIndex = 0;
    return b->children[childIndex]->c;
  }
  if (o->getUserIndex() == physics_detail::kTagCollider)
    return static_cast<ColliderRec*>(o->getUserPointer())->c;
  return nullptr;
}

RigidBody* PhysicsWorld::bodyOf(const btCollisionObject* o) const {
  if (!o) return nullptr;
  if (o->getUserIndex() == physics_detail::kTagBody) return static_cast<BodyRec*>(o->getUserPointer())->rb;
  if (o->getUserIndex() == physics_detail::kTagCollider) {
    auto* c = static_cast<ColliderRec*>(o->getUserPointer());
    return c->owner ? c->owner->rb : nullptr;
  }
  return nullptr;
}

int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }

void PhysicsWorld::registerBody(RigidBody& rb) { impl_->registerBody(rb); }
void PhysicsWorld::unregisterBody(RigidBody& rb) { impl_->unregisterBody(rb); }
void PhysicsWorld::registerCollider(Collider& c) { impl_->registerCollider(c); }
void PhysicsWorld::unregisterCollider(Collider& c) { impl_->unregisterCollider(c); }

void PhysicsWorld::applyKinematic(RigidBody& rb) {
  BodyRec* b = rb.rec_.p;
  if (!b || b->kinematic == rb.isKinematic) return;
  b->kinematic = rb.isKinematic;
  b->body->setLinearVelocity(btVector3(0, 0, 0));
  b->body->setAngularVelocity(btVector3(0, 0, 0));
  b->body->clearForces();
  b->poseKnown = false;
  bool was = b->inWorld;
  if (was) impl_->removeRaw(*b);
  impl_->applyMass(*b);
  if (was) impl_->addRaw(*b);
}

// --- component accessors that need the records ------------------------------------

bool RigidBody::inWorld() const { return rec_.p && rec_.p->inWorld; }
btRigidBody* RigidBody::native() const { return rec_.p ? rec_.p->body.get() : nullptr; }
uint64_t RigidBody::nativeSerial() const { return rec_.p ? rec_.p->serial : 0; }

RigidBody* Collider::attachedRigidbody() const {
  return rec_.p && rec_.p->owner ? rec_.p->owner->rb : nullptr;
}
bool Collider::inWorld() const { return rec_.p && rec_.p->kind != ColliderRec::Kind::None; }

}  // namespace sd
