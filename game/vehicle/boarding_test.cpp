// The driver getting into and out of the car: the request lock, the seven
// phases, and what each hands over (cameras, panels, the car's physics).
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/play/testing/runner_level.h"
#include "game/vehicle/car_components.h"
#include "platform/character/character_input.h"
#include "platform/character/character_movement.h"
#include "platform/character/nav_obstacle.h"
#include "platform/character/orbit_camera.h"
#include "platform/vehiclephysics/follow_camera.h"

namespace sd {
namespace {

using testing::RunnerLevel;
using Phases = std::vector<std::string>;

float doorAngle(RunnerLevel& lv) {
  return angleBetween(lv.car().find("Door")->transform().localRotation(), glm::quat(1, 0, 0, 0));
}

// Game time of the n-th (0-based) entry into `phase`, -1 when none.
double phaseTime(RunnerLevel& lv, const std::string& phase, int n = 0) {
  for (auto& v : lv.events("boarding"))
    if (v.get("phase")->asString() == phase && n-- == 0) return v.get("t")->asNumber();
  return -1;
}

bool onFootPartsEnabled(GameObject& d) {
  return d.getComponent<CharacterInput>()->enabled() &&
         d.getComponent<CharacterMovement>()->enabled() &&
         d.getComponent<NavObstacle>()->enabled() && d.getComponent<Collider>()->enabled() &&
         !d.getComponent<RigidBody>()->isKinematic;
}
bool onFootPartsDisabled(GameObject& d) {
  return !d.getComponent<CharacterInput>()->enabled() &&
         !d.getComponent<CharacterMovement>()->enabled() &&
         !d.getComponent<NavObstacle>()->enabled() && !d.getComponent<Collider>()->enabled() &&
         d.getComponent<RigidBody>()->isKinematic;
}

TEST(Boarding, FullCycleHandsTheCarOverAndBack) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  GameObject& d = lv.driverObject();
  GameObject& car = lv.car();
  auto* cam = lv.obj("VehicleCamera").getComponent<FollowCamera>();

  EXPECT_EQ(lv.boardingPhases(), (Phases{"OpenDoor", "inCar", "RollDoor", "Sit"}));
  EXPECT_EQ(d.parent(), car.find("Seat"));
  EXPECT_LT(glm::length(d.transform().position() - car.find("Seat")->transform().position()), 1e-3f);
  EXPECT_TRUE(onFootPartsDisabled(d));
  EXPECT_FALSE(lv.obj("PlayerCamera").getComponent<OrbitCamera>()->enabled());
  EXPECT_FALSE(car.getComponent<RigidBody>()->isKinematic);
  EXPECT_TRUE(cam->gameObject().activeSelf());
  EXPECT_TRUE(cam->enabled());
  EXPECT_EQ(cam->targetCar(), car.getComponent<VehicleController>());
  EXPECT_TRUE(car.getComponent<VehicleController>()->enabled());
  EXPECT_TRUE(lv.controller().Vehiclecambool);
  EXPECT_TRUE(lv.active("Canvas/CarUI"));
  EXPECT_FALSE(lv.active("Canvas/PlayerUI"));
  EXPECT_FALSE(car.find("Handle")->activeSelf());
  EXPECT_EQ(lv.soundsOf("door_close"), 1);
  EXPECT_LT(doorAngle(lv), 0.01f);
  EXPECT_EQ(d.getComponent<Animator>()->currentStateName(), "Sit");

  // Seated for as long as the driver wants to drive.
  lv.run(2);
  EXPECT_EQ(lv.driver().playerCarStatus, PlayerCarStatus::Sit);

  lv.controller().GetOutVehicle();
  EXPECT_FALSE(GetIn_OutController::driving);
  ASSERT_TRUE(lv.runUntil([&] { return !lv.driver().gettingOnCar; }, 10));
  EXPECT_EQ(lv.boardingPhases(),
            (Phases{"OpenDoor", "inCar", "RollDoor", "Sit", "OutCar", "CloseDoor", "Idle"}));
  EXPECT_EQ(d.parent(), nullptr);
  EXPECT_GT(d.transform().up().y, 0.9999f);  // pitch and roll cleared
  EXPECT_LT(glm::length(testing::flat(d.transform().position() -
                                      car.find("Handle")->transform().position())),
            0.05f);
  EXPECT_TRUE(onFootPartsEnabled(d));
  EXPECT_TRUE(car.getComponent<RigidBody>()->isKinematic);
  EXPECT_TRUE(car.find("Handle")->activeSelf());
  EXPECT_FALSE(lv.active("Canvas/CarUI"));
  EXPECT_FALSE(cam->enabled());
  // The handle carries no car record of its own, so the door is left open.
  EXPECT_NEAR(doorAngle(lv), 45.0f, 0.5f);

  // Standing in the handle trigger shows the get-in button; leaving hides it.
  lv.run(0.2);
  EXPECT_TRUE(lv.active("Canvas/GetIn"));
  EXPECT_FALSE(lv.driver().gettingOnCar);  // neither F nor the wish to drive
  d.transform().setPosition(d.transform().position() + glm::vec3(-6, 0, 0));
  lv.run(0.2);
  EXPECT_FALSE(lv.active("Canvas/GetIn"));
}

TEST(Boarding, RequestsInsideTheLockOnlyLog) {
  RunnerLevel lv;
  lv.load();  // the level start asked to get in
  ASSERT_TRUE(GetIn_OutController::driving);
  lv.run(1);
  const float lock = lv.controller().requestLock();
  lv.controller().GetInVehicle();
  lv.controller().GetOutVehicle();
  EXPECT_TRUE(GetIn_OutController::driving);
  EXPECT_FLOAT_EQ(lv.controller().requestLock(), lock);
  EXPECT_NEAR(lock, 2.0f, 0.05f);
  int lines = 0;
  for (auto& t : lv.eng->logTexts("info")) lines += t == "Playergetin........";
  EXPECT_EQ(lines, 2);
  // Once the lock has run out a request is accepted again.
  lv.run(2.1);
  EXPECT_EQ(lv.controller().requestLock(), 0.0f);
  lv.controller().GetOutVehicle();
  EXPECT_FALSE(GetIn_OutController::driving);
  EXPECT_FLOAT_EQ(lv.controller().requestLock(), GetIn_OutController::kRequestLock);
}

TEST(Boarding, GetOutWhileBoardingLeavesOnceTheSeatedClipHasPlayed) {
  RunnerLevel lv;
  lv.load();
  lv.run(3.1);
  ASSERT_TRUE(lv.driver().gettingOnCar);
  ASSERT_NE(lv.driver().playerCarStatus, PlayerCarStatus::Sit);
  lv.controller().GetOutVehicle();
  ASSERT_TRUE(lv.runUntil([&] { return phaseTime(lv, "OutCar") >= 0; }, 10));
  const double seated = phaseTime(lv, "OutCar") - phaseTime(lv, "Sit");
  EXPECT_NEAR(seated, 1.0, 2.5 / 60);  // the "Sit" clip lasts 1 s
  ASSERT_TRUE(lv.runUntil([&] { return !lv.driver().gettingOnCar; }, 10));
  EXPECT_TRUE(onFootPartsEnabled(lv.driverObject()));
}

TEST(Boarding, HoldingFWhileSeatedGetsOutAndBoardsAgain) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  lv.engine().input().setKey(Key::F, true);
  ASSERT_TRUE(lv.runUntil([&] { return lv.driver().playerCarStatus == PlayerCarStatus::OutCar; }, 3));
  EXPECT_TRUE(GetIn_OutController::driving);
  lv.engine().input().setKey(Key::F, false);
  // Back at the handle with the wish to drive still set: boarding starts at once.
  ASSERT_TRUE(lv.runUntil([&] { return phaseTime(lv, "OpenDoor", 1) >= 0; }, 10));
  EXPECT_EQ(lv.boardingPhases(), (Phases{"OpenDoor", "inCar", "RollDoor", "Sit", "OutCar",
                                         "CloseDoor", "Idle", "OpenDoor"}));
}

TEST(Boarding, SeatedDriverShowsTheDrivingPanelOnlyWhileTheLevelRuns) {
  struct Case {
    const char* name;
    bool pause;  // pause and resume; otherwise complete the level
    bool shownAfter;
  } cases[] = {{"paused then resumed", true, true}, {"level completed", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunnerLevel lv;
    lv.load();
    lv.boardAtStart();
    ASSERT_TRUE(lv.active("Canvas/CarUI"));
    if (k.pause) {
      lv.ui().onPaused();
      EXPECT_FALSE(lv.active("Canvas/CarUI"));
      lv.run(1);  // no physics step while paused
      EXPECT_FALSE(lv.active("Canvas/CarUI"));
      lv.ui().onResume();
    } else {
      lv.gm().LevelCompleted();
      lv.obj("Canvas/CarUI").setActive(false);
    }
    lv.run(0.1);
    EXPECT_EQ(lv.active("Canvas/CarUI"), k.shownAfter);
  }
}

}  // namespace
}  // namespace sd
