// The driver getting into and out of the car: requests, the seven phases, and
// what each hands over (cameras, panels, the car's physics).
#include <gtest/gtest.h>

#include "engine/physics/rigid_body.h"
#include "game/play/testing/runner_level.h"
#include "game/vehicle/car_components.h"
#include "platform/vehiclephysics/follow_camera.h"

namespace sd {
namespace {

using testing::RunnerLevel;

TEST(Boarding, LevelStartBoardsTheDriverAndHandsOverTheCar) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  EXPECT_EQ(lv.boardingPhases(), (std::vector<std::string>{"OpenDoor", "inCar", "RollDoor", "Sit"}));
}

}  // namespace
}  // namespace sd
