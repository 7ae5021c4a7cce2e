// The two nitro controls: the drain loop and its timing, what the car gets and
// gets back (however many presses or pads came first), the keyboard, boost pads
// and refill pickups; the race control's zoom ramps and its refill by the car's
// pickup handler.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/gfx/camera.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/vehicle/car_components.h"
#include "game/vehicle/nitro_custom.h"
#include "game/vehicle/nitro_custom1.h"
#include "game/vehicle/nitro_parts.h"
#include "game/vehicle/nitro_pickups.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/pedal_controller.h"
#include "platform/vehiclephysics/vehicle_course.h"

namespace sd {
namespace {

using testing::TestEngine;

// Whole numbers that floats hold exactly, so the helpers below can compare with ==. Each own value
// differs from its boost counterpart, so a value that is not switched or not given back shows up.
constexpr float kOwnSpeed = 160, kOwnBrake = 5000, kOwnEngine = 2500;
constexpr float kBoostSpeed = 600, kBoostBrake = 6000, kBoostEngine = 5000;
// Length of one frame at 60 per second; a drain tick of 0.1 s is six of these. Checks are placed
// 1.5 frames before or after a tick, well clear of the neighbouring ticks.
constexpr double kFrame = 1.0 / 60;

// A car on a course followed by the camera, a HUD with gas pedal, nitro button
// and gauge, and the nitro control on an object of its own.
struct NitroScene {
  // Must stay the first member: `w` below is initialised from it, and members are destroyed in
  // reverse order, so the engine outlives everything that refers to it.
  TestEngine te;
  World& w = te->world();
  VehicleController* car;
  GameObject* flame;
  FollowCamera* cam;
  GameObject* gas;
  GameObject* button;
  Image* gauge;
  AudioSource* refillSound;
  NitroCustom* nitro;

  NitroScene() {
    buildCourse(w);
    car = &spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
    // Replaces the tuning's figures, so the tests do not depend on what "light" holds.
    car->maxSpeed = kOwnSpeed;
    car->brakeTorque = kOwnBrake;
    car->engineTorque = kOwnEngine;
    flame = &w.create("Flame", &car->gameObject(), false);
    car->gameObject().addComponent<NitroExhauseEnable>().exhaust = flame;
    GameObject& camObj = w.create("GameCamera");
    cam = &camObj.addComponent<FollowCamera>();
    cam->setTarget(car);
    GameObject& hud = w.create("HUD");
    gas = &w.create("Gas", &hud);
    gas->addComponent<PedalController>();
    gas->addComponent<HoldButton>();
    button = &w.create("NitroButton", &hud);
    GameObject& g = w.create("Gauge", button);
    gauge = &g.addComponent<Image>();
    gauge->fillMethod = FillMethod::Radial;
    refillSound = &hud.addComponent<AudioSource>();
    refillSound->clip = Assets::get().find<AudioClip>("nitro_burst");
    nitro = &w.create("NitroControl").addComponent<NitroCustom>();
    // The control is wired by hand here, and the frames are stepped only after the last field is
    // set, so its first frames see the complete scene.
    nitro->gas = gas;
    nitro->followCamera = cam;
    nitro->Maxspeed_atNitro = kBoostSpeed;
    nitro->BrakeTorque_atNitro = kBoostBrake;
    nitro->EngineTorque_atNitro = kBoostEngine;
    nitro->nitro_button = button;
    nitro->nitrobtnimage = gauge;
    nitro->resetnitro_sound = refillSound;
    te.frames(2);
  }

  double now() const { return te.engine->clock().time(); }
  // Steps whole frames until the clock reaches t, and does nothing if t has passed. With t0 on a
  // frame boundary, t0 + 6.2 s + 1.5 frames is 373.5 frames on and stops at 374; minus 1.5 frames
  // is 370.5 and stops at 371. The half frame keeps rounding in the sums from moving the stop by a
  // frame.
  void runUntil(double t) {
    while (now() < t) te.frames(1);
  }
  // The key only takes effect when the control reads it during a frame, so one is stepped here. A
  // start time for counting ticks is therefore read after this call.
  void pressShift(bool down) {
    te->input().setKey(Key::LeftShift, down);
    te.frames(1);
  }
  // Not the opposite of ownValues(): a car with only some of its three values switched fails both,
  // so tests assert the state they expect and do not negate the other.
  bool boosted() const {
    return car->maxSpeed == kBoostSpeed && car->brakeTorque == kBoostBrake &&
           car->engineTorque == kBoostEngine;
  }
  bool ownValues() const {
    return car->maxSpeed == kOwnSpeed && car->brakeTorque == kOwnBrake &&
           car->engineTorque == kOwnEngine;
  }
  // The pedal's flag and the button's hold are written separately, so both are required. gasFree()
  // likewise needs both cleared, and a half-released pedal satisfies neither.
  bool gasHeld() const {
    return gas->getComponent<PedalController>()->pressed &&
           gas->getComponent<HoldButton>()->pressed();
  }
  bool gasFree() const {
    return !gas->getComponent<PedalController>()->pressed &&
           !gas->getComponent<HoldButton>()->pressed();
  }
  // Number of "sound" lines in the event log so far. Tests compare it with an earlier count, so
  // sounds from before do not matter.
  int sounds() const { return static_cast<int>(te.engine->events().linesOfType("sound").size()); }

  // A pickup's trigger, away from the car (tests move it or call its handler).
  GameObject& pickup(const char* name, bool underRoot) {
    // With underRoot the trigger gets a parent named after it, such as "RefillRoot" for "Refill",
    // which is the object a refill pickup hides. Without it the trigger has no parent.
    GameObject* parent = underRoot ? &w.create(std::string(name) + "Root") : nullptr;
    GameObject& p = w.create(name, parent);
    p.transform().setPosition({40, 1, 0});
    p.addComponent<Collider>().isTrigger = true;
    return p;
  }
  Collider& carCollider() const { return *car->gameObject().getComponent<Collider>(); }
};

// The tank starts at 300 and loses 5 every 0.1 s, so tick 60 leaves 0. A tank of exactly 0 still
// counts as usable: tick 61 takes it to -5, and tick 62, at 6.2 s, finds it below zero and ends
// the boost.
TEST(NitroCustom, FullTankHeldDrainsIn61TicksAndThe62ndEndsTheBoostAt6_2Seconds) {
  NitroScene s;
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_EQ(NitroCustom::instance.get(), s.nitro);
  s.pressShift(true);
  const double t0 = s.now();
  EXPECT_TRUE(NitroCustom::isNitro);
  EXPECT_TRUE(s.boosted());
  EXPECT_TRUE(s.gasHeld());
  EXPECT_TRUE(s.flame->activeSelf());
  EXPECT_EQ(s.cam->minFov, 80);
  EXPECT_EQ(s.cam->maxFov, 100);

  struct Step {
    int tick;
    float tank;
  };
  for (Step st : {Step{1, 295}, Step{30, 150}, Step{60, 0}, Step{61, -5}}) {
    SCOPED_TRACE(st.tick);
    s.runUntil(t0 + st.tick * 0.1 + 1.5 * kFrame);
    EXPECT_FLOAT_EQ(s.nitro->Nitro_value, st.tank);
    // The gauge shows the tank as a share of 300 and never less than empty: 150 gives 0.5, while
    // -5 gives 0.
    EXPECT_FLOAT_EQ(s.gauge->fillAmount, std::max(st.tank, 0.0f) / 300);
    EXPECT_TRUE(NitroCustom::isNitro);
    EXPECT_TRUE(s.button->activeSelf());
  }
  // One frame before tick 62 everything is still on. Together with the checks just after it, this
  // pins the end to that tick.
  s.runUntil(t0 + 6.2 - 1.5 * kFrame);
  EXPECT_TRUE(NitroCustom::isNitro);
  EXPECT_TRUE(s.boosted());
  s.runUntil(t0 + 6.2 + 1.5 * kFrame);
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_FALSE(s.button->activeSelf());
  EXPECT_FALSE(s.gauge->gameObject().activeSelf());
  EXPECT_TRUE(s.ownValues());
  EXPECT_TRUE(s.gasFree());
  EXPECT_FALSE(s.flame->activeSelf());
  EXPECT_EQ(s.cam->minFov, 50);
  EXPECT_EQ(s.cam->maxFov, 60);
  // The ending tick takes nothing more, so the tank stays at -5 and does not reach -10.
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, -5);

  // Still holding Shift: nothing drains any more; letting go changes nothing.
  s.te.run(1);
  s.pressShift(false);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, -5);
  EXPECT_TRUE(s.ownValues());
}

// Ten ticks of 5 leave 250 of 300. The idle second after the release would expose a drain loop
// that was still alive, since it would take another 50.
TEST(NitroCustom, ReleaseKeepsTheTankAndTheNextPressDrainsOnFromThere) {
  NitroScene s;
  s.pressShift(true);
  double t0 = s.now();
  s.runUntil(t0 + 1.0 + 1.5 * kFrame);  // 10 ticks
  s.pressShift(false);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 250);
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_TRUE(s.ownValues());
  s.te.run(1);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 250);

  s.nitro->onButtonDown();  // the on-screen button
  t0 = s.now();
  s.runUntil(t0 + 0.5 + 1.5 * kFrame);
  // Five more ticks from 250 give 225. A press that refilled the tank would show 275 here.
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 225);
  s.nitro->onButtonUp();
  EXPECT_TRUE(s.ownValues());
}

// The control reaches the car through the follow camera's target, so with no target a press has
// nothing to boost and must not start the drain either: the tank is still 300 a second later.
TEST(NitroCustom, WithoutACarAPressDoesNothingAndAReleaseOnlyResetsPedalAndCamera) {
  NitroScene s;
  s.cam->setTarget(nullptr);
  s.nitro->onButtonDown();
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_TRUE(s.gasFree());
  s.te.run(1);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 300);

  // The camera finds the car while the button is still held: the release has no
  // saved values to put back and leaves the car's own alone.
  s.cam->setTarget(s.car);
  // The pedal and the camera limit are put out of place by hand, because the ignored press never
  // touched them. Otherwise the checks after the release would pass even if it reset nothing.
  s.gas->getComponent<PedalController>()->pressed = true;
  s.cam->minFov = 70;
  s.nitro->onButtonUp();
  EXPECT_TRUE(s.ownValues());
  EXPECT_TRUE(s.gasFree());
  EXPECT_EQ(s.cam->minFov, 50);
  EXPECT_FALSE(NitroCustom::isNitro);
}

// The release cannot ask the camera which car to restore, since the target is gone by then. The
// control has to remember the car it boosted.
TEST(NitroCustom, ABoostEndedAfterTheCameraLetGoStillGivesTheCarItsValuesBack) {
  NitroScene s;
  s.nitro->onButtonDown();
  s.cam->setTarget(nullptr);  // the finish: the camera stops following
  s.nitro->onButtonUp();
  EXPECT_TRUE(s.ownValues());
  EXPECT_FALSE(s.flame->activeSelf());
}

// Left alone, 120 would last 26 ticks, or 2.6 s. The pad's refill at 1.0 s gives a full tank,
// which takes 62 ticks to end, hence about 7.2 s.
TEST(NitroActivator, APadWithoutTheButtonBoostsRefillsAfterASecondAndEndsAbout7_2SecondsLater) {
  NitroScene s;
  auto& pad = s.pickup("Pad", false).addComponent<NitroActivator_Script>();
  s.nitro->Nitro_value = 120;
  s.te.frames(1);
  pad.onTriggerEnter(s.carCollider());
  const double t0 = s.now();
  EXPECT_TRUE(s.te.logged("player collided................................"));
  EXPECT_TRUE(NitroCustom::isNitro);
  EXPECT_TRUE(s.boosted());
  s.runUntil(t0 + 1.0 - 1.5 * kFrame);
  // Nine ticks have run by now, the last at 0.9 s, which leaves 75.
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 120 - 9 * 5);
  int soundsBefore = s.sounds();
  s.runUntil(t0 + 1.0 + 1.5 * kFrame);
  EXPECT_TRUE(s.te.logged("auto reset once...............................True"));
  EXPECT_EQ(s.sounds(), soundsBefore + 1);
  EXPECT_GE(s.nitro->Nitro_value, 295);  // refilled; the tick due with it may already have drained
  // The refill and tick 10 fall due together at 1.0 s, and the test accepts either order. If the
  // refill comes first, tick 10 is already the first of the 62 and the end is at 7.1 s; if the
  // tick comes first, the end is at 7.2 s. The two checks enclose both.
  s.runUntil(t0 + 7.1 - 1.5 * kFrame);
  EXPECT_TRUE(NitroCustom::isNitro);
  s.runUntil(t0 + 7.2 + 1.5 * kFrame);
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_TRUE(s.ownValues());
  EXPECT_FALSE(s.button->activeSelf());
}

// With the tank already below zero the press still boosts, but the first tick, at 0.1 s, ends it.
// The refill at 1.0 s finds no boost running and must only fill the tank and bring the button
// back, not start another.
TEST(NitroActivator, APadOnAnEmptyTankBoostsForOneTickThenTheRefillShowsTheButton) {
  NitroScene s;
  auto& pad = s.pickup("Pad", false).addComponent<NitroActivator_Script>();
  s.nitro->Nitro_value = -5;
  // The state an emptied tank leaves behind, set by hand so that the test need not drain one
  // first.
  s.button->setActive(false);
  s.gauge->gameObject().setActive(false);
  pad.onTriggerEnter(s.carCollider());
  const double t0 = s.now();
  EXPECT_TRUE(s.boosted());
  s.runUntil(t0 + 0.1 + 1.5 * kFrame);
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_TRUE(s.ownValues());
  EXPECT_FALSE(s.button->activeSelf());
  s.runUntil(t0 + 1.0 + 1.5 * kFrame);
  EXPECT_TRUE(s.button->activeSelf());
  EXPECT_TRUE(s.gauge->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 300);
  EXPECT_FLOAT_EQ(s.gauge->fillAmount, 1);
  EXPECT_FALSE(NitroCustom::isNitro);  // refilled, not boosting
  EXPECT_TRUE(s.ownValues());
}

// The tag is checked before anything else, so the rock leaves neither a boost nor a log line. It
// stands on the far side of the car from the pad, so that no real contact interferes with the
// direct calls.
TEST(NitroActivator, OnlyThePlayersCarTriggersAndWithoutANitroControlOnlyTheRefillIsLogged) {
  NitroScene s;
  auto& pad = s.pickup("Pad", false).addComponent<NitroActivator_Script>();
  GameObject& rock = s.w.create("Rock");
  rock.transform().setPosition({-40, 1, 0});
  Collider& rockCol = rock.addComponent<Collider>();
  pad.onTriggerEnter(rockCol);
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_FALSE(s.te.logged("player collided................................"));

  // After this the instance handle reads as empty, and both the press and the refill must cope
  // with that.
  s.w.destroy(s.nitro->gameObject());
  s.te.frames(1);
  EXPECT_FALSE(NitroCustom::instance);
  pad.onTriggerEnter(s.carCollider());
  // Longer than the pad's 1.0 s delay, so the scheduled refill has run by the time the log is
  // read.
  s.te.run(1.1);
  EXPECT_TRUE(s.te.logged("auto reset once...............................True"));
  EXPECT_TRUE(s.ownValues());
}

// The tank is full from the start, so the sound count is what proves that a refill took place.
TEST(NitroRefiller, AFullTankStillPlaysTheSoundAndThePickupsRootGoes) {
  NitroScene s;
  GameObject& p = s.pickup("Refill", true);
  auto& refill = p.addComponent<NitroRefiller>();
  int before = s.sounds();
  refill.onTriggerEnter(s.carCollider());
  EXPECT_EQ(s.sounds(), before + 1);
  // The parent is hidden, not just the trigger, because the pickup's visuals hang under the parent
  // too.
  EXPECT_FALSE(p.parent()->activeSelf());
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 300);

  // An empty tank: button and gauge come back; a pickup at the scene root hides itself.
  s.nitro->Nitro_value = -5;
  // Hidden by hand, as after a drained tank, so that their return can only come from the refill.
  s.button->setActive(false);
  s.gauge->gameObject().setActive(false);
  GameObject& bare = s.pickup("Loose", false);
  bare.addComponent<NitroRefiller>().onTriggerEnter(s.carCollider());
  EXPECT_TRUE(s.button->activeSelf());
  EXPECT_TRUE(s.gauge->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(s.gauge->fillAmount, 1);
  EXPECT_FALSE(bare.activeSelf());
}

// A pickup is used up only when it has refilled something. Both early returns, for the wrong tag
// and for a missing control, come before the line that hides the root.
TEST(NitroRefiller, OtherCollidersAndAMissingNitroControlLeaveThePickupInPlace) {
  NitroScene s;
  GameObject& p = s.pickup("Refill", true);
  auto& refill = p.addComponent<NitroRefiller>();
  GameObject& rock = s.w.create("Rock");
  rock.transform().setPosition({-40, 1, 0});
  refill.onTriggerEnter(rock.addComponent<Collider>());
  EXPECT_TRUE(p.parent()->activeSelf());
  // The same pickup is used again: the rock left it in place, so only the missing control can be
  // what keeps it there now.
  s.w.destroy(s.nitro->gameObject());
  s.te.frames(1);
  refill.onTriggerEnter(s.carCollider());
  EXPECT_TRUE(p.parent()->activeSelf());
}

// Unlike the tests above, which call the handlers directly, this one lets the physics raise the
// trigger events. It therefore also covers the colliders, the car's tag and the components'
// hookup.
TEST(NitroPickups, ACarDrivingThroughAPadAndARefillIsBoostedAndTakesThePickup) {
  NitroScene s;
  GameObject& pad = s.pickup("Pad", false);
  pad.transform().setPosition({0, 1, 20});
  // Wide enough to span the car's path along z. At the starting 20 units per second the car moves
  // a third of a unit per frame, so it cannot jump over a trigger 1 unit deep.
  pad.getComponent<Collider>()->size = {6, 3, 1};
  pad.addComponent<NitroActivator_Script>();
  GameObject& refill = s.pickup("Refill", true);
  refill.transform().setPosition({0, 1, 45});
  refill.getComponent<Collider>()->size = {6, 3, 1};
  refill.addComponent<NitroRefiller>();
  s.car->gameObject().getComponent<RigidBody>()->setVelocity({0, 0, 20});
  bool boostedOnce = false;
  // Stops once the car is past both triggers, at z 20 and 45, or after 240 frames, so a car that
  // gets stuck fails the checks below and does not hang the test.
  for (int i = 0; i < 60 * 4 && s.car->transform().position().z < 60; ++i) {
    s.te.frames(1);
    // Remembered across frames, so the check does not depend on the boost still being on when the
    // loop ends.
    boostedOnce = boostedOnce || NitroCustom::isNitro;
  }
  EXPECT_TRUE(boostedOnce);
  EXPECT_FALSE(refill.parent()->activeSelf());
}

// The HUD as a scene file wires it: the button's press and release reach the
// control through its bindings, and the gauge and pedal are found by path.
TEST(NitroCustom, TheHudWiredInASceneFileBoostsThroughTheButtonsBindings) {
  TestEngine te;
  // The objects refer to each other by path, and the control names its own object as the source of
  // its refill sound. The gas pedal has a HoldButton but no PedalController, so holding the
  // throttle has to work with the button alone.
  te->scenes().loadFromText(R"({"name": "Hud", "objects": [
      {"name": "GameCamera", "components": [{"type": "FollowCamera", "minFov": 55, "maxFov": 70}]},
      {"name": "NitroControl", "components": [
        {"type": "AudioSource", "clip": "nitro_burst"},
        {"type": "NitroCustom", "gas": "Canvas/Controls/Gas", "followCamera": "GameCamera",
         "Maxspeed_atNitro": 240, "BrakeTorque_atNitro": 5000, "EngineTorque_atNitro": 7000, "nitrouse": 5,
         "nitro_button": "Canvas/Controls/Nitro", "nitrobtnimage": "Canvas/Controls/Nitro/Gauge",
         "resetnitro_sound": "NitroControl"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Controls", "components": [{"type": "RectTransform"}], "children": [
          {"name": "Gas", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "HoldButton"}]},
          {"name": "Nitro", "components": [{"type": "RectTransform"}, {"type": "Image", "shape": "circle"},
            {"type": "HoldButton",
             "onDown": [{"target": "NitroControl", "component": "NitroCustom", "method": "onButtonDown"}],
             "onUp": [{"target": "NitroControl", "component": "NitroCustom", "method": "onButtonUp"}]}],
           "children": [{"name": "Gauge", "components": [{"type": "RectTransform"},
             {"type": "Image", "shape": "circle", "fillMethod": "radial", "fillOrigin": 2, "raycastTarget": false}]}]}]}]}]})",
                            "Hud");
  te.frames(2);
  World& w = te->world();
  buildCourse(w);
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  const float ownTorque = car.engineTorque;
  // The car is spawned after the scene has loaded, so the file cannot name it as the camera's
  // target. Without this line the press would find no car.
  w.findByPath("GameCamera")->getComponent<FollowCamera>()->setTarget(&car);
  GameObject* button = w.findByPath("Canvas/Controls/Nitro");
  ASSERT_NE(button, nullptr);
  te.frames(1);

  // Holding the button from code fires its onDown binding. The checks follow without a frame in
  // between, so the boost has to start within the call itself.
  button->getComponent<HoldButton>()->hold(true);
  EXPECT_TRUE(NitroCustom::isNitro);
  EXPECT_EQ(car.engineTorque, 7000);
  EXPECT_EQ(car.maxSpeed, 240);
  EXPECT_TRUE(w.findByPath("Canvas/Controls/Gas")->getComponent<HoldButton>()->pressed());
  // 0.55 s lies between tick 5 and tick 6, so five ticks of 5 have run and 275 is left.
  te.run(0.55);
  EXPECT_FLOAT_EQ(w.findByPath("Canvas/Controls/Nitro/Gauge")->getComponent<Image>()->fillAmount,
                  275.0f / 300);
  button->getComponent<HoldButton>()->hold(false);
  EXPECT_FALSE(NitroCustom::isNitro);
  EXPECT_EQ(car.engineTorque, ownTorque);
}

// The race scene's pieces: the player's car followed by the rig's follow camera,
// whose lens child is the rig camera; a HUD with pedal, nitro button and gauge;
// the race nitro on an object of its own.
struct RaceNitroScene {
  TestEngine te;
  World& w = te->world();
  VehicleController* car;
  GameObject* flame;
  FollowCamera* follow;
  Camera* lens;
  GameObject* gas;
  GameObject* button;
  Image* gauge;
  NitroCustom1* nitro;

  RaceNitroScene() {
    buildCourse(w);
    car = &spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
    car->maxSpeed = kOwnSpeed;
    car->brakeTorque = kOwnBrake;
    car->engineTorque = kOwnEngine;
    flame = &w.create("Flame", &car->gameObject(), false);
    car->gameObject().addComponent<NitroExhauseEnable>().exhaust = flame;
    GameObject& rig = w.create("CameraRig");
    follow = &rig.addComponent<FollowCamera>();
    // The same limits that the tests expect once a boost has ended.
    follow->minFov = 55;
    follow->maxFov = 60;
    follow->setTarget(car);
    lens = &w.create("Lens", &rig).addComponent<Camera>();
    GameObject& hud = w.create("HUD");
    gas = &w.create("Gas", &hud);
    // No HoldButton here, so in this scene the pedal is judged by its `pressed` flag alone.
    gas->addComponent<PedalController>();
    button = &w.create("NitroButton", &hud);
    gauge = &w.create("Gauge", button).addComponent<Image>();
    nitro = &w.create("RaceNitro").addComponent<NitroCustom1>();
    nitro->gas = gas;
    // Takes the rig object, not a camera: the follow camera sits on the rig itself and the lens on
    // a child of it.
    nitro->myPlayerCamera = &rig;
    nitro->nitro_button = button;
    nitro->nitrobtnimage = gauge;
    te.frames(2);
  }

  double now() const { return te.engine->clock().time(); }
  void runUntil(double t) {
    while (now() < t) te.frames(1);
  }
  // The race boost raises engine and brake torque to 25000 but leaves the top speed alone, so that
  // one is compared with the car's own value.
  bool boosted() const {
    return car->engineTorque == 25000 && car->brakeTorque == 25000 && car->maxSpeed == kOwnSpeed;
  }
  // After a boost the car keeps its own engine torque and top speed; its brake
  // torque is the race's fixed 25000.
  bool ownValuesAfterBoost() const {
    return car->engineTorque == kOwnEngine && car->brakeTorque == 25000 && car->maxSpeed == kOwnSpeed;
  }
};

TEST(NitroCustom1, FullTankHeldDrainsIn61TicksAndThe62ndHidesTheButtonAndReleasesAt6_2Seconds) {
  RaceNitroScene s;
  EXPECT_EQ(NitroCustom1::instance.get(), s.nitro);
  EXPECT_FALSE(NitroCustom1::isNitro);
  // The car is set rolling and given a few frames to measure its speed, so the speed saved by the
  // press can be told from a field that was never written.
  s.car->gameObject().getComponent<RigidBody>()->setVelocity({0, 0, 10});
  s.te.frames(3);
  const float speedBefore = s.car->currentSpeed();
  s.nitro->onButtonDown();
  const double t0 = s.now();
  EXPECT_TRUE(s.te.logged("nitrodown"));
  EXPECT_TRUE(NitroCustom1::isNitro);
  EXPECT_TRUE(s.boosted());
  EXPECT_FLOAT_EQ(s.car->currentSpeed(), 1000);  // read back until the next step measures
  EXPECT_FLOAT_EQ(s.nitro->lastPlayerspeed, speedBefore);
  EXPECT_FLOAT_EQ(s.nitro->lastPlayerEngineTorque, kOwnEngine);
  EXPECT_TRUE(s.gas->getComponent<PedalController>()->pressed);
  EXPECT_TRUE(s.flame->activeSelf());
  EXPECT_EQ(s.follow->minFov, 80);
  EXPECT_EQ(s.follow->maxFov, 90);

  struct Step {
    int tick;
    float tank;
  };
  // The race tank follows the same count as the single-player one: 60 ticks to reach 0, one more
  // to -5, and the end at tick 62.
  for (Step st : {Step{1, 295}, Step{30, 150}, Step{60, 0}, Step{61, -5}}) {
    SCOPED_TRACE(st.tick);
    s.runUntil(t0 + st.tick * 0.1 + 1.5 * kFrame);
    EXPECT_FLOAT_EQ(s.nitro->Nitro_value, st.tank);
    EXPECT_FLOAT_EQ(s.gauge->fillAmount, std::max(st.tank, 0.0f) / 300);
    EXPECT_TRUE(NitroCustom1::isNitro);
  }
  s.runUntil(t0 + 6.2 - 1.5 * kFrame);
  EXPECT_TRUE(s.boosted());
  // The line must be missing just before tick 62 and present just after it, which shows that the
  // boost ended there and not earlier.
  EXPECT_FALSE(s.te.logged("nitrodownup"));
  s.runUntil(t0 + 6.2 + 1.5 * kFrame);
  EXPECT_TRUE(s.te.logged("nitrodownup"));
  EXPECT_FALSE(NitroCustom1::isNitro);
  EXPECT_FALSE(s.button->activeSelf());
  EXPECT_TRUE(s.gauge->gameObject().activeSelf());  // only the button hides
  EXPECT_TRUE(s.ownValuesAfterBoost());
  EXPECT_FALSE(s.gas->getComponent<PedalController>()->pressed);
  EXPECT_FALSE(s.flame->activeSelf());
  EXPECT_EQ(s.follow->minFov, 55);
  EXPECT_EQ(s.follow->maxFov, 60);
  // Five more ticks would fit into this half second and take the tank to -30 if the drain loop
  // were still running.
  s.te.run(0.5);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, -5);
}

// A release with nothing saved must not write to the car. The brake torque shows it: it is still
// the car's own 5000, where a release after a real boost leaves 25000.
TEST(NitroCustom1, AReleaseBeforeAnyPressLeavesTheCarAloneAndAReleaseKeepsTheTank) {
  RaceNitroScene s;
  s.nitro->onButtonUp();
  EXPECT_EQ(s.car->engineTorque, kOwnEngine);
  EXPECT_EQ(s.car->brakeTorque, kOwnBrake);
  EXPECT_FALSE(NitroCustom1::isNitro);
  EXPECT_EQ(s.follow->maxFov, 60);

  s.nitro->onButtonDown();
  double t0 = s.now();
  s.runUntil(t0 + 1.0 + 1.5 * kFrame);
  s.nitro->onButtonUp();
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 250);
  EXPECT_TRUE(s.ownValuesAfterBoost());
  s.te.run(1);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 250);
  s.nitro->onButtonDown();
  t0 = s.now();
  s.runUntil(t0 + 0.5 + 1.5 * kFrame);
  // 250 less five ticks of 5: the second press goes on from what the first one left.
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 225);
}

// The rig camera's field of view frame by frame: the zoom-out ramp climbs in
// steps of 5 to the boost's top of 90, the zoom-in ramp takes it down to the
// follow camera's boost minimum and stops; after a release it stops at 55.
TEST(NitroCustom1, TheKeyboardsNitroKeyBoostsTheRaceCarLikeTheButton) {
  RaceNitroScene s;
  // The key is read once per frame, so the press and the release each need a frame before their
  // effect can be checked.
  s.te->input().setKey(Key::LeftShift, true);
  s.te.frames(1);
  EXPECT_TRUE(NitroCustom1::isNitro);
  EXPECT_TRUE(s.boosted());
  s.te->input().setKey(Key::LeftShift, false);
  s.te.frames(1);
  EXPECT_FALSE(NitroCustom1::isNitro);
  EXPECT_TRUE(s.ownValuesAfterBoost());
}

// zoomRamp() reads 1 while zooming out, -1 while zooming in and 0 when no ramp runs. The zoom-out
// hands over to the zoom-in by itself, so the loop below watches both in one go.
TEST(NitroCustom1, TheZoomRampsStepByFivePerFrameAndStopAtTheirLimits) {
  RaceNitroScene s;
  s.te.frames(3);
  EXPECT_NEAR(s.lens->fieldOfView, 55, 0.1);  // a standing car: the follow camera's minimum
  s.nitro->onButtonDown();
  EXPECT_EQ(s.nitro->zoomRamp(), 1);
  std::vector<float> fov;
  // The limit makes a ramp that never stops fail the check after the loop instead of hanging the
  // test. Between 80 and 90 a ramp needs only about two steps each way, so 30 frames are plenty.
  for (int i = 0; i < 30 && s.nitro->zoomRamp() != 0; ++i) {
    s.te.frames(1);
    fov.push_back(s.lens->fieldOfView);
  }
  EXPECT_EQ(s.nitro->zoomRamp(), 0) << "the ramps never stopped";
  ASSERT_FALSE(fov.empty());
  // What the lens shows after each frame: the ramp's step, then the follow
  // camera easing a little towards the speed's choice.
  EXPECT_LE(*std::max_element(fov.begin(), fov.end()), 90);
  // One degree of slack below 90, because the lens is read after the follow camera has already
  // eased it a little.
  EXPECT_GE(*std::max_element(fov.begin(), fov.end()), 89);
  // This covers the first frame too, although the lens stood near 55 before the press: the boost's
  // minimum of 80 applies at once.
  EXPECT_GE(*std::min_element(fov.begin(), fov.end()), 80);
  // Starts at the second sample, so the jump from 55 into the boost's range is not counted. The
  // limit is the ramp's step of 5 plus half a degree for the follow camera's easing.
  for (size_t i = 1; i < fov.size(); ++i) EXPECT_LE(std::abs(fov[i] - fov[i - 1]), 5.5f) << i;
  s.te.frames(30);
  EXPECT_GE(s.lens->fieldOfView, 80);  // the follow camera keeps it within the boost's limits
  EXPECT_LE(s.lens->fieldOfView, 90);

  // A press and a release one frame later: the zoom-in ramp takes over at once.
  s.nitro->onButtonUp();
  // The release before this ended the first boost, so this press starts a new one with a new
  // zoom-out ramp. One frame is too short for that ramp to finish, which leaves it to be cut off
  // by the next release.
  s.nitro->onButtonDown();
  s.te.frames(1);
  s.nitro->onButtonUp();
  EXPECT_EQ(s.nitro->zoomRamp(), -1);
  for (int i = 0; i < 30 && s.nitro->zoomRamp() != 0; ++i) s.te.frames(1);
  EXPECT_EQ(s.nitro->zoomRamp(), 0);
  EXPECT_NEAR(s.lens->fieldOfView, 55, 0.1);

  // No rig camera: no ramp, everything else as usual.
  s.w.destroy(s.lens->gameObject());
  s.te.frames(1);
  s.nitro->onButtonDown();
  // With the lens gone there is nothing to zoom, so no ramp starts, while the car's values are
  // still switched.
  EXPECT_EQ(s.nitro->zoomRamp(), 0);
  EXPECT_TRUE(s.boosted());
}

// However many presses (and, in single player, boost pads) come before it, the
// release gives the car the values it had before the first, and one drain loop
// runs at the single rate.
TEST(NitroBoost, RepeatedPressesAndPadsWhileBoostingStillEndWithTheCarsOwnValues) {
  enum class How { Button, Pad };
  struct Case {
    const char* name;
    bool race;
    std::vector<How> presses;
  };
  // Pads appear only in the single-player rows, since they reach NitroCustom and not the race
  // control.
  const Case cases[] = {
      {"single: two presses", false, {How::Button, How::Button}},
      {"single: press then pad", false, {How::Button, How::Pad}},
      {"single: two pads", false, {How::Pad, How::Pad}},
      {"single: four presses", false, {How::Button, How::Button, How::Pad, How::Button}},
      {"race: two presses", true, {How::Button, How::Button}},
      {"race: four presses", true, {How::Button, How::Button, How::Button, How::Button}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.race) {
      RaceNitroScene s;
      // Taken before the first press, so the ticks are counted from that press. Four presses
      // spaced four frames apart take 16 frames, about 0.27 s, and all fall before the check at
      // 0.5 s.
      const double t0 = s.now();
      for (How h : c.presses) {
        (void)h;
        s.nitro->onButtonDown();
        s.te.frames(4);
      }
      // Must be the torque from before the first press. If a later press saved it again, it would
      // hold the boosted 25000 and the release would leave the car with that.
      EXPECT_FLOAT_EQ(s.nitro->lastPlayerEngineTorque, kOwnEngine);
      s.runUntil(t0 + 0.5 + 1.5 * kFrame);
      // One loop from the first press gives five ticks and 275. With two presses, a loop restarted
      // by the second would leave 280, and two loops side by side would leave 255.
      EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 275);
      s.nitro->onButtonUp();
      EXPECT_TRUE(s.ownValuesAfterBoost());
      EXPECT_FALSE(s.flame->activeSelf());
      EXPECT_FALSE(s.nitro->draining());
    } else {
      NitroScene s;
      // A pad's refill comes 1 s after its pass, later than the check at 0.5 s, so it cannot hide
      // a wrong drain count.
      auto& pad = s.pickup("Pad", false).addComponent<NitroActivator_Script>();
      const double t0 = s.now();
      for (How h : c.presses) {
        if (h == How::Pad)
          pad.onTriggerEnter(s.carCollider());
        else
          s.nitro->onButtonDown();
        s.te.frames(4);
      }
      EXPECT_FLOAT_EQ(s.nitro->defaultEngineTorque(), kOwnEngine);
      s.runUntil(t0 + 0.5 + 1.5 * kFrame);
      EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 275);
      s.nitro->onButtonUp();
      EXPECT_TRUE(s.ownValues());
      EXPECT_FALSE(s.flame->activeSelf());
      EXPECT_FALSE(s.nitro->draining());
    }
  }
}

// The check follows the switch-off with no frame in between, so the car's values have to be given
// back while the control is being disabled. An inactive control could not do it later.
TEST(NitroBoost, AControlSwitchedOffWhileBoostingEndsTheBoost) {
  RaceNitroScene s;
  s.nitro->onButtonDown();
  s.te.frames(2);
  s.nitro->gameObject().setActive(false);
  EXPECT_FALSE(NitroCustom1::isNitro);
  EXPECT_TRUE(s.ownValuesAfterBoost());
  EXPECT_FALSE(s.flame->activeSelf());
}

// The HUD as the race scene wires it, by field and method names.
TEST(NitroCustom1, TheHudWiredInASceneFileBoostsThroughTheButtonsBindings) {
  TestEngine te;
  // The drain is set to 10 per tick, twice the rate the other race tests count with, so the gauge
  // check below also proves that the field is read from the file.
  te->scenes().loadFromText(R"({"name": "RaceHud", "objects": [
      {"name": "CameraRig", "components": [{"type": "FollowCamera", "minFov": 55, "maxFov": 60}],
       "children": [{"name": "Lens", "components": [{"type": "Camera"}]}]},
      {"name": "RaceNitro", "components": [
        {"type": "NitroCustom1", "gas": "Canvas/Gas", "myPlayerCamera": "CameraRig",
         "nitro_button": "Canvas/Nitro", "nitrobtnimage": "Canvas/Nitro/Gauge", "nitrouse": 10,
         "Nitro_value": 300, "lastPlayerspeed": 0, "lastPlayerEngineTorque": 0}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Gas", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "HoldButton"}]},
        {"name": "Nitro", "components": [{"type": "RectTransform"}, {"type": "Image", "shape": "circle"},
          {"type": "HoldButton",
           "onDown": [{"target": "RaceNitro", "component": "NitroCustom1", "method": "onButtonDown"}],
           "onUp": [{"target": "RaceNitro", "component": "NitroCustom1", "method": "onButtonUp"}]}],
         "children": [{"name": "Gauge", "components": [{"type": "RectTransform"},
           {"type": "Image", "shape": "circle", "fillMethod": "radial", "raycastTarget": false}]}]}]}]})",
                            "RaceHud");
  te.frames(2);
  World& w = te->world();
  buildCourse(w);
  VehicleController& car = spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0});
  const float ownTorque = car.engineTorque;
  w.findByPath("CameraRig")->getComponent<FollowCamera>()->setTarget(&car);
  te.frames(1);
  GameObject* button = w.findByPath("Canvas/Nitro");
  ASSERT_NE(button, nullptr);
  button->getComponent<HoldButton>()->hold(true);
  EXPECT_TRUE(NitroCustom1::isNitro);
  EXPECT_EQ(car.engineTorque, 25000);
  EXPECT_TRUE(w.findByPath("Canvas/Gas")->getComponent<HoldButton>()->pressed());
  // Five ticks of 10 have run by 0.55 s, which leaves 250 of 300.
  te.run(0.55);
  EXPECT_FLOAT_EQ(w.findByPath("Canvas/Nitro/Gauge")->getComponent<Image>()->fillAmount, 250.0f / 300);
  button->getComponent<HoldButton>()->hold(false);
  EXPECT_FALSE(NitroCustom1::isNitro);
  EXPECT_EQ(car.engineTorque, ownTorque);
  // Unlike the engine torque, the brake torque does not return to the car's own value after a race
  // boost.
  EXPECT_EQ(car.brakeTorque, 25000);
}

TEST(CarNitroPickup, ANitroPickupRefillsTheRaceTankOnlyWhenARaceNitroControlLives) {
  TestEngine te;
  World& w = te->world();
  auto& car = w.create("Car").addComponent<CarComponents>();
  GameObject& bottle = w.create("NitroBottle");
  bottle.setTag("Nitro");
  Collider& bottleCol = bottle.addComponent<Collider>();
  GameObject& star = w.create("Star");
  star.setTag("Star");
  Collider& starCol = star.addComponent<Collider>();
  // Must simply return: the handler cannot assume that a race nitro control is alive.
  car.onTriggerEnter(bottleCol);  // no race nitro in this scene: nothing happens

  // Created inactive, with the gauge at 0, to stand for a drained tank whose button is hidden.
  GameObject& button = w.create("NitroButton", nullptr, false);
  auto& gauge = w.create("Gauge", &button).addComponent<Image>();
  gauge.fillAmount = 0;
  // Has no gas pedal or camera assigned, so the refill has to work without either.
  auto& race = w.create("RaceNitro").addComponent<NitroCustom1>();
  race.nitro_button = &button;
  race.nitrobtnimage = &gauge;
  race.Nitro_value = -5;
  // A second live control does not take over `instance`. The pickup must fill the first one and
  // leave this tank at -5.
  auto& second = w.create("SecondRaceNitro").addComponent<NitroCustom1>();
  EXPECT_EQ(NitroCustom1::instance.get(), &race);
  second.Nitro_value = -5;

  // The handler goes by tag, so a star must leave the tank and the button as they are.
  car.onTriggerEnter(starCol);
  EXPECT_FALSE(button.activeSelf());
  car.onTriggerEnter(bottleCol);
  EXPECT_TRUE(button.activeSelf());
  EXPECT_FLOAT_EQ(race.Nitro_value, 300);
  EXPECT_FLOAT_EQ(gauge.fillAmount, 1);
  EXPECT_FLOAT_EQ(second.Nitro_value, -5);
}

// In a race the tank is the player's: a bottle an opponent takes fills nothing;
// the player's refill leaves a running boost on, draining from the full tank.
TEST(CarNitroPickup, OnlyThePlayersCarRefillsTheRaceTankAndARunningBoostGoesOn) {
  // The control knows the player's car as the follow camera's target. Both cars carry the same
  // pickup handler, so only that can tell them apart.
  RaceNitroScene s;
  auto& mine = s.car->gameObject().addComponent<CarComponents>();
  GameObject& rival = s.w.create("Rival");
  rival.transform().setPosition({10, 0.6f, 0});
  auto& theirs = rival.addComponent<CarComponents>();
  GameObject& bottle = s.w.create("NitroBottle");
  bottle.setTag("Nitro");
  Collider& bottleCol = bottle.addComponent<Collider>();

  s.nitro->onButtonDown();
  s.runUntil(s.now() + 1.0 + 1.5 * kFrame);
  // Read back, so the next check shows that the rival's pickup changed nothing at all, neither
  // filling nor draining.
  const float drained = s.nitro->Nitro_value;
  EXPECT_LT(drained, 300);
  theirs.onTriggerEnter(bottleCol);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, drained);
  mine.onTriggerEnter(bottleCol);
  EXPECT_FLOAT_EQ(s.nitro->Nitro_value, 300);
  EXPECT_TRUE(NitroCustom1::isNitro);
  EXPECT_TRUE(s.boosted());
  // Long enough for at least two ticks, so a tank still at 300 would mean that the refill had
  // stopped the drain loop.
  s.runUntil(s.now() + 0.3);
  EXPECT_LT(s.nitro->Nitro_value, 300);
}

}  // namespace
}  // namespace sd
