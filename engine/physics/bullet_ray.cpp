#include "engine/physics/bullet_ray.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>

namespace sd {

namespace {

// Slab test of the segment (0..1) against a box centred on the origin; false
// when it misses or starts inside (rays never report the shape they start in).
bool segmentBox(const btVector3& from, const btVector3& to, const btVector3& half, btScalar& t,
                btVector3& normal) {
  btVector3 d = to - from;
  btScalar enter = -1, leave = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - from[i]) / d[i], t1 = (half[i] - from[i]) / d[i];
    btScalar s = -1;  // entering through the -half face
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
  if (axis < 0 || enter < 0 || enter > 1) return false;
  t = enter;
  normal = btVector3(0, 0, 0);
  normal[axis] = sign;
  return true;
}

struct Walker : btBroadphaseRayCallback {
  Walker(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& r)
      : from_(from), to_(to), result_(r) {
    fromT_.setIdentity();
    fromT_.setOrigin(from);
    toT_.setIdentity();
    toT_.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result_.m_closestHitFraction == 0) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result_.needsCollision(obj->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = obj->getCollisionShape();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const btTransform& tr = obj->getWorldTransform();
      btTransform inv = tr.inverse();
      btScalar t;
      btVector3 n;
      auto* box = static_cast<const btBoxShape*>(shape);
      if (segmentBox(inv * from_, inv * to_, box->getHalfExtentsWithMargin(), t, n) &&
          t < result_.m_closestHitFraction) {
        btCollisionWorld::LocalRayResult hit(obj, nullptr, tr.getBasis() * n, t);
        result_.addSingleResult(hit, true);
      }
    } else {
      btCollisionWorld::rayTestSingle(fromT_, toT_, obj, shape, obj->getWorldTransform(), result_);
    }
    return true;
  }

  btVector3 from_, to_;
  btTransform fromT_, toT_;
  btCollisionWorld::RayResultCallback& result_;
};

}  // namespace

void exactRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result) {
  Walker walker(from, to, result);
  const_cast<btCollisionWorld&>(world).getBroadphase()->rayTest(from, to, walker);
}

}  // namespace sd
