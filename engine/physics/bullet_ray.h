// Ray tests against the Bullet world that stay exact on boxes of any size.
//
// Bullet's own ray test finds boxes by an iterative convex cast whose error grows
// with the box: rays from a wheel miss a 3 km road slab about half the time.
// This one walks the same broadphase and solves boxes exactly (other shapes go
// to Bullet's per-object test), reporting to an ordinary RayResultCallback.
#pragma once

#include <vector>

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace sd {

class NearbyGeometry;

// `nearby`, when given, answers for the static triangle meshes the ray meets.
void exactRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result, NearbyGeometry* nearby = nullptr);

// What lies round a caster that casts short rays in one small region step
// after step (a car's wheels), kept so each ray need not walk everything:
// - the broadphase's objects in a box holding all of this step's rays, listed
//   once (gatherObjects) in the order the broadphase's own walk meets them;
//   a ray inside the box goes down that list instead of walking the broadphase,
//   until forgetObjects (the broadphase changes between steps);
// - the triangles of a static mesh within `reach` of a ray, gathered once and
//   kept while later rays stay inside that box and the mesh keeps its shape; a
//   ray tests the kept triangles it can touch, in the order the mesh's own tree
//   gives them, with Bullet's own triangle test.
// Either way a ray meets the same things in the same order as a full walk, so
// its answer is the same to the bit.
class NearbyGeometry {
 public:
  explicit NearbyGeometry(float reach = 6.0f) : reach_(reach) {}
  void gatherObjects(const btCollisionWorld& world, const btVector3& lo, const btVector3& hi);
  void forgetObjects() { objectsKept_ = false; }
  // The kept objects when they cover the segment, else null.
  const std::vector<const btBroadphaseProxy*>* objectsFor(const btVector3& from, const btVector3& to) const;
  // Bullet's ray test of one triangle mesh object, from the kept triangles.
  void rayTest(const btCollisionObject& mesh, const btVector3& from, const btVector3& to,
               btCollisionWorld::RayResultCallback& result);
  // Times the triangles were gathered (for tests and benches).
  int gathers() const { return gathers_; }

 private:
  struct Triangle {
    btVector3 v[3];
    btVector3 lo, hi;  // its box, grown a little for the test's edge tolerance
    int part, index;
  };
  struct Mesh {
    const btCollisionObject* object = nullptr;
    const btCollisionShape* shape = nullptr;
    int serial = 0;
    btTransform pose;
    btVector3 lo, hi;  // the gathered box, in the mesh's frame
    std::vector<Triangle> triangles;
  };
  Mesh& meshFor(const btCollisionObject& object, const btVector3& lo, const btVector3& hi);

  float reach_;
  std::vector<Mesh> meshes_;
  int gathers_ = 0;
  bool objectsKept_ = false;
  btVector3 objectsLo_, objectsHi_;
  std::vector<const btBroadphaseProxy*> objects_;
};

}  // namespace sd
