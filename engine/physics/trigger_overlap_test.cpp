// The quick box-against-mesh answer for triggers must never contradict Bullet's
// exact contact test: boxes of several sizes, turned every way, dropped around
// and through a bumpy surface (and some standing right on it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/trigger_overlap.h"

namespace sd {
namespace {

constexpr float kSlop = 1e-3f;
constexpr float kBand = 2e-3f;

struct ExactTouch : btCollisionWorld::ContactResultCallback {
  bool any = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (cp.getDistance() <= kSlop) any = true;
    return 0;
  }
};

float height(float x, float z) { return 0.3f * std::sin(0.7f * x) + 0.2f * std::cos(1.3f * z); }

TEST(BoxMeshOverlap, AgreesWithTheExactContactTestWheneverItIsSure) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);

  // A 20 x 20 m bumpy surface of 2 m squares, placed off the origin and turned.
  btTriangleMesh tris;
  auto vertex = [](int i, int j) {
    float x = -10.0f + 2.0f * i, z = -10.0f + 2.0f * j;
    return btVector3(x, height(x, z), z);
  };
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) {
      tris.addTriangle(vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1));
      tris.addTriangle(vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1));
    }
  btBvhTriangleMeshShape meshShape(&tris, true);
  btCollisionObject ground;
  ground.setCollisionShape(&meshShape);
  const btTransform groundPose(btQuaternion(btVector3(0, 1, 0), 0.4f), btVector3(3, -1, 2));
  ground.setWorldTransform(groundPose);
  world.addCollisionObject(&ground);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  int touching = 0, apart = 0, unsure = 0;
  for (int k = 0; k < 3000; ++k) {
    btVector3 half(0.1f + 1.2f * std::abs(u(rng)), 0.05f + 1.2f * std::abs(u(rng)),
                   0.1f + 1.2f * std::abs(u(rng)));
    btBoxShape box(half);
    box.setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
    bool upright = k % 3 == 0;
    btQuaternion turn = upright ? btQuaternion::getIdentity()
                                : btQuaternion(btVector3(u(rng), u(rng), u(rng)).normalized(), 3.2f * u(rng));
    float x = 8 * u(rng), z = 8 * u(rng);
    btVector3 local(x, height(x, z) + 1.5f * u(rng), z);
    if (upright && k % 2 == 0) local.setY(height(x, z) + half.y() + 0.01f * u(rng));  // standing on it
    btTransform pose = groundPose * btTransform(turn, local);

    btGhostObject ghost;
    ghost.setCollisionShape(&box);
    ghost.setWorldTransform(pose);
    ExactTouch exact;
    world.contactPairTest(&ghost, &ground, exact);
    switch (boxMeshOverlap(box, pose, meshShape, groundPose, kSlop, kBand)) {
      case QuickOverlap::Touching:
        ++touching;
        EXPECT_TRUE(exact.any) << "case " << k;
        break;
      case QuickOverlap::Apart:
        ++apart;
        EXPECT_FALSE(exact.any) << "case " << k;
        break;
      case QuickOverlap::Unsure: ++unsure; break;
    }
  }
  // Both sure answers are exercised, and most cases are decided without Bullet.
  EXPECT_GT(touching, 500);
  EXPECT_GT(apart, 500);
  EXPECT_LT(unsure, touching + apart);
  world.removeCollisionObject(&ground);
}

}  // namespace
}  // namespace sd
