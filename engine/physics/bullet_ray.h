// Ray tests against the Bullet world that stay exact on boxes of any size.
//
// Bullet's own ray test finds boxes by an iterative convex cast whose error grows
// with the box: rays from a wheel miss a 3 km road slab about half the time.
// This one walks the same broadphase and solves boxes exactly (other shapes go
// to Bullet's per-object test), reporting to an ordinary RayResultCallback.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace sd {

void exactRayTest(const btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result);

}  // namespace sd
