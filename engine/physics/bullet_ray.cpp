/*
 * Casts a segment against the objects of a Bullet world and passes hits to Bullet's result
 * callback. exactRayTest takes candidates from the list NearbyGeometry gathered, if that covers
 * the ray, and otherwise from the broadphase. Walker then tests boxes with an exact slab test,
 * triangle meshes through NearbyGeometry's kept triangles when one is given, and the rest through
 * Bullet's own test. Hits are fractions of the segment, so results from all routes compare
 * directly. The gathered list holds plain proxy pointers, so gatherObjects must run again before a
 * ray is cast if a listed proxy has gone.
 */
#include "engine/physics/bullet_ray.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace sd {

namespace {

// Slab test of the segment (0..1) against a box centred on the origin; false
// when it misses or starts inside (rays never report the shape they start in).
bool segmentBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& t,
                btVector3& normal) {
  btVector3 d = to - from;
  // `leave` starts at 1, the segment's end. With half extents of 1, a segment from (-3, 0, 0) to
  // (1, 0, 0) has d.x = 4 and crosses the x faces at 0.5 and 1, so it enters at 0.5 with normal
  // (-1, 0, 0).
  btScalar enter = -1, leave = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to this pair of faces has no crossing to divide for: it lies between them
    // all the way or misses the box.
    if (d[i] == 0) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - from[i]) / d[i], t1 = (half[i] - from[i]) / d[i];
    btScalar s = -1;  // entering through the -half face
    // Travelling towards negative values meets the +half face first, so the crossings swap and the
    // normal flips.
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  // Rejects a start inside: from the centre to (4, 0, 0) with half extents of 1, the entry is at
  // -0.25, behind the start.
  if (axis < 0 || enter < 0 || enter > 1) return false;
  t = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = sign;
  return true;
}

// Reports a triangle's hit to the world's ray callback the way Bullet's own
// ray test of a triangle mesh does.
struct MeshHitReport : btTriangleRaycastCallback {
  MeshHitReport(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result,
                const btCollisionObject& object)
      : btTriangleRaycastCallback(from, to, result.m_flags), result_(result), object_(object) {}

  // Only the rotation is applied, as a normal has no position. The returned value becomes the
  // triangle callback's new m_hitFraction, so triangles beyond an accepted closest hit are dropped
  // without a report.
  btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int index) override {
    btCollisionWorld::LocalShapeInfo shape;
    shape.m_shapePart = part;
    shape.m_triangleIndex = index;
    btVector3 normal = object_.getWorldTransform().getBasis() * normalLocal;
    btCollisionWorld::LocalRayResult hit(&object_, &shape, normal, fraction);
    return result_.addSingleResult(hit, true);
  }

  btCollisionWorld::RayResultCallback& result_;
  const btCollisionObject& object_;
};

bool inside(const btVector3& lo, const btVector3& hi, const btVector3& innerLo, const btVector3& innerHi) {
  for (int i = 0; i < 3; ++i)
    if (innerLo[i] < lo[i] || innerHi[i] > hi[i]) return false;
  return true;
}
// Touching counts as overlap. A ray along an axis has bounds of zero thickness, and a stricter
// test could lose it.
bool overlap(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo, const btVector3& bHi) {
  for (int i = 0; i < 3; ++i)
    if (aHi[i] < bLo[i] || bHi[i] < aLo[i]) return false;
  return true;
}

struct Walker : btBroadphaseRayCallback {
  Walker(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& r, NearbyGeometry* nearby)
      : from_(from), to_(to), result_(r), nearby_(nearby) {
    fromT_.setIdentity();
    fromT_.setOrigin(from);
    toT_.setIdentity();
    toT_.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // The broadphase tree reads these inverses and signs for its own box tests, so they must be
      // filled in before rayTest. A zero component gets a huge value in place of a division by
      // zero.
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    // The segment's length: from the origin to (3, 4, 0) this is 5.
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // A hit at fraction 0 cannot be beaten, so no further object needs testing.
    if (result_.m_closestHitFraction == 0) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // An object the callback filters out returns true, so the walk goes on to the next one.
    if (!result_.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const btTransform& tr = obj->getWorldTransform();
      // The ray is moved into the box's frame, where the box is axis-aligned. A rigid transform
      // keeps fractions along the segment, so t needs no converting back; only the normal is
      // rotated to world axes.
      btTransform inv = tr.inverse();
      btScalar t;
      btVector3 n;
      auto* box = static_cast<const btBoxShape*>(shape);
      if (segmentBox(inv * from_, inv * to_, box->getHalfExtentsWithMargin(), t, n) &&
          t < result_.m_closestHitFraction) {
        btCollisionWorld::LocalRayResult hit(obj, nullptr, tr.getBasis() * n, t);
        result_.addSingleResult(hit, true);
      }
    } else if (nearby_ && shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      nearby_->rayTest(*obj, from_, to_, result_);
    } else {
      btCollisionWorld::rayTestSingle(fromT_, toT_, obj, shape, obj->getWorldTransform(), result_);
    }
    return true;
  }

  btVector3 from_, to_;
  btTransform fromT_, toT_;
  btCollisionWorld::RayResultCallback& result_;
  NearbyGeometry* nearby_;
};

}  // namespace

void exactRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result, NearbyGeometry* nearby) {
  Walker walker(from, to, result, nearby);
  // Null means the ray's bounds leave the gathered region, and the list could then lack an object
  // the ray hits.
  if (const auto* objects = nearby ? nearby->objectsFor(from, to) : nullptr) {
    btVector3 lo = from, hi = from;
    lo.setMin(to);
    hi.setMax(to);
    // Those whose bounds the ray misses it cannot hit.
    for (const btBroadphaseProxy* p : *objects)
      if (overlap(p->m_aabbMin, p->m_aabbMax, lo, hi)) walker.process(p);
    return;
  }
  const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, walker);
}

void NearbyGeometry::gatherObjects(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi) {
  struct Lister : btBroadphaseAabbCallback {
    std::vector<const btBroadphaseProxy*>* out = nullptr;
    bool process(const btBroadphaseProxy* p) override {
      out->push_back(p);
      return true;
    }
  } list;
  objects_.clear();
  list.out = &objects_;
  const_cast<btCollisionWorld&>(world).getBroadphase()->aabbTest(lo, hi, list);
  objectsLo_ = lo;
  objectsHi_ = hi;
  // Marks the list as usable even when it is empty: an empty list then means there is nothing in
  // the region, which differs from the null of objectsFor.
  objectsKept_ = true;
}

const std::vector<const btBroadphaseProxy*>* NearbyGeometry::objectsFor(const btVector3& from,
                                                                        const btVector3& to) const {
  if (!objectsKept_) return nullptr;
  btVector3 lo = from, hi = from;
  lo.setMin(to);
  hi.setMax(to);
  return inside(objectsLo_, objectsHi_, lo, hi) ? &objects_ : nullptr;
}

NearbyGeometry::Mesh& NearbyGeometry::meshFor(const btCollisionObject& object, const btVector3& lo,
                                                const btVector3& hi) {
  Mesh* m = nullptr;
  for (Mesh& candidate : meshes_)
    if (candidate.object == &object) m = &candidate;
  if (!m) m = &meshes_.emplace_back();
  // The address alone does not identify an entry, as a new object may reuse it. Shape, serial and
  // pose must match too, and the kept box must contain the ray's bounds; otherwise the entry is
  // gathered again in place.
  if (m->object == &object && m->shape == object.getCollisionShape() && m->serial == object.getUserIndex2() &&
      m->pose == object.getWorldTransform() && inside(m->lo, m->hi, lo, hi))
    return *m;
  // Gather the triangles in a box round the ray, in the tree's own order.
  m->object = &object;
  m->shape = object.getCollisionShape();
  m->serial = object.getUserIndex2();
  m->pose = object.getWorldTransform();
  const btVector3 grow(reach_, reach_, reach_);
  // Bounds are in the mesh's own frame. The margin lets later rays close by reuse the entry: with
  // a reach of 5, a ray spanning x from 0 to 2 keeps -5 to 7.
  m->lo = lo - grow;
  m->hi = hi + grow;
  m->triangles.clear();
  struct Collector : btTriangleCallback {
    std::vector<Triangle>* out = nullptr;
    void processTriangle(btVector3* v, int part, int index) override {
      Triangle t{{v[0], v[1], v[2]}, v[0], v[0], part, index};
      t.lo.setMin(v[1]);
      t.lo.setMin(v[2]);
      t.hi.setMax(v[1]);
      t.hi.setMax(v[2]);
      // Bullet's triangle test lets a ray just past an edge count.
      const btScalar size = (t.hi - t.lo).length();
      // The slack grows with the diagonal of the triangle's bounds: 0.002 for a diagonal of 1,
      // 0.011 for 10. Without it the overlap check in rayTest could drop a triangle that Bullet
      // would count as hit.
      const btVector3 slack(1e-3f + 1e-3f * size, 1e-3f + 1e-3f * size, 1e-3f + 1e-3f * size);
      t.lo -= slack;
      t.hi += slack;
      out->push_back(t);
    }
  } collect;
  collect.out = &m->triangles;
  // The cast relies on the caller: Walker::process sends only shapes of the triangle mesh type
  // here.
  static_cast<const btBvhTriangleMeshShape*>(m->shape)->processAllTriangles(&collect, m->lo, m->hi);
  ++gathers_;
  return *m;
}

void NearbyGeometry::rayTest(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                              btCollisionWorld::RayResultCallback& result) {
  // The ray in the mesh's frame, worked out as Bullet's ray test works it out.
  const btTransform toLocal = object.getWorldTransform().inverse();
  const btVector3 fromLocal = toLocal * from, toLocalEnd = toLocal * to;
  btVector3 lo = fromLocal, hi = fromLocal;
  lo.setMin(toLocalEnd);
  hi.setMax(toLocalEnd);
  Mesh& m = meshFor(object, lo, hi);
  MeshHitReport report(fromLocal, toLocalEnd, result, object);
  // Starts from the closest hit so far, so triangles behind something already hit on another
  // object are not reported.
  report.m_hitFraction = result.m_closestHitFraction;
  for (Triangle& t : m.triangles)
    if (overlap(t.lo, t.hi, lo, hi)) report.processTriangle(t.v, t.part, t.index);
}

}  // namespace sd
