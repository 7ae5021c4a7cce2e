// Wheel-style rays answered from what is kept round them (the broadphase's
// objects listed for the step, a mesh's triangles) give exactly the hits of a
// full walk, also after the mesh moves or is rebuilt.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_ray.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

// A bumpy 40 m x 40 m ground of 1 m cells, heights shifted by `lift`.
void bumpyGround(Collider& c, float lift) {
  std::vector<glm::vec3> v;
  std::vector<uint32_t> idx;
  const int n = 40;
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      v.push_back({x - 20.0f, lift + 0.3f * std::sin(x * 1.7f) * std::cos(z * 1.3f), z - 20.0f});
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      uint32_t a = z * (n + 1) + x, b = a + 1, c2 = a + n + 1, d = c2 + 1;
      idx.insert(idx.end(), {a, c2, b, b, c2, d});
    }
  c.setTriangles(v, idx);
}

struct Hit {
  bool any;
  float fraction;
  btVector3 normal;
  const btCollisionObject* object;
  bool operator==(const Hit&) const = default;
};

Hit cast(const btCollisionWorld& w, const btVector3& from, const btVector3& to, NearbyGeometry* nearby) {
  btCollisionWorld::ClosestRayResultCallback cb(from, to);
  exactRayTest(w, from, to, cb, nearby);
  if (!cb.hasHit()) return {false, cb.m_closestHitFraction, btVector3(0, 0, 0), nullptr};  // the rest is unset
  return {true, cb.m_closestHitFraction, cb.m_hitNormalWorld, cb.m_collisionObject};
}

TEST(NearbyGeometry, GivesTheFullWalksHitsBitForBit) {
  testing::TestEngine te;
  GameObject& ground = te->world().create("Ground");
  auto& mesh = ground.addComponent<Collider>();
  bumpyGround(mesh, 0);
  // Kerbs across the way and a parked body the wheels run over.
  for (float z : {-6.0f, 4.0f, 11.0f}) {
    GameObject& kerb = te->world().create("Kerb");
    kerb.transform().setLocalPosition({0, 0.1f, z});
    auto& box = kerb.addComponent<Collider>();
    box.shape = ColliderShape::Box;
    box.size = {40, 0.4f, 0.8f};
  }
  GameObject& parked = te->world().create("Parked");
  parked.transform().setLocalPosition({0, 0.3f, 0});
  auto& shell = parked.addComponent<Collider>();
  shell.shape = ColliderShape::Box;
  shell.size = {30, 0.3f, 2};
  parked.addComponent<RigidBody>().isKinematic = true;
  te.frames(1);
  const btCollisionWorld& w = PhysicsWorld::get().native();
  NearbyGeometry nearby;
  int rays = 0, hits = 0;
  // Four wheels of a car driving a wavy line, 0.65 m rays down from 0.4 m up.
  auto drive = [&](float lift) {
    for (int step = 0; step < 600; ++step) {
      const float t = step * 0.05f;
      const btVector3 car(15 * std::sin(t * 0.3f), lift, -18 + t * 1.2f);
      for (btVector3 wheel : {btVector3(-0.8f, 0, 1.3f), btVector3(0.8f, 0, 1.3f), btVector3(-0.8f, 0, -1.3f),
                              btVector3(0.8f, 0, -1.3f)}) {
        const btVector3 from = car + wheel + btVector3(0, 0.4f, 0), to = from - btVector3(0, 0.65f, 0);
        const Hit plain = cast(w, from, to, nullptr), kept = cast(w, from, to, &nearby);
        ASSERT_EQ(plain, kept) << "ray " << rays;
        // The same with the step's objects listed round the car first.
        nearby.gatherObjects(w, car - btVector3(3, 3, 3), car + btVector3(3, 3, 3));
        const Hit listed = cast(w, from, to, &nearby);
        nearby.forgetObjects();
        ASSERT_EQ(plain, listed) << "ray " << rays;
        ++rays;
        hits += plain.any;
      }
    }
  };
  drive(0);
  EXPECT_GT(hits, rays / 2);
  EXPECT_LT(nearby.gathers(), rays / 20) << "the triangles are gathered again for nearly every ray";

  // Moved, and rebuilt with other heights: no ray is answered from the old triangles.
  ground.transform().setLocalPosition({0, 0.25f, 0});
  te.frames(1);
  drive(0.25f);
  bumpyGround(mesh, -0.2f);
  te.frames(1);
  drive(0.05f);
}

}  // namespace
}  // namespace sd
