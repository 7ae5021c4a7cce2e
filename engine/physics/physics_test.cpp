// Physics world: trigger contacts (both sides, de-duplicated, fast crossings,
// hooks that destroy things), ray casts, and transforms kept in step with bodies.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/gfx/mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene_manager.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

using testing::TestEngine;

// Records every trigger hook as "<object>:<phase>:<other collider's object>".
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  void note(const char* phase, Collider& other) {
    if (log) log->push_back(gameObject().name() + ":" + phase + ":" + other.gameObject().name());
  }
  void onTriggerEnter(Collider& o) override { note("enter", o); }
  void onTriggerStay(Collider& o) override { note("stay", o); }
  void onTriggerExit(Collider& o) override { note("exit", o); }
};

int count(const std::vector<std::string>& log, const std::string& entry) {
  return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

Collider& addBox(GameObject& o, glm::vec3 size, bool trigger = false) {
  auto& c = o.addComponent<Collider>();
  c.shape = ColliderShape::Box;
  c.size = size;
  c.isTrigger = trigger;
  return c;
}

GameObject& makeBox(World& w, const std::string& name, glm::vec3 pos, glm::vec3 size,
                    bool trigger = false, GameObject* parent = nullptr) {
  GameObject& o = w.create(name, parent);
  o.transform().setLocalPosition(pos);
  addBox(o, size, trigger);
  return o;
}

// A gravity-free dynamic body moving at `velocity` from `pos`.
RigidBody& makeMover(World& w, const std::string& name, glm::vec3 pos, glm::vec3 velocity,
                     ColliderShape shape = ColliderShape::Sphere, float radius = 0.25f) {
  GameObject& o = w.create(name);
  o.transform().setLocalPosition(pos);
  auto& c = o.addComponent<Collider>();
  c.shape = shape;
  c.radius = radius;
  c.size = glm::vec3(2 * radius);
  auto& rb = o.addComponent<RigidBody>();
  rb.useGravity = false;
  rb.angularDrag = 0;
  PhysicsWorld::get().refresh();
  rb.setVelocity(velocity);
  return rb;
}

Recorder& record(GameObject& o, std::vector<std::string>& log) {
  auto& r = o.addComponent<Recorder>();
  r.log = &log;
  return r;
}

TEST(PhysicsWorld, ServiceRegistersAsTheEnginesStepper) {
  TestEngine te;
  EXPECT_EQ(te->physics(), nullptr);
  makeBox(te->world(), "Ground", {0, 0, 0}, {10, 1, 10});
  EXPECT_EQ(te->physics(), te->findService<PhysicsWorld>());
}

TEST(Triggers, EnterStayExitOncePerColliderToBothSides) {
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  GameObject& gate = makeBox(w, "Gate", {0, 0, 5}, {4, 4, 1}, true);
  record(gate, log);
  // A body of two solid colliders: its own and a child's.
  RigidBody& car = makeMover(w, "Car", {0, 0, 0}, {0, 0, 6}, ColliderShape::Box, 0.5f);
  GameObject& roof = makeBox(w, "Roof", {0, 0.6f, 0}, {1, 0.2f, 1}, false, &car.gameObject());
  record(car.gameObject(), log);
  record(roof, log);
  te.run(2.5);

  // The car's object hears about the gate once, however many of its colliders
  // touch it; the roof's object hears as the owner of its own collider; the gate
  // hears about each of the car's colliders.
  for (const char* who : {"Car", "Roof"}) {
    std::string prefix = std::string(who) + ":";
    EXPECT_EQ(count(log, prefix + "enter:Gate"), 1) << who;
    EXPECT_EQ(count(log, prefix + "exit:Gate"), 1) << who;
    EXPECT_GT(count(log, prefix + "stay:Gate"), 3) << who;
  }
  for (const char* other : {"Car", "Roof"}) {
    EXPECT_EQ(count(log, std::string("Gate:enter:") + other), 1) << other;
    EXPECT_EQ(count(log, std::string("Gate:exit:") + other), 1) << other;
  }
  // Order for one receiver: enter, stays, exit.
  std::vector<std::string> carLog;
  for (auto& e : log)
    if (e.rfind("Car:", 0) == 0) carLog.push_back(e);
  ASSERT_GE(carLog.size(), 3u);
  EXPECT_EQ(carLog.front(), "Car:enter:Gate");
  EXPECT_EQ(carLog.back(), "Car:exit:Gate");
}

TEST(Triggers, HooksInheritedFromABaseClassAreHeard) {
  // Trigger events skip components with no trigger code; a type that takes its
  // hooks from a base class has code.
  struct Inherits : Recorder {};
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  GameObject& gate = makeBox(w, "Gate", {0, 0, 5}, {4, 4, 1}, true);
  gate.addComponent<Inherits>().log = &log;
  makeMover(w, "Ball", {0, 0, 0}, {0, 0, 6});
  te.run(2.5);
  EXPECT_EQ(count(log, "Gate:enter:Ball"), 1);
  EXPECT_GT(count(log, "Gate:stay:Ball"), 3);
  EXPECT_EQ(count(log, "Gate:exit:Ball"), 1);
}

TEST(Triggers, StaticSolidAndStaticTriggerNeverTouch) {
  // No rigid body on either side: nothing to report (and nothing is tested).
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  record(makeBox(w, "Zone", {0, 0, 0}, {4, 4, 4}, true), log);
  record(makeBox(w, "Wall", {0, 0, 0}, {1, 1, 1}), log);
  te.frames(10);
  EXPECT_TRUE(log.empty());
}

TEST(Triggers, AChangeOfShapeIsNoticedWhileNoObjectMoves) {
  // A trigger on a parked (kinematic) car touches the other side by 1 cm; then a
  // size or a collider's place within its body changes (no object's pose does),
  // leaving a gap of 1 cm that only the exact test sees, or a wide one.
  struct Case {
    const char* name;
    bool onBody;  // the other side is a kinematic body of two colliders
    std::function<void(Collider& sensor, Collider& other)> change;
  };
  const Case cases[] = {
      {"trigger shrunk", false, [](Collider& s, Collider&) { s.size.z = 0.96f; }},
      {"static box shrunk", false, [](Collider&, Collider& o) { o.size.z = 0.96f; }},
      {"collider moved within its body", true,
       [](Collider&, Collider& o) { o.gameObject().transform().setLocalPosition({2, 0, 0}); }},
      {"a body's only collider moved", false, [](Collider&, Collider&) {}},
  };
  for (const Case& k : cases) {
    TestEngine te;
    World& w = te->world();
    std::vector<std::string> log;
    GameObject& car = w.create("Car");
    car.addComponent<RigidBody>().isKinematic = true;
    makeBox(w, "Chassis", {0, 0, 0}, {1, 1, 1}, false, &car);
    GameObject& sensor = makeBox(w, "Sensor", {0, 0, 1.2f}, {1, 1, 1}, true, &car);
    record(sensor, log);
    Collider* other = nullptr;
    GameObject* lone = nullptr;
    if (k.onBody) {
      GameObject& cart = w.create("Cart");
      cart.transform().setLocalPosition({0, 0, 2.19f});
      cart.addComponent<RigidBody>().isKinematic = true;
      other = makeBox(w, "Part", {0, 0, 0}, {1, 1, 1}, false, &cart).getComponent<Collider>();
      makeBox(w, "Anchor", {0, 0, -3.2f}, {1, 1, 1}, false, &cart);  // keeps the cart's bounds over the sensor
    } else if (std::string(k.name).rfind("a body", 0) == 0) {
      lone = &w.create("Cart");
      lone->transform().setLocalPosition({0, 0, 2.19f});
      lone->addComponent<RigidBody>().isKinematic = true;
      other = makeBox(w, "Part", {0, 0, 0}, {1, 1, 1}, false, lone).getComponent<Collider>();
    } else {
      other = makeBox(w, "Wall", {0, 0, 2.19f}, {1, 1, 1}).getComponent<Collider>();
    }
    te.frames(5);
    const std::string name = other->gameObject().name();
    EXPECT_EQ(count(log, "Sensor:enter:" + name), 1) << k.name;
    if (lone)
      other->gameObject().transform().setLocalPosition({0, 0, 3});
    else
      k.change(*sensor.getComponent<Collider>(), *other);
    te.frames(5);
    EXPECT_EQ(count(log, "Sensor:exit:" + name), 1) << k.name;
  }
}

TEST(Triggers, KinematicBodyAndTriggerOnABodyCount) {
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  // A parked (kinematic) car with a trigger child, and a walker moved by its transform.
  GameObject& car = makeBox(w, "Car", {0, 0.5f, 0}, {2, 1, 4});
  car.addComponent<RigidBody>().isKinematic = true;
  GameObject& handle = makeBox(w, "Handle", {1.5f, 0, 0}, {1, 1, 1}, true, &car);
  record(handle, log);
  record(car, log);
  GameObject& walker = makeBox(w, "Walker", {6, 0.5f, 0}, {0.5f, 1, 0.5f});
  auto& wrb = walker.addComponent<RigidBody>();
  wrb.isKinematic = true;
  record(walker, log);
  for (int i = 0; i < 60; ++i) {
    walker.transform().setLocalPosition({6 - i * 0.1f, 0.5f, 0});
    te.frames(1);
    if (count(log, "Walker:enter:Handle")) break;
  }
  EXPECT_EQ(count(log, "Walker:enter:Handle"), 1);
  EXPECT_EQ(count(log, "Handle:enter:Walker"), 1);
  EXPECT_EQ(count(log, "Car:enter:Walker"), 1);  // the trigger's body hears it too
  // The car's own body never counts as touching its own trigger.
  EXPECT_EQ(count(log, "Handle:enter:Car"), 0);
}

struct CrossingCase {
  float speed;      // m/s
  float thickness;  // of the trigger
  ColliderShape shape;
  float radius;
  float startZ;  // chosen so that no step ends with the body inside a thin sheet
};

class FastCrossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(FastCrossing, ExactlyOneEnterAndOneExit) {
  const CrossingCase& p = GetParam();
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  record(makeBox(w, "Sheet", {0, 0, 10}, {4, 4, p.thickness}, true), log);
  RigidBody& ball = makeMover(w, "Ball", {0, 0, p.startZ}, {0, 0, p.speed}, p.shape, p.radius);
  record(ball.gameObject(), log);
  te.run(40.0 / p.speed + 0.2);
  ASSERT_GT(ball.transform().position().z, 12.0f);
  EXPECT_EQ(count(log, "Ball:enter:Sheet"), 1);
  EXPECT_EQ(count(log, "Ball:exit:Sheet"), 1);
  EXPECT_EQ(count(log, "Sheet:enter:Ball"), 1);
  EXPECT_EQ(count(log, "Sheet:exit:Ball"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, FastCrossing,
    ::testing::Values(CrossingCase{3, 0.05f, ColliderShape::Sphere, 0.25f, 0.5f},     // slow: seen resting inside
                      CrossingCase{120, 3.0f, ColliderShape::Capsule, 0.25f, 0.5f},   // thick: seen inside
                      CrossingCase{60, 0.05f, ColliderShape::Sphere, 0.25f, 0.5f},    // jumps over it
                      CrossingCase{300, 0.02f, ColliderShape::Sphere, 0.25f, 0.5f},
                      CrossingCase{300, 0.02f, ColliderShape::Box, 0.25f, 0.5f},
                      CrossingCase{30, 0.02f, ColliderShape::Box, 0.1f, 0.25f}));

// Destroys things from inside its enter hook.
struct Wrecker : Component {
  Ref<GameObject> victimObject;
  Ref<Component> victimComponent;
  bool disableSelf = false;
  int* enters = nullptr;  // kept by the test: the wrecker itself may be destroyed
  void onTriggerEnter(Collider&) override {
    if (enters) ++*enters;
    if (auto* o = victimObject.get()) world().destroy(*o);
    if (auto* c = victimComponent.get()) world().destroy(*c);
    if (disableSelf) gameObject().setActive(false);
  }
};

TEST(Triggers, HooksMayDestroyComponentsAndObjects) {
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  // Ball and Pad each destroy the other's object from their enter hook:
  // whichever side hears first wins, and the loser hears nothing. The ball's
  // hook also destroys its own next component, which must not be called.
  GameObject& pad = makeBox(w, "Pad", {0, 0, 3}, {4, 4, 1}, true);
  RigidBody& ball = makeMover(w, "Ball", {0, 0, 0}, {0, 0, 5});
  int ballEnters = 0, padEnters = 0;
  auto& ballWrecker = ball.gameObject().addComponent<Wrecker>();
  ballWrecker.enters = &ballEnters;
  Recorder& late = record(ball.gameObject(), log);
  ballWrecker.victimComponent = &late;
  ballWrecker.victimObject = &pad;
  auto& padWrecker = pad.addComponent<Wrecker>();
  padWrecker.victimObject = &ball.gameObject();
  padWrecker.enters = &padEnters;
  // Pad2 deactivates its own object from its hook; its later component stays silent.
  GameObject& pad2 = makeBox(w, "Pad2", {10, 0, 3}, {4, 4, 1}, true);
  pad2.addComponent<Wrecker>().disableSelf = true;
  record(pad2, log);
  RigidBody& ball2 = makeMover(w, "Ball2", {10, 0, 0}, {0, 0, 5});
  record(ball2.gameObject(), log);
  te.run(2);
  EXPECT_EQ(ballEnters + padEnters, 1);
  EXPECT_EQ(count(log, "Ball:enter:Pad"), 0);
  EXPECT_EQ(count(log, "Pad2:enter:Ball2"), 0);
  EXPECT_FALSE(pad2.activeSelf());
  EXPECT_EQ(count(log, "Ball2:enter:Pad2"), 1);
  EXPECT_EQ(count(log, "Ball2:exit:Pad2"), 0);  // it left the world: no exit
  EXPECT_GT(ball2.transform().position().z, 5.0f);
}

TEST(Triggers, DisabledColliderGetsNoContacts) {
  TestEngine te;
  World& w = te->world();
  std::vector<std::string> log;
  record(makeBox(w, "Zone", {0, 0, 0}, {4, 4, 4}, true), log);
  RigidBody& ball = makeMover(w, "Ball", {0, 0, 0}, {0, 0, 0});
  Collider& col = *ball.gameObject().getComponent<Collider>();
  record(ball.gameObject(), log);
  col.setEnabled(false);
  te.frames(10);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(col.inWorld());

  col.setEnabled(true);
  te.frames(3);
  EXPECT_EQ(count(log, "Ball:enter:Zone"), 1);
  EXPECT_EQ(count(log, "Zone:enter:Ball"), 1);
  // Leaving the world ends the touch without an exit, on both sides.
  log.clear();
  col.setEnabled(false);
  te.frames(5);
  EXPECT_TRUE(log.empty()) << log.front();
  // Deactivating the trigger's object likewise; reactivated, it starts afresh.
  col.setEnabled(true);
  te.frames(2);
  GameObject& zone = *w.findByName("Zone");
  zone.setActive(false);
  log.clear();
  te.frames(3);
  EXPECT_TRUE(log.empty());
  zone.setActive(true);
  te.frames(2);
  EXPECT_EQ(count(log, "Ball:enter:Zone"), 1);
}

TEST(Raycast, DistanceNormalAndWhatItSkips) {
  TestEngine te;
  World& w = te->world();
  makeBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
  makeBox(w, "Fog", {0, 2, 0}, {2, 2, 2}, true);  // a trigger on the way: skipped
  GameObject& slope = makeBox(w, "Slope", {10, 0, 0}, {2, 2, 2});
  slope.transform().setLocalEulerAngles({0, 0, 45});
  RigidBody& crate = makeMover(w, "Crate", {-5, 1, 0}, {0, 0, 0}, ColliderShape::Box, 0.5f);
  GameObject& lid = makeBox(w, "Lid", {0, 0.75f, 0}, {1, 0.5f, 1}, false, &crate.gameObject());

  struct Case {
    glm::vec3 origin, dir;
    float maxDistance;
    const char* hit;  // nullptr: no hit
    float distance;
    glm::vec3 normal;
    const RigidBody* ignore;
  };
  const Case cases[] = {
      {{0, 5, 0}, {0, -1, 0}, 10, "Ground", 5, {0, 1, 0}, nullptr},
      {{0, 5, 0}, {0, -3, 0}, 10, "Ground", 5, {0, 1, 0}, nullptr},  // direction not unit
      {{0, 5, 0}, {0, -1, 0}, 4.9f, nullptr, 0, {}, nullptr},        // too short
      {{0, 5, 0}, {0, 1, 0}, 10, nullptr, 0, {}, nullptr},           // away from everything
      {{-5, 5, 0}, {0, -1, 0}, 10, "Lid", 3, {0, 1, 0}, nullptr},    // the body's child collider
      {{-5, 5, 0}, {0, -1, 0}, 10, "Ground", 5, {0, 1, 0}, &crate},  // through the ignored body
      {{-5, 1, -5}, {0, 0, 1}, 10, "Crate", 4.5f, {0, 0, -1}, nullptr},
      {{10.3f, 5, 0}, {0, -1, 0}, 10, "Slope", 5 - (std::sqrt(2.0f) - 0.3f), {0.7071f, 0.7071f, 0}, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = PhysicsWorld::get().raycast(c.origin, c.dir, c.maxDistance, hit, c.ignore);
    SCOPED_TRACE(c.hit ? c.hit : "none");
    ASSERT_EQ(got, c.hit != nullptr);
    if (!got) continue;
    ASSERT_NE(hit.collider, nullptr);
    EXPECT_EQ(hit.collider->gameObject().name(), c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 0.02f);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 0.02f);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0, 0.03f);
    bool onBody = std::string(c.hit) == "Crate" || std::string(c.hit) == "Lid";
    EXPECT_EQ(hit.rigidBody, onBody ? &crate : nullptr);
  }
  (void)lid;
}

TEST(BodySync, DynamicBodyFallsAndWritesItsPoseBack) {
  TestEngine te;
  World& w = te->world();
  makeBox(w, "Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject& holder = w.create("Holder");
  holder.transform().setLocalPosition({3, 0, 0});
  holder.transform().setLocalEulerAngles({0, 90, 0});
  GameObject& crate = makeBox(w, "Crate", {0, 4, 0}, {1, 1, 1}, false, &holder);
  auto& rb = crate.addComponent<RigidBody>();
  te.run(3);
  // Resting on the ground: world y = 0.5, parent kept, local pose consistent.
  EXPECT_EQ(crate.parent(), &holder);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(crate.transform().position().x, 3.0f, 0.05f);
  EXPECT_NEAR(glm::length(rb.position() - crate.transform().position()), 0, 1e-3f);
  EXPECT_NEAR(glm::length(rb.velocity()), 0, 0.05f);

  // Game code moving it teleports it; it falls again from there.
  crate.transform().setPosition({3, 10, 5});
  te.frames(1);
  EXPECT_GT(crate.transform().position().y, 9.9f);
  EXPECT_NEAR(crate.transform().position().z, 5.0f, 0.01f);
  te.run(3);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.05f);
}

TEST(BodySync, KinematicBodiesFollowTheirTransformAndParent) {
  TestEngine te;
  World& w = te->world();
  PhysicsWorld& pw = PhysicsWorld::get();
  // A dynamic "car" and a kinematic "driver" seated on it.
  GameObject& ground = makeBox(w, "Ground", {0, -0.5f, 0}, {200, 1, 200});
  (void)ground;
  GameObject& car = makeBox(w, "Car", {0, 0.5f, 0}, {2, 1, 4});
  auto& carBody = car.addComponent<RigidBody>();
  carBody.mass = 1000;
  GameObject& seat = w.create("Seat", &car);
  seat.transform().setLocalPosition({0, 1.5f, 0});
  GameObject& driver = makeBox(w, "Driver", {20, 0.5f, 0}, {0.4f, 1, 0.4f});
  auto& driverBody = driver.addComponent<RigidBody>();
  driverBody.setKinematic(true);
  te.frames(2);

  // Kinematic: moved by its transform, and the physics world sees it there.
  driver.transform().setLocalPosition({30, 0.5f, 0});
  te.frames(1);
  RaycastHit hit;
  ASSERT_TRUE(pw.raycast({30, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.rigidBody, &driverBody);

  // Seated: parented to the seat keeping its local pose, then the car drives off.
  driver.transform().setParent(&seat.transform(), false);
  driver.transform().setLocalPosition({0, 0, 0});
  carBody.setVelocity({0, 0, 8});
  te.run(1);
  glm::vec3 seatPos = seat.transform().position();
  EXPECT_GT(seatPos.z, 5.0f);
  EXPECT_NEAR(glm::length(driverBody.position() - seatPos), 0, 0.2f);
  ASSERT_TRUE(pw.raycast(seatPos + glm::vec3(0, 5, 0), {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.rigidBody, &driverBody);
  // The kinematic driver did not push the car it rides on (its collider is
  // separate and off to the side of nothing): the car stays on the ground.
  EXPECT_NEAR(car.transform().position().y, 0.5f, 0.05f);

  // Made dynamic again, it starts at rest where its transform is.
  driver.transform().setParent(nullptr, true);
  driverBody.setKinematic(false);
  EXPECT_NEAR(glm::length(driverBody.velocity()), 0, 1e-4f);
}

TEST(BodySync, DeactivatedObjectsLeaveTheWorldAndComeBack) {
  TestEngine te;
  World& w = te->world();
  PhysicsWorld& pw = PhysicsWorld::get();
  GameObject& crate = makeBox(w, "Crate", {0, 0, 0}, {1, 1, 1});
  auto& rb = crate.addComponent<RigidBody>();
  rb.useGravity = false;
  te.frames(1);
  RaycastHit hit;
  EXPECT_TRUE(pw.raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  crate.setActive(false);
  EXPECT_FALSE(pw.raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(pw.bodyCount(), 0);
  EXPECT_EQ(pw.colliderCount(), 0);
  crate.transform().setLocalPosition({4, 0, 0});
  crate.setActive(true);
  EXPECT_FALSE(pw.raycast({0, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_TRUE(pw.raycast({4, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.rigidBody, &rb);

  // Without its rigid body the collider stays, as static geometry.
  rb.setEnabled(false);
  ASSERT_TRUE(pw.raycast({4, 5, 0}, {0, -1, 0}, 10, hit));
  EXPECT_EQ(hit.rigidBody, nullptr);
  EXPECT_EQ(hit.collider, crate.getComponent<Collider>());
}

TEST(BodySync, CollisionModesStopAFastBodyAtAThinWall) {
  struct Case {
    CollisionDetection mode;
    bool stops;
  };
  for (Case c : {Case{CollisionDetection::Discrete, false}, Case{CollisionDetection::Continuous, true},
                 Case{CollisionDetection::ContinuousSpeculative, true}}) {
    TestEngine te;
    World& w = te->world();
    makeBox(w, "Wall", {0, 0, 10}, {10, 10, 0.1f});
    RigidBody& ball = makeMover(w, "Ball", {0, 0, 0.5f}, {0, 0, 0}, ColliderShape::Sphere, 0.2f);
    ball.setCollisionDetectionMode(c.mode);
    PhysicsWorld::get().refresh();
    ball.setVelocity({0, 0, 200});
    te.run(0.5);
    EXPECT_EQ(ball.transform().position().z < 10, c.stops) << static_cast<int>(c.mode);
  }
}

TEST(Colliders, MeshFromTrianglesAndShapeChangesAtRunTime) {
  TestEngine te;
  World& w = te->world();
  PhysicsWorld& pw = PhysicsWorld::get();
  // A ramp of two triangles rising from z = 0 (y = 0) to z = 4 (y = 2).
  GameObject& ramp = w.create("Ramp");
  auto& mc = ramp.addComponent<Collider>();
  mc.setTriangles({{-2, 0, 0}, {2, 0, 0}, {2, 2, 4}, {-2, 2, 4}}, {0, 2, 1, 0, 3, 2});
  RaycastHit hit;
  ASSERT_TRUE(pw.raycast({0, 10, 2}, {0, -1, 0}, 20, hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 0.01f);
  EXPECT_EQ(hit.collider, &mc);

  // A box grown at run time is rebuilt at the next step.
  GameObject& post = makeBox(w, "Post", {10, 0, 0}, {1, 1, 1});
  te.frames(1);
  ASSERT_TRUE(pw.raycast({10, 10, 0}, {0, -1, 0}, 20, hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 0.01f);
  post.getComponent<Collider>()->size = {1, 4, 1};
  te.frames(1);
  ASSERT_TRUE(pw.raycast({10, 10, 0}, {0, -1, 0}, 20, hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 0.01f);
  // Turned into a trigger, rays pass through it.
  post.getComponent<Collider>()->isTrigger = true;
  te.frames(1);
  EXPECT_FALSE(pw.raycast({10, 10, 0}, {0, -1, 0}, 20, hit));

  // A mesh with no triangles is left out with one error, not a crash.
  GameObject& bad = w.create("Bad");
  auto& bc = bad.addComponent<Collider>();
  bc.shape = ColliderShape::Mesh;
  te.frames(3);
  EXPECT_FALSE(bc.inWorld());
  int errors = 0;
  for (auto& t : te.logTexts("error")) errors += t.find("Bad") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

}  // namespace
}  // namespace sd

namespace sd {
namespace {

TEST(Colliders, LargeStaticSlabsAreAsExactAsSmallOnes) {
  // A crate slid across a slab stops at the same place whatever the slab's
  // size, and rays find a long slab's top everywhere along it.
  auto slide = [](float slabSize, ColliderShape shape, glm::vec3 velocity) {
    TestEngine te;
    World& w = te->world();
    makeBox(w, "Slab", {0, -0.5f, 0}, {slabSize, 1, slabSize});
    GameObject& crate = w.create("Crate");
    crate.transform().setLocalPosition({0.3f, 0.5f, -6.0f});
    auto& c = crate.addComponent<Collider>();
    c.shape = shape;
    c.size = {2, 1, 4};
    c.radius = 0.5f;
    c.height = 1;
    c.direction = 2;
    auto& rb = crate.addComponent<RigidBody>();
    rb.freezeRotation = true;  // slides, never rolls
    te.frames(2);
    rb.setVelocity(velocity);  // across the seams of a big slab's triangles
    te.run(3);
    return crate.transform().position();
  };
  for (ColliderShape shape : {ColliderShape::Box, ColliderShape::Capsule})
    for (glm::vec3 v : {glm::vec3(3, 0, 6), glm::vec3(0, 0, 8)}) {
      glm::vec3 small = slide(15.9f, shape, v), large = slide(400, shape, v);
      SCOPED_TRACE(static_cast<int>(shape));
      EXPECT_GT(small.z, -3.0f);
      EXPECT_NEAR(large.z, small.z, 0.005f);
      EXPECT_NEAR(large.y, small.y, 0.005f);
      EXPECT_NEAR(large.x, small.x, 0.005f);
    }

  TestEngine te;
  makeBox(te->world(), "Road", {0, -0.5f, 1500}, {60, 1, 3000});
  int misses = 0;
  for (float z = 0; z < 3000; z += 0.7f) {
    RaycastHit hit;
    if (!PhysicsWorld::get().raycast({0.3f, 0.3f, z}, {0, -1, 0}, 0.6f, hit) || std::abs(hit.point.y) > 1e-3f)
      ++misses;
  }
  EXPECT_EQ(misses, 0);
}

TEST(Colliders, StaticCollidersFollowWhateverMovesThem) {
  struct Case {
    const char* name;
    std::function<void(GameObject& post, GameObject& stand, GameObject& cart)> move;
    glm::vec3 probe;        // where a ray from above must now find the post
    bool onCart;            // and whether it is part of the cart's body then
  };
  const Case cases[] = {
      {"moved itself", [](GameObject& p, GameObject&, GameObject&) { p.transform().setPosition({5, 0, 0}); },
       {5, 0, 0}, false},
      {"parent moved", [](GameObject&, GameObject& s, GameObject&) { s.transform().setLocalPosition({0, 0, 7}); },
       {2, 0, 7}, false},
      {"parent turned",
       [](GameObject&, GameObject& s, GameObject&) { s.transform().setLocalEulerAngles({0, 90, 0}); },
       {0, 0, -2}, false},
      {"re-parented onto a body",
       [](GameObject& p, GameObject&, GameObject& c) {
         p.transform().setParent(&c.transform(), false);
         p.transform().setLocalPosition({0, 1, 0});
       },
       {-10, 1, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestEngine te;
    World& w = te->world();
    GameObject& stand = w.create("Stand");
    GameObject& post = makeBox(w, "Post", {2, 0, 0}, {0.5f, 2, 0.5f}, false, &stand);
    GameObject& cart = makeBox(w, "Cart", {-10, 0, 0}, {1, 0.2f, 1});
    cart.addComponent<RigidBody>().useGravity = false;
    te.frames(2);
    k.move(post, stand, cart);
    te.frames(1);
    RaycastHit hit;
    ASSERT_TRUE(PhysicsWorld::get().raycast(k.probe + glm::vec3(0, 10, 0), {0, -1, 0}, 20, hit));
    EXPECT_EQ(hit.collider, post.getComponent<Collider>());
    EXPECT_EQ(hit.rigidBody != nullptr, k.onCart);
  }
}

// A hidden mesh collider (a track not raced) is built when it is first shown.
TEST(Colliders, SceneMeshOfAHiddenObjectCollidesOnceShown) {
  TestEngine te;
  te->scenes().loadFromText(R"({"name": "M", "objects": [{"name": "Ground", "active": false,
      "scale": [10, 1, 10],
      "components": [{"type": "Collider", "shape": 3, "mesh": "plane"}]}]})",
                            "M");
  te.frames(1);
  RaycastHit hit;
  EXPECT_FALSE(PhysicsWorld::get().raycast({1, 5, 1}, {0, -1, 0}, 10, hit));
  te->world().findByPath("Ground")->setActive(true);
  te.frames(1);
  ASSERT_TRUE(PhysicsWorld::get().raycast({1, 5, 1}, {0, -1, 0}, 10, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 0.01f);
}

// A model's arrays are let go once the GPU has them; a collider made of it, built
// before or after that, or built again when its object is scaled, still collides.
TEST(Colliders, AMeshLetGoAfterUploadStillCollides) {
  TestEngine te;
  World& w = te->world();
  auto road = Assets::get().find<Mesh>("race0_road");
  // A point of the road: the middle of its first triangle.
  const glm::vec3 at = (road->vertices[road->indices[0]].position + road->vertices[road->indices[1]].position +
                        road->vertices[road->indices[2]].position) /
                       3.0f;
  auto heightAt = [&](float scale = 1) {
    RaycastHit hit;
    const bool any = PhysicsWorld::get().raycast(at * scale + glm::vec3(0, 50, 0), {0, -1, 0}, 200, hit);
    return any ? hit.point.y : -1e9f;
  };
  GameObject& early = w.create("Early");
  auto& ec = early.addComponent<Collider>();
  ec.shape = ColliderShape::Mesh;
  ec.mesh = road;
  te.frames(1);
  const float y = heightAt();
  ASSERT_GT(y, -1e8f);

  ASSERT_TRUE(road->releaseData());  // the renderer has uploaded it
  te.frames(1);
  EXPECT_EQ(heightAt(), y);
  early.transform().setLocalScale({2, 2, 2});  // its shape is built again
  te.frames(1);
  EXPECT_NEAR(heightAt(2), 2 * y, 1e-3f);
  early.transform().setLocalScale({1, 1, 1});

  early.setActive(false);
  ASSERT_TRUE(road->releaseData());
  GameObject& late = w.create("Late");  // built only after the upload
  auto& lc = late.addComponent<Collider>();
  lc.shape = ColliderShape::Mesh;
  lc.mesh = road;
  te.frames(1);
  EXPECT_EQ(heightAt(), y);
  EXPECT_TRUE(te.logTexts("error").empty());
}

}  // namespace
}  // namespace sd
