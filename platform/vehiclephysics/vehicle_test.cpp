// Cars on the test course: top speed and braking per tuning, jumps landed on the
// wheels, where the controls come from, and the follow camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/testing/testing.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/mobile_controller_settings.h"
#include "platform/vehiclephysics/pedal_controller.h"
#include "platform/vehiclephysics/vehicle_course.h"

namespace sd {
namespace {

using testing::TestEngine;

// Drives its car with whatever `fn` decides, every physics step.
struct Driver : Component {
  // Must be set before the next physics step: onPhysicsStep calls it unchecked, and an empty
  // std::function throws.
  std::function<VehicleControls(VehicleController&)> fn;
  void onPhysicsStep() override {
    if (auto* car = getComponent<VehicleController>()) car->drive(fn(*car));
  }
};

// The closure runs on later steps, so whatever it captures by reference has to live as long as the
// engine is stepped. Tests flip such captured flags to change the driving midway.
Driver& driveWith(VehicleController& car, std::function<VehicleControls(VehicleController&)> fn) {
  auto& d = car.gameObject().addComponent<Driver>();
  d.fn = std::move(fn);
  return d;
}

// Holds `kmh` with a simple throttle law.
VehicleControls cruise(VehicleController& car, float kmh) {
  VehicleControls c;
  // Full throttle from 8 km/h below the target, fading to none at it: for 60 that is 1 at 52, 0.5
  // at 56 and 0 from 60 up. It never brakes, so a car above the target only coasts.
  c.throttle = std::clamp((kmh - car.currentSpeed()) / 8.0f, 0.0f, 1.0f);
  return c;
}

// Measures the angle between the car's own up and the world's, so heading has no effect and a car
// on its roof gives 180.
float tiltDegrees(const VehicleController& car) {
  glm::vec3 up = car.transform().rotation() * glm::vec3(0, 1, 0);
  // Rounding can push up.y just past 1, where acos gives NaN; hence the clamp.
  return glm::degrees(std::acos(std::clamp(up.y, -1.0f, 1.0f)));
}

const char* const kTunings[] = {"light", "heavy", "sport"};

class Tunings : public ::testing::TestWithParam<const char*> {};

TEST_P(Tunings, ReachesTopSpeedThenBrakesToAStop) {
  TestEngine te;
  World& w = te->world();
  buildCourse(w, {.length = 3000});
  const VehicleTuning& tuning = *VehicleTuning::find(GetParam());
  VehicleController& car = spawnCar(w, tuning, {0, 0.6f, 0});
  bool braking = false;
  driveWith(car, [&](VehicleController&) {
    VehicleControls c;
    if (braking)
      c.brake = 1;
    else
      c.throttle = 1;
    return c;
  });
  float top = 0;
  // Stops after 40 s at 60 frames a second, or near the slab's end. The peak is kept from each
  // frame so that an overshoot counts even if the speed settles later.
  for (int i = 0; i < 60 * 40 && car.transform().position().z < 2800; ++i) {
    te.frames(1);
    top = std::max(top, car.currentSpeed());
  }
  EXPECT_GT(top, tuning.maxSpeed * 0.9f);
  EXPECT_LT(top, tuning.maxSpeed * 1.1f);
  // The last reading must lie in the band as well, so the car holds its top speed rather than just
  // touching it.
  EXPECT_NEAR(car.currentSpeed(), tuning.maxSpeed, tuning.maxSpeed * 0.1f);
  EXPECT_LT(tiltDegrees(car), 3.0f);

  braking = true;
  float startZ = car.transform().position().z;
  te.run(10);
  EXPECT_LT(car.currentSpeed(), 1.0f);
  // Stopping distance of a car that brakes at about half a g or better.
  float v = tuning.maxSpeed / 3.6f;
  // From v*v / (2*a) with a = 4.9 m/s²: a 140 km/h car has v = 38.9 and must stop within about 154
  // m.
  EXPECT_LT(car.transform().position().z - startZ, v * v / (2 * 4.9f));
  EXPECT_GT(car.forwardSpeed(), -0.3f);  // the brake does not reverse it
}

class Jumps : public ::testing::TestWithParam<std::tuple<const char*, float>> {};

TEST_P(Jumps, LandsARampJumpOnItsWheels) {
  auto [name, kmh] = GetParam();
  TestEngine te;
  World& w = te->world();
  // The ramp keeps the default 8 m and 12 degrees, a rise of about 1.7 m (8 * tan 12).
  buildCourse(w, {.length = 800, .ramps = 1, .firstRamp = 150});
  VehicleController& car = spawnCar(w, *VehicleTuning::find(name), {0, 0.6f, 0});
  driveWith(car, [kmh](VehicleController& c) { return cruise(c, kmh); });
  float airborne = 0, maxHeight = 0, lowest = 10;
  bool landed = false;
  float afterLanding = 0;
  // Runs until 2 s after the landing; a car that never lands uses up the 40 s and fails at the
  // ASSERT below.
  for (int i = 0; i < 60 * 40 && afterLanding < 2.0f; ++i) {
    te.frames(1);
    glm::vec3 p = car.transform().position();
    // Leaves out the drop onto the springs at the start, which would otherwise count as time in
    // the air.
    if (p.z < 140) continue;
    maxHeight = std::max(maxHeight, p.y);
    if (car.wheelsOnGround() == 0) airborne += 1.0f / 60;
    // Air time adds up over the run and needs about 18 wheel-free frames, so a short hop is no
    // jump. Landing takes all four wheels, and once set it stays set.
    if (airborne > 0.3f && car.wheelsOnGround() == 4) landed = true;
    if (landed) {
      afterLanding += 1.0f / 60;
      lowest = std::min(lowest, p.y);
    }
  }
  EXPECT_GT(airborne, 0.3f) << "no jump";
  EXPECT_GT(maxHeight, 2.0f);
  ASSERT_TRUE(landed);
  EXPECT_LT(tiltDegrees(car), 5.0f);
  // Straight on, and without the body hitting the road on the way down.
  glm::vec3 fwd = car.transform().rotation() * glm::vec3(0, 0, 1);
  // The cosine of 5 degrees is about 0.996, so neither yaw nor pitch may turn the nose more than 5
  // degrees off +Z.
  EXPECT_GT(fwd.z, std::cos(glm::radians(5.0f)));
  EXPECT_GT(lowest, 0.3f);  // the shell's underside is 0.3 below the origin
  // Two seconds after the landing more than four fifths of the speed must be there: 48 of 60 km/h,
  // 80 of 100.
  EXPECT_GT(car.forwardSpeed() * 3.6f, kmh * 0.8f);
}

INSTANTIATE_TEST_SUITE_P(PresetsAndSpeeds, Jumps,
                         ::testing::Combine(::testing::ValuesIn(kTunings), ::testing::Values(60.0f, 100.0f)));

INSTANTIATE_TEST_SUITE_P(Presets, Tunings, ::testing::ValuesIn(kTunings));

TEST(Tunings, FeelDifferent) {
  // Seconds from rest to 80 km/h, and the top speeds.
  auto time80 = [](const char* name) {
    TestEngine te;
    buildCourse(te->world());
    VehicleController& car = spawnCar(te->world(), *VehicleTuning::find(name), {0, 0.6f, 0});
    driveWith(car, [](VehicleController&) { return VehicleControls{.throttle = 1}; });
    // The throttle is already open while the car settles, so this half second is left out of the
    // count for each car alike.
    te.run(0.5);
    int frames = 0;
    while (car.currentSpeed() < 80 && frames < 60 * 30) {
      te.frames(1);
      ++frames;
    }
    return frames / 60.0f;
  };
  float light = time80("light"), truck = time80("heavy"), sports = time80("sport");
  EXPECT_LT(sports, light);
  // Light may be up to a fifth slower than heavy: if heavy takes 10 s, light has to stay under 12.
  EXPECT_LT(light, truck * 1.2f);
  TestEngine te;
  EXPECT_LT(VehicleTuning::find("heavy")->maxSpeed, VehicleTuning::find("light")->maxSpeed);
  EXPECT_LT(VehicleTuning::find("light")->maxSpeed, VehicleTuning::find("sport")->maxSpeed);
  EXPECT_EQ(VehicleTuning::find("bus"), nullptr);
}

TEST(Tunings, ABadEntryIsReportedWithItsFieldAndTheOthersStayUsable) {
  testing::TempDir content;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // engine starts.
  std::ofstream(std::filesystem::path(content.path) / "vehicle_tunings.json") << R"({"tunings": {
    "kart": {"mass": 300, "maxSpeed": 90, "driveWheels": 0},
    "typo": {"mass": 900, "maxSped": 90},
    "wheels": {"driveWheels": 3},
    "text": {"grip": "high"}}})";
  TestEngine te(1, content.path);
  const VehicleTuning* kart = VehicleTuning::find("kart");
  ASSERT_NE(kart, nullptr);
  EXPECT_EQ(kart->mass, 300);
  EXPECT_EQ(kart->maxSpeed, 90);
  EXPECT_EQ(kart->driveWheels, 0);
  EXPECT_EQ(kart->grip, VehicleTuning{}.grip);  // left out: the default
  // One bad field drops the whole entry: 'typo' has a valid mass and is still not found.
  for (const char* bad : {"typo", "wheels", "text"}) EXPECT_EQ(VehicleTuning::find(bad), nullptr) << bad;
  const auto errors = te.logTexts("error");
  // An ASSERT, as the indexing below would run past the end of a shorter list. The errors come in
  // the file's order.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("vehicle_tunings.json: tuning 'typo', field 'maxSped': no such field"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("'wheels', field 'driveWheels'"), std::string::npos) << errors[1];
  EXPECT_NE(errors[2].find("'text', field 'grip': expected a number"), std::string::npos) << errors[2];

  testing::TempDir empty;
  TestEngine none(1, empty.path);
  EXPECT_EQ(VehicleTuning::find("light"), nullptr);
  EXPECT_EQ(none.logTexts("error").size(), 1u);
}

TEST(Controller, TopSpeedFollowsTheLimitTheGameSets) {
  TestEngine te;
  // 40 s of driving at up to 200 km/h (55.6 m/s) covers some 2,220 m, so the slab does not run
  // out.
  buildCourse(te->world(), {.length = 4000});
  VehicleController& car = spawnCar(te->world(), *VehicleTuning::find("light"), {0, 0.6f, 0});
  driveWith(car, [](VehicleController&) { return VehicleControls{.throttle = 1}; });
  te.run(20);
  EXPECT_NEAR(car.currentSpeed(), 140, 14);
  // A boost: a higher limit and more torque take it past its own top speed...
  car.maxSpeed = 200;
  // Doubling and later halving gives back the exact torque, so the last speed check is about the
  // limit alone.
  car.engineTorque *= 2;
  te.run(8);
  EXPECT_GT(car.currentSpeed(), 160);
  // ...and a lowered limit makes it shed the extra speed.
  car.maxSpeed = 100;
  car.engineTorque /= 2;
  // The driver still holds full throttle here, so it is the controller's limit that slows the car
  // down.
  te.run(12);
  EXPECT_NEAR(car.currentSpeed(), 100, 10);
  // A written speed value reads back until the next step measures anew.
  car.setCurrentSpeed(1000);
  EXPECT_EQ(car.currentSpeed(), 1000);
  // The written value did not change how the car moves, so one step brings the reading back to
  // about 100.
  te.frames(1);
  EXPECT_NEAR(car.currentSpeed(), 100, 10);
}

TEST(Controller, ControlSources) {
  // Setup runs once the car has settled, and the bounds are checked 2 s later. Negative forward
  // speeds are reverse, negative x is left of the start.
  struct Case {
    const char* name;
    std::function<void(VehicleController&, Engine&)> setup;
    float minForward, maxForward;  // m/s after 2 s
    float minSideways, maxSideways;  // x after 2 s
  };
  const Case cases[] = {
      {"keyboard up", [](VehicleController&, Engine& e) { e.input().setKey(Key::W, true); }, 4, 100, -0.5f, 0.5f},
      {"keyboard down reverses", [](VehicleController&, Engine& e) { e.input().setKey(Key::S, true); }, -100, -2,
       -0.5f, 0.5f},
      {"gas pedal",
       [](VehicleController& c, Engine&) {
         c.gasPedal->press();
       },
       4, 100, -0.5f, 0.5f},
      {"brake pedal reverses",
       [](VehicleController& c, Engine&) {
         // Unlike VehicleControls::brake, which held a stopped car in the braking test, this pedal
         // backs the car up from rest.
         c.brakePedal->press();
       },
       -100, -2, -0.5f, 0.5f},
      {"steer right by axis",
       [](VehicleController&, Engine& e) {
         // Steering alone does not move a standing car, so W gets it rolling first.
         e.input().setKey(Key::W, true);
         e.input().setVirtualAxis("Horizontal", 1);
       },
       2, 100, 1, 100},
      {"steer left by button",
       [](VehicleController& c, Engine& e) {
         e.input().setKey(Key::W, true);
         c.leftButton->press();
       },
       2, 100, -100, -1},
      {"space brakes the gas",
       [](VehicleController& c, Engine& e) {
         e.input().setKey(Key::Space, true);
         c.gasPedal->press();
       },
       -0.3f, 0.3f, -0.5f, 0.5f},
      {"external driver wins",
       [](VehicleController& c, Engine& e) {
         // W asks for forward and the driver for reverse; only a negative speed shows that drive()
         // replaced the keyboard.
         e.input().setKey(Key::W, true);
         auto& d = c.gameObject().addComponent<Driver>();
         d.fn = [](VehicleController&) { return VehicleControls{.throttle = -1}; };
       },
       -100, -2, -0.5f, 0.5f},
      {"disabled controller", [](VehicleController& c, Engine& e) {
         // W stays down in this case and the next, so a car that still read the keys would roll
         // out of the bounds.
         e.input().setKey(Key::W, true);
         c.setEnabled(false);
       },
       -0.3f, 0.3f, -0.5f, 0.5f},
      {"not player controlled",
       [](VehicleController& c, Engine& e) {
         e.input().setKey(Key::W, true);
         c.playerControlled = false;
       },
       -0.3f, 0.3f, -0.5f, 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestEngine te;
    World& w = te->world();
    buildCourse(w);
    VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
    GameObject& ui = w.create("UI");
    // All four references are filled before setup runs, since the cases press them without a null
    // check. Each gets its own pedal object, so pressing one leaves the others up.
    for (auto* ref : {&car.gasPedal, &car.brakePedal, &car.leftButton, &car.rightButton})
      *ref = &w.create("Pedal", &ui).addComponent<PedalController>();
    te.run(1);  // settle on the springs
    k.setup(car, *te.engine);
    te.run(2);
    EXPECT_GE(car.forwardSpeed(), k.minForward);
    EXPECT_LE(car.forwardSpeed(), k.maxForward);
    EXPECT_GE(car.transform().position().x, k.minSideways);
    EXPECT_LE(car.transform().position().x, k.maxSideways);
  }
}

TEST(Controller, ParkedKinematicCarDrivesOffWhenMadeDynamic) {
  TestEngine te;
  World& w = te->world();
  buildCourse(w);
  // Placed by hand at 0.5, just under the 0.55 or so it rides at, because a kinematic body does
  // not sink onto its springs.
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.5f, 0});
  RigidBody& rb = *car.body();
  rb.setKinematic(true);
  te->input().setKey(Key::W, true);
  te.run(1);
  EXPECT_EQ(car.transform().position(), glm::vec3(0, 0.5f, 0));
  EXPECT_EQ(car.wheelsOnGround(), 4);  // the wheels still find the ground
  rb.setKinematic(false);
  te.run(2);
  EXPECT_GT(car.forwardSpeed(), 4.0f);
  EXPECT_NEAR(car.transform().position().y, 0.55f, 0.1f);
}

TEST(Controller, SurvivesItsObjectGoingAwayAndItsBodyBeingRemoved) {
  TestEngine te;
  World& w = te->world();
  buildCourse(w);
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  driveWith(car, [](VehicleController&) { return VehicleControls{.throttle = 1}; });
  te.run(2);
  // Hidden and shown again somewhere else (a level restart): it drives on.
  car.gameObject().setActive(false);
  te.frames(3);
  car.transform().setPosition({10, 0.6f, 0});
  car.gameObject().setActive(true);
  te.run(2);
  EXPECT_EQ(car.wheelsOnGround(), 4);
  EXPECT_GT(car.forwardSpeed(), 4.0f);
  EXPECT_NEAR(car.transform().position().x, 10, 0.5f);
  // Without its rigid body there is nothing to drive, and nothing breaks.
  w.destroy(*car.body());
  // Only the body component is gone. The Driver keeps calling drive() on each step, so the
  // controller has to cope with a null body.
  te.run(1);
  EXPECT_EQ(car.body(), nullptr);
  EXPECT_EQ(car.currentSpeed(), 0);
  w.destroy(car.gameObject());
  te.frames(2);
}

// Two runs in one process: a car put into one engine's world while the other
// engine was the current one joins the other engine's physics. When that engine
// ends first, the car outlives the physics world it drives in; its own end must
// then leave the freed world alone (the sanitizer build sees any touch).
TEST(Controller, OutlivesThePhysicsWorldItJoined) {
  // Held by pointers so that each engine can be ended at a chosen moment, the physics before the
  // objects.
  auto home = std::make_unique<TestEngine>();   // holds the cars' objects
  auto other = std::make_unique<TestEngine>();  // current from here: its physics
  World& w = (*home)->world();
  buildCourse(w);
  VehicleController& first = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  VehicleController& second = spawnCar(w, *VehicleTuning::find("light"), {5, 0.6f, 0}, 0, "Car2");
  other->run(1);
  // Standing on the slab, in the other engine's physics.
  ASSERT_EQ(first.wheelsOnGround(), 4);
  ASSERT_EQ(second.wheelsOnGround(), 4);
  other.reset();
  home->frames(3);  // nothing steps them any more: they stand as they were
  EXPECT_EQ(first.wheelsOnGround(), 4);
  w.destroy(first.gameObject());  // one ends in a frame of its own engine
  home->frames(1);
  EXPECT_EQ(w.findByName("Car"), nullptr);
  home.reset();  // the other in the engine's teardown
}

TEST(Controller, WheelsIgnoreTriggersOnTheRoadWhichStillFire) {
  struct Count : Component {
    int enters = 0, exits = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
    void onTriggerExit(Collider&) override { ++exits; }
  };
  TestEngine te;
  World& w = te->world();
  buildCourse(w);
  auto trigger = [&](const char* name, glm::vec3 pos, glm::vec3 size) {
    GameObject& o = w.create(name);
    o.transform().setLocalPosition(pos);
    auto& c = o.addComponent<Collider>();
    c.size = size;
    c.isTrigger = true;
  };
  // The mat spans z 37 to 43 and is 0.1 high. The shell's underside rides about 0.25 above the
  // road, so only the wheels cross it.
  trigger("Mat", {0, 0.05f, 40}, {20, 0.1f, 6});  // flat on the road: under the wheels only
  trigger("Gate", {0, 1, 80}, {20, 2, 4});        // tall enough to meet the body
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  auto& counter = car.gameObject().addComponent<Count>();
  driveWith(car, [](VehicleController& c) { return cruise(c, 60); });
  float lowest = 10, highest = 0;
  int fewestWheels = 4;
  // 8 s at no more than about 60 km/h (16.7 m/s) is up to 133 m, enough to clear the gate's far
  // side at z = 82.
  for (int i = 0; i < 60 * 8; ++i) {
    te.frames(1);
    float z = car.transform().position().z;
    if (z > 30 && z < 50) {
      lowest = std::min(lowest, car.transform().position().y);
      highest = std::max(highest, car.transform().position().y);
      fewestWheels = std::min(fewestWheels, car.wheelsOnGround());
    }
  }
  // Proves that the car went through the window above. Had it stopped short of it, the starting
  // values (4 wheels, 0 - 10) would satisfy the next two checks with nothing measured.
  ASSERT_GT(car.transform().position().z, 90);
  EXPECT_EQ(fewestWheels, 4);
  EXPECT_LT(highest - lowest, 0.02f);  // no bump over the mat
  EXPECT_EQ(counter.enters, 1);        // the gate only
  EXPECT_EQ(counter.exits, 1);
}

TEST(Controller, LevelsItselfInTheAir) {
  TestEngine te;
  World& w = te->world();
  buildCourse(w);
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 7, 0});
  // Pitch 20 and roll 40 together tilt the car about 44 degrees (cos 20 * cos 40 = 0.72), so it
  // must take out some 29 of them before touching down.
  car.transform().setLocalEulerAngles({20, 0, 40});
  // -1 stands for no contact yet; only the first touch is recorded, before the springs can level
  // the car.
  float touchdownTilt = -1;
  for (int i = 0; i < 60 * 4; ++i) {
    te.frames(1);
    if (touchdownTilt < 0 && car.wheelsOnGround() > 0) touchdownTilt = tiltDegrees(car);
  }
  ASSERT_GE(touchdownTilt, 0);
  EXPECT_LT(touchdownTilt, 15.0f);
  EXPECT_LT(tiltDegrees(car), 3.0f);
  EXPECT_EQ(car.wheelsOnGround(), 4);
}

TEST(Controller, WheelVisualsFollowTheSimulatedWheels) {
  TestEngine te;
  World& w = te->world();
  buildCourse(w);
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  GameObject& fl = *car.gameObject().find("WheelFL");
  driveWith(car, [](VehicleController&) { return VehicleControls{.throttle = 0.5f, .steer = 1}; });
  te.run(1.5);
  // Resting on the ground: the wheel's centre is one radius above it.
  EXPECT_NEAR(fl.transform().position().y, car.wheelRadius, 0.03f);
  // Steered right and spinning: its axle (local X) has turned about the car's up.
  glm::vec3 axle = glm::inverse(car.transform().rotation()) * (fl.transform().rotation() * glm::vec3(1, 0, 0));
  // Spinning leaves the axle alone, so only steering shows in it. Turned right by an angle a it
  // points to (cos a, 0, -sin a); -0.1 asks for about 6 degrees.
  EXPECT_LT(axle.z, -0.1f);
}

TEST(Settings, ControlTypeAcceptsOnlyTheThreeSchemes) {
  TestEngine te;
  MobileControllerSettings::setControlType(MobileControllerSettings::SteeringWheel);
  EXPECT_EQ(MobileControllerSettings::controlType(), 2);
  MobileControllerSettings::setControlType(7);
  EXPECT_EQ(MobileControllerSettings::controlType(), 2);
  EXPECT_EQ(te.logTexts("error").size(), 1u);
  MobileControllerSettings::setControlType(MobileControllerSettings::Buttons);
  EXPECT_EQ(MobileControllerSettings::controlType(), 0);
}

TEST(FollowCamera, FieldOfViewFollowsSpeedWithinTheLimits) {
  TestEngine te;
  World& w = te->world();
  buildCourse(w, {.length = 3000});
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  GameObject& rig = w.create("Rig");
  auto& cam = rig.addComponent<Camera>();
  auto& follow = rig.addComponent<FollowCamera>();
  follow.setTarget(&car);
  bool go = false;
  driveWith(car, [&](VehicleController&) { return VehicleControls{.throttle = go ? 1.0f : 0.0f}; });
  te.run(1);
  EXPECT_NEAR(follow.currentFov(), follow.minFov, 0.5f);
  EXPECT_EQ(cam.fieldOfView, follow.currentFov());
  // Chase view: behind and above a car facing +Z.
  EXPECT_LT(rig.transform().position().z, car.transform().position().z - 4);
  EXPECT_GT(rig.transform().position().y, car.transform().position().y + 1);
  glm::vec3 look = rig.transform().rotation() * glm::vec3(0, 0, 1);
  EXPECT_GT(look.z, 0.9f);

  go = true;
  float lastFov = follow.currentFov();
  bool rising = true;
  for (int i = 0; i < 60 * 25; ++i) {
    te.frames(1);
    rising = rising && follow.currentFov() >= lastFov - 1e-4f;
    lastFov = follow.currentFov();
    ASSERT_GE(follow.currentFov(), follow.minFov);
    ASSERT_LE(follow.currentFov(), follow.maxFov);
  }
  EXPECT_TRUE(rising);
  EXPECT_NEAR(follow.currentFov(), follow.maxFov, 1.0f);
  // Wider limits (the nitro) apply at the next frame.
  follow.minFov = 80;
  follow.maxFov = 100;
  // One frame has to do: the view may not ease slowly into limits it lies outside of.
  te.frames(1);
  EXPECT_GE(follow.currentFov(), 80);
  EXPECT_LE(follow.currentFov(), 100);
  EXPECT_EQ(cam.fieldOfView, follow.currentFov());

  // The far mode sits further back; the hood mode rides on the car.
  follow.setMode(1);
  te.frames(1);
  float far = glm::length(rig.transform().position() - car.transform().position());
  follow.setMode(2);
  te.frames(1);
  float hood = glm::length(rig.transform().position() - car.transform().position());
  EXPECT_GT(far, 11);
  EXPECT_LT(hood, 2);
  follow.setMode(5);
  EXPECT_EQ(follow.mode, 2);

  // Detached with no target, it stays put while the car drives away.
  rig.transform().setParent(nullptr);
  // Clearing the target is not enough for a rig that hangs under the car, as a parent's motion
  // carries its children; so it was unparented first.
  follow.setTarget(nullptr);
  glm::vec3 here = rig.transform().position();
  te.run(1);
  EXPECT_EQ(rig.transform().position(), here);
}

TEST(Scenes, ACarBuiltFromSceneDataDrivesOverAMeshRamp) {
  TestEngine te;
  // The ground spans z -50 to 450 with its top at y = 0. The controller finds its pedal by path
  // and the camera its car by name, so renaming either object in the data breaks the link.
  te->scenes().loadFromText(R"({"name": "Drive", "objects": [
    {"name": "Ground", "position": [0, -0.5, 200],
     "components": [{"type": "Collider", "size": [40, 1, 500]}]},
    {"name": "Kicker", "position": [0, 0, 60], "scale": [12, 1.2, 10],
     "components": [{"type": "Collider", "shape": 3, "mesh": "wedge"}]},
    {"name": "UI", "children": [{"name": "Gas", "components": [{"type": "PedalController"}]}]},
    {"name": "Car", "tag": "Player", "position": [0, 0.6, 0],
     "components": [
       {"type": "Collider", "size": [1.8, 0.9, 4.2], "center": [0, 0.15, 0]},
       {"type": "RigidBody", "collisionDetectionMode": 1},
       {"type": "VehicleController", "mass": 1100, "maxSpeed": 80, "engineTorque": 2600,
        "driveWheels": 0, "gasPedal": "UI/Gas"}],
     "children": [
       {"name": "WheelFL", "position": [-0.8, -0.25, 1.3]},
       {"name": "WheelFR", "position": [0.8, -0.25, 1.3]},
       {"name": "WheelRL", "position": [-0.8, -0.25, -1.3]},
       {"name": "WheelRR", "position": [0.8, -0.25, -1.3]}]},
    {"name": "Cam", "components": [
       {"type": "Camera"},
       {"type": "FollowCamera", "target": "Car", "minFov": 55, "maxFov": 70}]}
  ]})",
                            "Drive");
  World& w = te->world();
  auto& car = *w.findByName("Car")->getComponent<VehicleController>();
  auto& follow = *w.findByName("Cam")->getComponent<FollowCamera>();
  // The RigidBody entry names no mass; the controller's value has to reach it.
  EXPECT_EQ(car.body()->mass, 1100);
  Registry::call(*w.findByPath("UI/Gas")->getComponent<PedalController>(), "press");
  bool flew = false;
  for (int i = 0; i < 60 * 12; ++i) {
    te.frames(1);
    float z = car.transform().position().z;
    if (z > 62 && z < 80 && car.wheelsOnGround() == 0) flew = true;
  }
  EXPECT_TRUE(flew);
  EXPECT_GT(car.transform().position().z, 150);
  EXPECT_NEAR(car.currentSpeed(), 80, 8);
  EXPECT_LT(tiltDegrees(car), 3.0f);
  EXPECT_GT(follow.currentFov(), 68);
  EXPECT_EQ(w.findByName("Cam")->getComponent<Camera>()->fieldOfView, follow.currentFov());

  Value truck("heavy");
  Registry::call(car, "applyTuning", &truck);
  EXPECT_EQ(car.maxSpeed, VehicleTuning::find("heavy")->maxSpeed);
  EXPECT_EQ(car.body()->mass, VehicleTuning::find("heavy")->mass);
  Value bus("bus");
  Registry::call(car, "applyTuning", &bus);
  EXPECT_EQ(car.maxSpeed, VehicleTuning::find("heavy")->maxSpeed);
  // Counts the whole test, so loading the scene and driving logged no error of their own.
  EXPECT_EQ(te.logTexts("error").size(), 1u);
}

}  // namespace
}  // namespace sd
