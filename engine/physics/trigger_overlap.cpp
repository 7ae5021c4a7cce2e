#include "engine/physics/trigger_overlap.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

namespace sd {

namespace {

// The largest gap between the box (half extents `h`, centred on the origin,
// axis-aligned) and the triangle along the thirteen separating axes. Positive:
// they are at least that far apart. Negative: they overlap, by at least its size
// along every axis.
btScalar separation(const btVector3& h, const btVector3 v[3]) {
  btScalar best = -BT_LARGE_FLOAT;
  auto axis = [&](const btVector3& a) {
    btScalar len = a.length();
    if (len < btScalar(1e-6)) return;
    btScalar r = h.x() * std::abs(a.x()) + h.y() * std::abs(a.y()) + h.z() * std::abs(a.z());
    btScalar p0 = v[0].dot(a), p1 = v[1].dot(a), p2 = v[2].dot(a);
    btScalar lo = std::min({p0, p1, p2}), hi = std::max({p0, p1, p2});
    best = std::max(best, std::max(lo - r, -r - hi) / len);
  };
  const btVector3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
  axis(btVector3(1, 0, 0));
  axis(btVector3(0, 1, 0));
  axis(btVector3(0, 0, 1));
  axis(e[0].cross(e[1]));
  for (const btVector3& edge : e) {
    axis(btVector3(0, -edge.z(), edge.y()));  // x cross edge
    axis(btVector3(edge.z(), 0, -edge.x()));  // y cross edge
    axis(btVector3(-edge.y(), edge.x(), 0));  // z cross edge
  }
  return best;
}

// Bullet rounds a box's edges and corners by its collision margin, so a triangle
// only surely touches it when it cuts into the box's core (the box less the
// margin on every side); it is surely apart when clear of the whole box.
struct Classifier : btTriangleCallback {
  btTransform meshToBox;
  btVector3 half, core;
  btScalar touchBelow = 0, apartAbove = 0;
  bool touching = false, unsure = false;

  void processTriangle(btVector3* tri, int, int) override {
    if (touching) return;
    const btVector3 v[3] = {meshToBox(tri[0]), meshToBox(tri[1]), meshToBox(tri[2])};
    if (separation(half, v) > apartAbove) return;
    if (separation(core, v) < touchBelow)
      touching = true;
    else
      unsure = true;
  }
};

}  // namespace

QuickOverlap boxMeshOverlap(const btBoxShape& box, const btTransform& boxPose,
                            const btBvhTriangleMeshShape& mesh, const btTransform& meshPose, float slop,
                            float band) {
  Classifier c;
  c.half = box.getHalfExtentsWithMargin();
  c.core = box.getHalfExtentsWithoutMargin();
  c.touchBelow = -band;
  c.apartAbove = slop + band + mesh.getMargin();
  const btTransform boxInMesh = meshPose.inverseTimes(boxPose);
  c.meshToBox = boxInMesh.inverse();
  // The box's bounds in the mesh's frame, grown by the distance that still
  // counts: a triangle outside them is further than that along some axis.
  const btMatrix3x3 basis = boxInMesh.getBasis().absolute();
  const btVector3 extent = btVector3(basis[0].dot(c.half), basis[1].dot(c.half), basis[2].dot(c.half)) +
                           btVector3(c.apartAbove, c.apartAbove, c.apartAbove);
  const btVector3& centre = boxInMesh.getOrigin();
  mesh.processAllTriangles(&c, centre - extent, centre + extent);
  if (c.touching) return QuickOverlap::Touching;
  return c.unsure ? QuickOverlap::Unsure : QuickOverlap::Apart;
}

}  // namespace sd
