// Driving extras: the control-scheme panel and the steering groups it switches,
// the desktop tilt, the brake squeal, the ground probe and the plain mover.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"
#include "engine/ui/controls.h"
#include "game/vehicle/brake_sound.h"
#include "game/vehicle/check_grounded.h"
#include "game/vehicle/control_settings.h"
#include "game/vehicle/player.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/mobile_controller_settings.h"
#include "platform/vehiclephysics/vehicle_course.h"

namespace sd {
namespace {

using testing::TestEngine;

// The panel is created inactive, so each activeSelf() check after openSettings() depends on that
// call having shown it.
TEST(ControlSettings, EachChoiceWritesItsTypeAndClosesThePanel) {
  TestEngine te;
  GameObject& panel = te->world().create("ControlPanel", nullptr, false);
  auto& settings = te->world().create("Settings").addComponent<ControlSettings>();
  settings.settingPanel = &panel;
  struct Case {
    void (ControlSettings::*choose)();
    int type;
  };
  // Buttons comes last so that the type ends at 0; the final open and close without a choice must
  // then leave it at 0.
  for (Case c : {Case{&ControlSettings::SteeringControl, 2}, Case{&ControlSettings::TiltControl, 1},
                 Case{&ControlSettings::ButtonsControl, 0}}) {
    SCOPED_TRACE(c.type);
    settings.openSettings();
    EXPECT_TRUE(panel.activeSelf());
    (settings.*c.choose)();
    EXPECT_EQ(MobileControllerSettings::controlType(), c.type);
    EXPECT_FALSE(panel.activeSelf());
  }
  settings.openSettings();
  settings.close();
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(MobileControllerSettings::controlType(), 0);
}

// The driving controls with the three steering groups.
struct SchemeScene {
  // Members are initialised in declaration order, so the engine comes first, then its world, and
  // parents before their children.
  TestEngine te;
  World& w = te->world();
  // Starts inactive so the constructor can fill in the group references before setActive(true)
  // lets the scheme enable and read them.
  GameObject& controls = w.create("Controls", nullptr, false);
  GameObject& buttons = w.create("Buttons", &controls);
  GameObject& tilt = w.create("Tilt", &controls);
  GameObject& wheel = w.create("Wheel", &controls);
  HoldButton& right = w.create("SteerRight", &buttons).addComponent<HoldButton>();
  SteeringWheel& steeringWheel = wheel.addComponent<SteeringWheel>();
  ControlScheme& scheme = controls.addComponent<ControlScheme>();

  SchemeScene() {
    auto& buttonsAxis = buttons.addComponent<OnScreenAxis>();
    buttonsAxis.positive = &right;
    wheel.addComponent<OnScreenAxis>().wheel = &steeringWheel;
    tilt.addComponent<TiltSteering>();
    scheme.buttonsControls = &buttons;
    scheme.tiltControls = &tilt;
    scheme.steeringControls = &wheel;
  }
  std::array<bool, 3> shown() const {
    return {buttons.activeSelf(), tilt.activeSelf(), wheel.activeSelf()};
  }
};

// Covers three ways a group gets shown: on enabling, on a change while the game runs, and on a
// change at time scale 0.
TEST(ControlScheme, ShowsTheChosenGroupFollowsAChangeAndAHiddenGroupLetsGoOfTheAxis) {
  SchemeScene s;
  MobileControllerSettings::setControlType(MobileControllerSettings::SteeringWheel);
  s.controls.setActive(true);
  EXPECT_EQ(s.shown(), (std::array<bool, 3>{false, false, true}));

  MobileControllerSettings::setControlType(MobileControllerSettings::Buttons);
  s.te.frames(1);
  EXPECT_EQ(s.shown(), (std::array<bool, 3>{true, false, false}));
  // The arrow is held from here to the end of the test, so a later 0 on the axis cannot come from
  // a release of the button.
  s.right.hold(true);
  s.te.frames(1);
  EXPECT_FLOAT_EQ(s.te->input().getAxis("Horizontal"), 1);

  // Changed while the game is paused: applied at once, and the held arrow no
  // longer steers.
  s.te->setTimeScale(0);
  MobileControllerSettings::setControlType(MobileControllerSettings::Tilt);
  s.te.frames(1);
  EXPECT_EQ(s.shown(), (std::array<bool, 3>{false, true, false}));
  // The right arrow is still held, so 0 here means the hidden buttons group let go of the axis and
  // the tilt group, whose pointer has not moved, wrote nothing over it.
  EXPECT_FLOAT_EQ(s.te->input().getAxis("Horizontal"), 0);
  EXPECT_EQ(s.scheme.shownType(), 1);
}

// valueAt() depends on its arguments and the two tuning fields alone, so a component outside any
// world is enough.
TEST(TiltSteering, TheMousesHorizontalPositionIsTheTilt) {
  TiltSteering tilt;  // fullTilt 0.5, deadZone 0.04
  struct Case {
    float x;
    float value;
  };
  // 1000 px wide: centre 500, full lock 250 px either side of it.
  for (Case c :
       {Case{500, 0}, Case{505, 0}, Case{495, 0}, Case{750, 1}, Case{1000, 1}, Case{0, -1},
        Case{250, -1}, Case{625, (0.5f - 0.04f) / 0.96f}, Case{375, -(0.5f - 0.04f) / 0.96f}}) {
    // Pointers at 505 and 495 are 5 / 250 = 0.02 of full lock, inside the 0.04 dead zone, so they
    // read 0. At 1000 the raw tilt is 2 and is clamped to 1.
    SCOPED_TRACE(c.x);
    EXPECT_NEAR(tilt.valueAt(c.x, 1000), c.value, 1e-5f);
  }
  // A zero width has no centre to measure from and must give 0 instead of a division by zero.
  EXPECT_EQ(tilt.valueAt(900, 0), 0);
}

TEST(TiltSteering, WritesOnlyOnceTheMouseMovesKeepsAStickAloneAndLetsGoWhenHidden) {
  TestEngine te;
  Input& in = te->input();
  // Set before the component is added, because enabling records the current x as the resting
  // position that the pointer has to leave.
  in.setPointer({0, 300});  // a mouse never moved reads as the window's corner
  GameObject& o = te->world().create("Tilt");
  auto& tilt = o.addComponent<TiltSteering>();
  in.setVirtualAxis("Horizontal", 0.3f);  // a gamepad stick
  te.frames(2);
  // With x still at its starting value onLateFrame() returns early, so the stick's 0.3 survives
  // both frames.
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0.3f);

  // The tilt is (0.875 - 0.5) / (0.5 * 0.5) = 1.5 whatever the window width, which clamps to full
  // lock.
  in.setPointer(
      {static_cast<float>(te->screenWidth()) * 0.875f, 300});  // 3/4 of the way to the right edge
  te.frames(1);
  EXPECT_FLOAT_EQ(tilt.value(), 1);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 1);
  in.setVirtualAxis("Horizontal", -0.5f);  // the stick moves; the still mouse does not fight it
  te.frames(2);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -0.5f);

  // A quarter of the width is (0.25 - 0.5) / 0.25 = -1, exactly full lock to the left. The value
  // differs from the last one written, so the tilt takes the axis back from the stick.
  in.setPointer({static_cast<float>(te->screenWidth()) * 0.25f, 300});
  te.frames(1);
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), -1);
  o.setActive(false);
  // No frame runs between hiding and this check: the 0 is written by onDisable() itself.
  EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), 0);
}

// A car on the course, the follow camera on it, and the squeal handler.
struct BrakeScene {
  TestEngine te;
  World& w = te->world();
  VehicleController* car;
  FollowCamera* cam;
  BrakeSoundHandler* handler;
  AudioSource* squeal;

  // Passing false leaves the follow camera without a target, which forces the handler to find a
  // car in another way.
  explicit BrakeScene(bool cameraHasCar = true) {
    buildCourse(w);
    car = &spawnCar(w, *VehicleTuning::find("light"), {0, 0.6f, 0}, 90);
    cam = &w.create("GameCamera").addComponent<FollowCamera>();
    if (cameraHasCar) cam->setTarget(car);
    GameObject& o = w.create("BrakeSound");
    squeal = &o.addComponent<AudioSource>();
    squeal->clip = Assets::get().find<AudioClip>("squeal");
    handler = &o.addComponent<BrakeSoundHandler>();
    handler->camera = cam;
  }
  // Runs just past the handler's three-second wait, so that it has picked its car.
  void assigned() { te.run(3.05); }
  // The car's velocity given in its own frame (it faces +X).
  void moveInCarFrame(glm::vec3 local) {
    // Multiplying by the car's rotation turns the local vector into a world velocity: {0, 0, 31}
    // becomes about 31 m/s along +X.
    car->gameObject().getComponent<RigidBody>()->setVelocity(car->transform().rotation() * local);
  }
};

// A speed of 100 is well above the braking threshold, so the silence at 2.9 s is due to the wait
// alone. Another 0.15 s brings the total to 3.05 s and past it.
TEST(BrakeSoundHandler, IsInertForThreeSecondsThenWatchesTheFollowedCar) {
  BrakeScene s;
  s.te.run(2.9);
  s.car->setCurrentSpeed(100);
  s.handler->onBrakeDown();
  EXPECT_FALSE(s.squeal->isPlaying());
  EXPECT_EQ(s.handler->watchedCar(), nullptr);
  s.te.run(0.15);
  EXPECT_EQ(s.handler->watchedCar(), s.car);
  EXPECT_EQ(s.handler->squeal(), s.squeal);
}

// The inner block destroys the first scene, engine included, before the second engine is made. The
// second world has no car and no camera, so both pedal calls must cope with a null car.
TEST(BrakeSoundHandler, WithoutAFollowedCarItWatchesTheFirstCarAndWithNoneStaysInert) {
  {
    BrakeScene s(false);
    s.assigned();
    EXPECT_EQ(s.handler->watchedCar(), s.car);
  }
  TestEngine te;
  GameObject& o = te->world().create("BrakeSound");
  o.addComponent<AudioSource>().clip = Assets::get().find<AudioClip>("squeal");
  auto& h = o.addComponent<BrakeSoundHandler>();
  te.run(3.1);
  EXPECT_EQ(h.watchedCar(), nullptr);
  h.onBrakeDown();
  h.onRerversButtonDown();
  EXPECT_FALSE(o.getComponent<AudioSource>()->isPlaying());
}

TEST(BrakeSoundHandler, BrakingSquealsAboveFortyKmh) {
  BrakeScene s;
  s.assigned();
  struct Case {
    float kmh;
    bool squeals;
  };
  // The threshold is exclusive: exactly 40 stays silent and 40.01 squeals.
  for (Case c : {Case{40, false}, Case{40.01f, true}, Case{10, false}, Case{120, true}}) {
    SCOPED_TRACE(c.kmh);
    // Stopping first makes isPlaying() report this case's press and not a squeal left over from
    // the previous one.
    s.squeal->Stop();
    s.car->setCurrentSpeed(c.kmh);
    s.handler->onBrakeDown();
    EXPECT_EQ(s.squeal->isPlaying(), c.squeals);
  }
}

TEST(BrakeSoundHandler, ReverseSquealsOnlyWhileRollingForwardFasterThanThirtyInTheCarsFrame) {
  BrakeScene s;
  s.assigned();
  struct Case {
    glm::vec3 local;  // m/s: x right, z forward
    bool squeals;
  };
  // The values 29 and 31 bracket the threshold. Rolling backward at 40 or sliding sideways at 40
  // stays silent, so neither the magnitude nor the sideways part counts; {5, 0, 30.5} passes on
  // its forward part.
  for (Case c : {Case{{0, 0, 31}, true}, Case{{0, 0, 29}, false}, Case{{0, 0, -40}, false},
                 Case{{40, 0, 0}, false}, Case{{5, 0, 30.5f}, true}}) {
    SCOPED_TRACE(c.local.z);
    s.squeal->Stop();
    s.moveInCarFrame(c.local);
    s.handler->onRerversButtonDown();
    EXPECT_EQ(s.squeal->isPlaying(), c.squeals);
  }
}

TEST(BrakeSoundHandler, ReleaseMutesWithoutStoppingAndTheNextPressRestartsFromTheStart) {
  BrakeScene s;
  // Looping keeps the clip from ending by itself, so isPlaying() after the release can tell muting
  // from stopping.
  s.squeal->loop = true;
  s.assigned();
  s.handler->onBrakeUp();  // before any squeal: harmless
  s.car->setCurrentSpeed(80);
  s.handler->onBrakeDown();
  s.te.run(0.3);
  s.handler->onBrakeUp();
  EXPECT_TRUE(s.squeal->isPlaying());
  EXPECT_TRUE(s.squeal->mute);
  // About 0.3 s has been played, so a time above 0.25 shows that playback went on, and a time
  // below 0.01 after the next press shows a restart.
  EXPECT_GT(s.squeal->time(), 0.25);
  // The speed is set again because the simulated 0.3 s may have changed it, and the press needs
  // more than 40.
  s.car->setCurrentSpeed(80);
  s.handler->onBrakeDown();
  EXPECT_FALSE(s.squeal->mute);
  EXPECT_LT(s.squeal->time(), 0.01);
}

TEST(BrakeSoundHandler, TheKeyboardActsAsThePedals) {
  BrakeScene s;
  s.assigned();
  Input& in = s.te->input();
  // This sets the real body velocity instead of calling setCurrentSpeed(), since a frame runs
  // before the check; 25 * 3.6 = 90 km/h is well above 40.
  s.moveInCarFrame({0, 0, 25});  // 90 km/h
  in.setKey(Key::Space, true);
  s.te.frames(1);
  EXPECT_TRUE(s.squeal->isPlaying());
  in.setKey(Key::Space, false);
  s.te.frames(1);
  EXPECT_TRUE(s.squeal->mute);

  s.squeal->Stop();
  // Reverse is judged by forward velocity in m/s, so 35 clears its threshold of 30. The squeal was
  // muted by the Space release, so the press has to unmute it as well.
  s.moveInCarFrame({0, 0, 35});
  in.setKey(Key::Down, true);
  s.te.frames(1);
  EXPECT_TRUE(s.squeal->isPlaying());
  EXPECT_FALSE(s.squeal->mute);
  in.setKey(Key::Down, false);
  s.te.frames(1);
  EXPECT_TRUE(s.squeal->mute);
}

TEST(DisableBrakeSound, HidingOrDisablingItMutesTheSquealAndNothingElse) {
  TestEngine te;
  GameObject& src = te->world().create("BrakeSound");
  auto& squeal = src.addComponent<AudioSource>();
  squeal.clip = Assets::get().find<AudioClip>("squeal");
  squeal.loop = true;
  squeal.Play();
  GameObject& panel = te->world().create("DrivingUI");
  auto& d = panel.addComponent<DisableBrakeSound>();
  d.brakeSound = &squeal;
  d.setEnabled(false);
  EXPECT_TRUE(squeal.mute);
  EXPECT_TRUE(squeal.isPlaying());
  // Unmuting by hand before the component is enabled again shows that enabling does not mute; only
  // disabling or hiding does.
  squeal.setMute(false);
  d.setEnabled(true);
  EXPECT_FALSE(squeal.mute);
  panel.setActive(false);
  EXPECT_TRUE(squeal.mute);

  GameObject& bare = te->world().create("Bare");
  bare.addComponent<DisableBrakeSound>();
  bare.setActive(false);  // no sound set: nothing happens
}

TEST(Check_Grounded, IsGroundedOnlyOverGroundWithinTwoMetresAndLogsWhatItHits) {
  struct Case {
    const char* tag;
    float height;  // of the source above the surface
    bool grounded;
    bool logged;
  };
  // The cases separate the two results: a road in range is hit and logged but is not ground, while
  // a slab 2.5 below is out of reach and not even logged.
  for (Case c : {Case{"Ground", 1.5f, true, true}, Case{"Road", 1.5f, false, true},
                 Case{"Ground", 2.5f, false, false}}) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.height));
    TestEngine te;
    World& w = te->world();
    GameObject& ground = w.create("Slab");
    ground.setTag(c.tag);
    // The slab is 1 thick and centred at y -0.5, so its top lies at y 0 and the car's height is
    // also the probe's distance to the surface.
    ground.addComponent<Collider>().size = {20, 1, 20};
    ground.transform().setPosition({0, -0.5f, 0});
    // The probe sits on top of a body of its own, which it must not see.
    GameObject& car = w.create("Car");
    car.transform().setPosition({0, c.height, 0});
    car.setTag("Player");
    car.addComponent<RigidBody>().isKinematic = true;
    auto& shell = car.addComponent<Collider>();
    // The shell spans local y -1.2 to -0.6, directly between the probe and the slab. A probe that
    // saw its own car would hit the shell first and log "Player".
    shell.size = {2, 0.6f, 4};
    shell.center = {0, -0.9f, 0};
    GameObject& src = w.create("Probe", &car);
    auto& probe = w.create("Checker").addComponent<Check_Grounded>();
    probe.source = &src;
    te.frames(3);
    EXPECT_EQ(probe.isGrounded, c.grounded);
    EXPECT_EQ(te.logged(c.tag), c.logged);
    EXPECT_FALSE(te.logged("Player"));
  }
}

// Turning comes first so that the move can show which frame is used: 90 degrees of yaw makes local
// forward +X, and movement in world axes would end up on z instead. An axis of 0.5 for 2 s
// covering 10 units means 10 units per second at full axis.
TEST(Player, TurnsAndMovesByTheAxesInItsOwnFrame) {
  TestEngine te;
  GameObject& o = te->world().create("Mover");
  o.addComponent<Player>();
  te->input().setVirtualAxis("Horizontal", 1);
  te.run(1.5);  // 90 degrees at 60 per second
  te->input().setVirtualAxis("Horizontal", 0);
  te->input().setVirtualAxis("Vertical", 0.5f);
  te.run(2);  // 10 units along its own forward, now +X
  glm::vec3 fwd = o.transform().forward();
  EXPECT_NEAR(fwd.x, 1, 0.02f);
  EXPECT_NEAR(o.transform().position().x, 10, 0.2f);
  EXPECT_NEAR(o.transform().position().z, 0, 0.2f);
}

}  // namespace
}  // namespace sd
