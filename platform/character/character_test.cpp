// The on-foot character: movement under input, the orbit camera, the posed body
// and the ragdoll.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/assets.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/testing/testing.h"
#include "platform/character/character_body.h"
#include "platform/character/character_input.h"
#include "platform/character/character_movement.h"
#include "platform/character/nav_obstacle.h"
#include "platform/character/orbit_camera.h"
#include "platform/character/ragdoll.h"

namespace sd {
namespace {

constexpr float kDt = 1.0f / 60.0f;

GameObject& makeGround(World& w, float y = 0) {
  GameObject& g = w.create("Ground");
  g.transform().setPosition({0, y - 0.5f, 0});
  auto& c = g.addComponent<Collider>();
  c.size = {200, 1, 200};
  return g;
}

// The driver as the prefab builds it: capsule body, movement, input, animator,
// visible body and ragdoll.
GameObject& makeDriver(World& w, glm::vec3 at = {0, 0, 0}, GameObject* parent = nullptr) {
  GameObject& d = w.create("Driver", parent);
  d.setTag("TpsPlayer");
  d.transform().setPosition(at);
  auto& rb = d.addComponent<RigidBody>();
  rb.mass = 70;
  auto& c = d.addComponent<Collider>();
  c.shape = ColliderShape::Capsule;
  c.radius = 0.3f;
  c.height = 1.8f;
  c.center = {0, 0.9f, 0};
  c.friction = 0;
  d.addComponent<CharacterMovement>();
  d.addComponent<CharacterInput>();
  d.addComponent<NavObstacle>();
  d.addComponent<Animator>().setController(Assets::get().find<AnimatorController>("driver"));
  d.addComponent<CharacterBody>();
  d.addComponent<Ragdoll>();
  return d;
}

glm::vec3 flat(glm::vec3 v) {
  v.y = 0;
  return v;
}

// --- movement -----------------------------------------------------------------------

TEST(CharacterMovement, WalksTheWayTheStickPointsRelativeToTheCameraAndStaysOnTheGround) {
  struct Case {
    float cameraYaw, h, v;
    glm::vec3 dir;  // expected world direction
  } cases[] = {
      {0, 0, 1, {0, 0, 1}},     {0, 1, 0, {1, 0, 0}},  {180, 0, 1, {0, 0, -1}},
      {90, 0, 1, {1, 0, 0}},    {90, -1, 0, {0, 0, 1}}, {-90, 0, 1, {-1, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "yaw " << k.cameraYaw << " h " << k.h << " v " << k.v);
    sd::testing::TestEngine eng;
    World& w = eng->world();
    makeGround(w);
    GameObject& cam = w.create("Camera");
    cam.transform().setEulerAngles({10, k.cameraYaw, 0});
    GameObject& d = makeDriver(w);
    d.getComponent<CharacterInput>()->camera = &cam.transform();
    eng.run(0.3);  // settle on the ground
    glm::vec3 start = d.transform().position();
    eng->input().setVirtualAxis("Horizontal", k.h);
    eng->input().setVirtualAxis("Vertical", k.v);
    eng.run(2.0);
    glm::vec3 moved = d.transform().position() - start;
    auto* m = d.getComponent<CharacterMovement>();
    // Full stick: close to moveSpeed for most of the two seconds, the right way.
    EXPECT_GT(glm::dot(moved, k.dir), 0.85f * m->moveSpeed * 2.0f);
    EXPECT_LT(glm::length(flat(moved) - k.dir * glm::dot(moved, k.dir)), 0.2f);
    EXPECT_NEAR(d.transform().position().y, 0.0f, 0.05f);
    EXPECT_TRUE(m->grounded());
    // It turned to face its way, upright.
    EXPECT_GT(glm::dot(d.transform().forward(), k.dir), 0.99f);
    EXPECT_GT(d.transform().up().y, 0.999f);
    // The animator runs with it.
    EXPECT_EQ(d.getComponent<Animator>()->currentStateName(), "Run");
  }
}

TEST(CharacterMovement, StopsWhenInputIsReleasedOrSwitchedOff) {
  for (bool switchOff : {false, true}) {
    SCOPED_TRACE(switchOff ? "input disabled" : "stick released");
    sd::testing::TestEngine eng;
    makeGround(eng->world());
    GameObject& d = makeDriver(eng->world());
    eng.run(0.3);
    eng->input().setVirtualAxis("Vertical", 1);
    eng.run(1.0);
    if (switchOff)
      d.getComponent<CharacterInput>()->setEnabled(false);
    else
      eng->input().setVirtualAxis("Vertical", 0);
    eng.run(0.5);
    glm::vec3 here = d.transform().position();
    eng.run(0.5);
    EXPECT_LT(glm::length(d.transform().position() - here), 0.02f);
    EXPECT_LT(glm::length(d.getComponent<RigidBody>()->velocity()), 0.05f);
    EXPECT_EQ(d.getComponent<Animator>()->currentStateName(), "Idle");
  }
}

TEST(CharacterMovement, FallsOffALedgeAndLandsOnTheGroundBelow) {
  sd::testing::TestEngine eng;
  World& w = eng->world();
  GameObject& ledge = w.create("Ledge");
  ledge.transform().setPosition({0, 2.5f, 0});
  ledge.addComponent<Collider>().size = {4, 1, 4};  // top at y = 3, edge at z = 2
  makeGround(w);
  GameObject& d = makeDriver(w, {0, 3, 0});
  auto* m = d.getComponent<CharacterMovement>();
  eng.run(0.3);
  EXPECT_TRUE(m->grounded());
  eng->input().setVirtualAxis("Vertical", 1);
  bool wasAirborne = false;
  for (int i = 0; i < 180; ++i) {
    eng.frames(1);
    wasAirborne |= !m->grounded();
  }
  EXPECT_TRUE(wasAirborne);
  EXPECT_TRUE(m->grounded());
  EXPECT_NEAR(d.transform().position().y, 0.0f, 0.05f);
  EXPECT_GT(d.transform().position().z, 3.0f);
}

// --- camera -------------------------------------------------------------------------

TEST(OrbitCamera, SitsBehindAndAboveTheTargetAndOrbitsWithinItsPitchLimits) {
  sd::testing::TestEngine eng;
  World& w = eng->world();
  GameObject& target = w.create("Target");
  target.transform().setPosition({5, 0, 5});
  GameObject& camObj = w.create("Camera");
  auto& cam = camObj.addComponent<OrbitCamera>();
  cam.target = &target.transform();
  cam.distance = 4;
  cam.height = 1.5f;
  struct Case {
    float yaw, pitch;
    glm::vec3 offset;  // camera position minus the look-at point
  } cases[] = {
      {0, 0, {0, 0, -4}},
      {90, 0, {-4, 0, 0}},
      {0, 30, {0, 2, -4 * std::cos(glm::radians(30.0f))}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "yaw " << k.yaw << " pitch " << k.pitch);
    cam.yaw = k.yaw;
    cam.pitch = k.pitch;
    cam.snap();
    glm::vec3 focus = glm::vec3(5, 1.5f, 5);
    glm::vec3 p = camObj.transform().position();
    EXPECT_LT(glm::length(p - (focus + k.offset)), 1e-3f);
    EXPECT_GT(glm::dot(camObj.transform().forward(), glm::normalize(focus - p)), 0.9999f);
  }
  // A wall behind the character pulls the camera in front of it.
  GameObject& wall = w.create("Wall");
  wall.transform().setPosition({5, 1.5f, 2.5f});
  wall.addComponent<Collider>().size = {4, 4, 0.5f};  // front face at z = 2.75
  cam.yaw = 0;
  cam.pitch = 0;
  cam.snap();
  EXPECT_GT(camObj.transform().position().z, 2.75f);
  EXPECT_LT(camObj.transform().position().z, 3.2f);
  wall.setActive(false);

  // Dragging the pointer turns it; the pitch stops at its limits.
  cam.yaw = 0;
  cam.pitch = 10;
  eng->input().setPointerButton(true);
  eng->input().addPointerDelta({40, 10000});
  eng.frames(1);
  EXPECT_NEAR(cam.yaw, 40 * cam.dragSensitivity, 1e-3);
  EXPECT_EQ(cam.pitch, cam.maxPitch);
  cam.orbit(0, -1000);
  EXPECT_EQ(cam.pitch, cam.minPitch);
  // Following: the target moves away, the camera catches up.
  target.transform().setPosition({5, 0, 25});
  eng.run(1.0);
  EXPECT_NEAR(cam.focus().z, 25.0f, 0.01f);
}

// --- body -----------------------------------------------------------------------------

TEST(CharacterBody, FollowsTheAnimatorFromStandingToSeated) {
  sd::testing::TestEngine eng;
  World& w = eng->world();
  makeGround(w);
  GameObject& d = makeDriver(w);
  eng.frames(1);
  auto* body = d.getComponent<CharacterBody>();
  for (int i = 0; i < kBodyPartCount; ++i) {
    ASSERT_NE(body->part(i), nullptr) << bodyLayout()[i].name;
    EXPECT_EQ(body->part(i)->name(), bodyLayout()[i].name);
  }
  int pelvis = bodyPartIndex("Pelvis"), thigh = bodyPartIndex("ThighL"), shin = bodyPartIndex("ShinL");
  float standingPelvis = body->part(pelvis)->transform().position().y;
  EXPECT_NEAR(standingPelvis, bodyLayout()[pelvis].center.y, 0.05f);
  d.getComponent<Animator>()->play("Sit");
  eng.frames(1);
  EXPECT_LT(body->part(pelvis)->transform().position().y, standingPelvis - 0.3f);
  // Thighs forward and level, shins down, feet on the floor.
  EXPECT_GT(std::abs(body->part(thigh)->transform().up().z), 0.95f);
  EXPECT_GT(body->part(shin)->transform().up().y, 0.95f);
  glm::vec3 foot = bodyPivot(shin, body->part(shin)->transform().position(),
                             body->part(shin)->transform().rotation() *
                                 glm::angleAxis(glm::radians(180.0f), glm::vec3(1, 0, 0)));
  EXPECT_NEAR(foot.y, 0.0f, 0.1f);
}

// --- ragdoll --------------------------------------------------------------------------

float jointGap(Ragdoll& r) { return r.rig()->getComponent<RagdollRig>()->jointGap(); }

TEST(Ragdoll, PartsKeepTheMotionTheDriverHadAndFallUnderGravity) {
  enum class Source { Passed, Car, OwnBody };
  for (Source src : {Source::Passed, Source::Car, Source::OwnBody}) {
    SCOPED_TRACE(static_cast<int>(src));
    sd::testing::TestEngine eng;
    World& w = eng->world();
    const glm::vec3 v0(12, 3, 0);
    GameObject* parent = nullptr;
    RigidBody* carBody = nullptr;
    if (src == Source::Car) {
      GameObject& car = w.create("Car");
      car.transform().setPosition({0, 50, 0});
      carBody = &car.addComponent<RigidBody>();
      carBody->mass = 1200;
      carBody->useGravity = false;
      auto& box = car.addComponent<Collider>();
      box.size = {2, 1, 4};
      box.center = {0, 0.5f, 0};
      parent = &car;
    }
    GameObject& d = makeDriver(w, {0, 50, 0}, parent);
    auto* own = d.getComponent<RigidBody>();
    own->useGravity = false;
    if (src == Source::Car) {  // seated: the car carries it, the capsule is off
      own->setKinematic(true);
      d.getComponent<Collider>()->setEnabled(false);
      d.getComponent<Animator>()->play("Sit");
    }
    eng.frames(1);
    if (carBody) carBody->setVelocity(v0);
    if (src == Source::OwnBody) own->setVelocity(v0);
    eng.frames(1);

    // What the parts must carry on with: the body's motion at this moment (the
    // on-foot character has already braked a little in the air).
    glm::vec3 v = src == Source::Passed ? v0 : src == Source::Car ? carBody->velocity() : own->velocity();
    ASSERT_GT(glm::length(v), 10.0f);
    auto* rd = d.getComponent<Ragdoll>();
    if (src == Source::Passed)
      rd->activateWithVelocity(v0);
    else
      rd->activate();
    ASSERT_TRUE(rd->active());
    ASSERT_NE(rd->rig(), nullptr);
    EXPECT_EQ(rd->rig()->getComponent<RagdollRig>()->jointCount(), kBodyPartCount - 1);
    EXPECT_LT(jointGap(*rd), 1e-3f);
    EXPECT_FALSE(d.getComponent<Collider>()->enabled());
    EXPECT_FALSE(d.getComponent<CharacterMovement>()->enabled());
    EXPECT_TRUE(own->isKinematic);
    auto* body = d.getComponent<CharacterBody>();
    for (int i = 0; i < kBodyPartCount; ++i) {
      ASSERT_NE(rd->partBody(i), nullptr);
      // Limp from the pose it had (seated in the car).
      EXPECT_LT(glm::length(rd->partBody(i)->transform().position() -
                            body->part(i)->transform().position()), 1e-4f);
      EXPECT_EQ(rd->partBody(i)->gameObject().tag(), "TpsPlayer");
      EXPECT_LT(glm::length(rd->partBody(i)->velocity() - v), 0.01f) << bodyLayout()[i].name;
    }
    eng.frames(3);
    for (int i = 0; i < kBodyPartCount; ++i)
      EXPECT_LT(glm::length(rd->partBody(i)->velocity() - v - glm::vec3(0, -9.81f * 3 * kDt, 0)),
                0.5f)
          << bodyLayout()[i].name;

    // Half a second of free flight: thrown on, pulled down, still in one piece.
    glm::vec3 start = rd->partBody(0)->transform().position();
    eng.run(0.5);
    glm::vec3 moved = rd->partBody(0)->transform().position() - start;
    glm::vec3 vNow = v + glm::vec3(0, -9.81f * 3 * kDt, 0);
    EXPECT_NEAR(moved.x, vNow.x * 0.5f, 0.3f);
    EXPECT_NEAR(moved.y, vNow.y * 0.5f - 0.5f * 9.81f * 0.25f, 0.3f);
    EXPECT_LT(jointGap(*rd), 0.03f);
    // The visible body and the character's root go with it.
    EXPECT_LT(glm::length(body->part(1)->transform().position() -
                          rd->partBody(1)->transform().position()), 1e-4f);
    EXPECT_NEAR(d.transform().position().x, rd->partBody(0)->transform().position().x, 1e-3);
  }
}

// The crash path: a zone the car drives into turns the seated driver limp from
// inside the physics world's contact dispatch.
struct CrashZone : Component {
  Ref<Ragdoll> driver;
  void onTriggerEnter(Collider&) override {
    if (Ragdoll* r = driver.get()) r->activate();
  }
};

TEST(Ragdoll, ActivatedFromATriggerTheCarHitsTheBodyFliesOn) {
  sd::testing::TestEngine eng;
  World& w = eng->world();
  GameObject& car = w.create("Car");
  auto& carBody = car.addComponent<RigidBody>();
  carBody.mass = 1200;
  carBody.useGravity = false;
  car.addComponent<Collider>().size = {2, 1, 4};
  GameObject& d = makeDriver(w, {0, 0, 0}, &car);
  d.getComponent<RigidBody>()->setKinematic(true);
  d.getComponent<Collider>()->setEnabled(false);
  GameObject& zone = w.create("Zone");
  zone.transform().setPosition({10, 0, 0});
  auto& zc = zone.addComponent<Collider>();
  zc.isTrigger = true;
  zc.size = {1, 4, 10};
  zone.addComponent<CrashZone>().driver = d.getComponent<Ragdoll>();
  eng.frames(1);
  carBody.setVelocity({10, 0, 0});
  auto* rd = d.getComponent<Ragdoll>();
  for (int i = 0; i < 120 && !rd->active(); ++i) eng.frames(1);
  ASSERT_TRUE(rd->active());
  eng.frames(1);
  for (int i = 0; i < kBodyPartCount; ++i)
    EXPECT_NEAR(rd->partBody(i)->velocity().x, 10.0f, 0.5f) << bodyLayout()[i].name;
  eng.run(0.5);
  EXPECT_LT(jointGap(*rd), 0.03f);
}

TEST(Ragdoll, FallsLimpOntoTheGroundAndStaysJoined) {
  sd::testing::TestEngine eng;
  World& w = eng->world();
  makeGround(w);
  GameObject& d = makeDriver(w);
  eng.run(0.2);
  auto* rd = d.getComponent<Ragdoll>();
  rd->activateWithVelocity({2, 0, 0});  // a shove
  eng.run(4.0);
  // Collapsed: nothing stands at standing height, nothing sank into the ground.
  float highest = -1, lowest = 10;
  for (int i = 0; i < kBodyPartCount; ++i) {
    float y = rd->partBody(i)->transform().position().y;
    highest = std::max(highest, y);
    lowest = std::min(lowest, y - bodyLayout()[i].radius);
  }
  EXPECT_LT(highest, 0.6f);
  EXPECT_GT(lowest, -0.05f);
  EXPECT_LT(jointGap(*rd), 0.03f);
  for (int i = 0; i < kBodyPartCount; ++i)
    EXPECT_LT(glm::length(rd->partBody(i)->velocity()), 0.2f) << bodyLayout()[i].name;
  // Even when something re-enables the capsule, the limp body keeps it off.
  d.getComponent<Collider>()->setEnabled(true);
  d.getComponent<RigidBody>()->setKinematic(false);
  eng.frames(2);
  EXPECT_FALSE(d.getComponent<Collider>()->enabled());
  EXPECT_TRUE(d.getComponent<RigidBody>()->isKinematic);

  rd->deactivate();
  eng.frames(1);
  EXPECT_FALSE(rd->active());
  EXPECT_EQ(w.findByName("Driver Ragdoll"), nullptr);
}

// Knees only bend backwards and elbows only forwards, whichever way the body falls.
TEST(Ragdoll, KneesAndElbowsBendTheHumanWay) {
  struct Limb {
    const char* upper;
    const char* lower;
    float sign;  // +1: the far end may swing back (-Z), never far forward
  } limbs[] = {{"ThighL", "ShinL", 1}, {"ThighR", "ShinR", 1},
               {"UpperArmL", "ForearmL", -1}, {"UpperArmR", "ForearmR", -1}};
  for (glm::vec3 shove : {glm::vec3(0, 0, 2), glm::vec3(0, 0, -2), glm::vec3(2, 0, 0)}) {
    SCOPED_TRACE(::testing::Message() << "shove " << shove.x << "," << shove.z);
    sd::testing::TestEngine eng;
    makeGround(eng->world());
    GameObject& d = makeDriver(eng->world());
    eng.run(0.2);
    auto* rd = d.getComponent<Ragdoll>();
    rd->activateWithVelocity(shove);
    float worst[4] = {-1, -1, -1, -1};
    for (int f = 0; f < 240; ++f) {
      eng.frames(1);
      for (int k = 0; k < 4; ++k) {
        Transform& up = rd->partBody(bodyPartIndex(limbs[k].upper))->transform();
        Transform& lo = rd->partBody(bodyPartIndex(limbs[k].lower))->transform();
        // Where the lower part points, seen from the upper one: +Z is forward.
        glm::vec3 dir = glm::inverse(up.rotation()) * (lo.rotation() * glm::vec3(0, -1, 0));
        worst[k] = std::max(worst[k], limbs[k].sign * dir.z);
      }
    }
    for (int k = 0; k < 4; ++k) EXPECT_LT(worst[k], 0.35f) << limbs[k].lower;
  }
}

// The water and camera-release zones react to the limp body: each part's collider
// reaches the zone, and the character hears the touch once.
struct TouchRecorder : Component {
  std::vector<std::string> log;
  void onTriggerEnter(Collider& c) override { log.push_back("enter " + c.gameObject().tag()); }
  void onTriggerExit(Collider& c) override { log.push_back("exit " + c.gameObject().tag()); }
};

TEST(Ragdoll, TriggerZonesSeeThePartsAndTheCharacterHearsOneTouch) {
  sd::testing::TestEngine eng;
  World& w = eng->world();
  GameObject& zone = w.create("Water");
  zone.setTag("Zone");
  zone.transform().setPosition({0, 20, 0});
  auto& zc = zone.addComponent<Collider>();
  zc.isTrigger = true;
  zc.size = {10, 1, 10};
  auto& zoneLog = zone.addComponent<TouchRecorder>();
  GameObject& d = makeDriver(w, {0, 23, 0});
  d.getComponent<RigidBody>()->useGravity = false;
  auto& driverLog = d.addComponent<TouchRecorder>();
  eng.frames(1);
  d.getComponent<Ragdoll>()->activate();
  eng.run(2.0);  // falls through the 1 m thick zone
  std::vector<std::string> enters;
  for (auto& s : zoneLog.log)
    if (s.rfind("enter", 0) == 0) enters.push_back(s);
  EXPECT_EQ(enters.size(), static_cast<size_t>(kBodyPartCount));
  for (auto& s : enters) EXPECT_EQ(s, "enter TpsPlayer");
  EXPECT_EQ(driverLog.log, (std::vector<std::string>{"enter Zone", "exit Zone"}));
}

TEST(Ragdoll, TearsDownCleanlyWhenTheCharacterOrTheSceneGoes) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    sd::testing::TestEngine eng;
    World& w = eng->world();
    makeGround(w);
    GameObject& d = makeDriver(w);
    eng.frames(2);
    d.getComponent<Ragdoll>()->activate();
    eng.frames(2);
    GameObject* rig = w.findByName("Driver Ragdoll");
    ASSERT_NE(rig, nullptr);
    if (way == 0) w.destroy(d);                // the driver goes: its ragdoll with it
    if (way == 1) rig->setActive(false);       // the rig switched off and on again
    if (way == 2) w.destroy(*rig->child(4));   // one part destroyed on its own
    eng.frames(2);
    if (way == 1) {
      EXPECT_EQ(rig->getComponent<RagdollRig>()->jointCount(), 0);
      rig->setActive(true);
      eng.frames(2);
      EXPECT_EQ(rig->getComponent<RagdollRig>()->jointCount(), kBodyPartCount - 1);
    }
    if (way == 0) {
      EXPECT_EQ(w.findByName("Driver Ragdoll"), nullptr);
    }
    eng.run(1.0);
    w.clear(false);  // scene unload with whatever is left
  }
}

}  // namespace
}  // namespace sd
