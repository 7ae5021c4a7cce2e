/*
 * Turns get-in and get-out requests into one driving flag, with a countdown gating them. Both
 * request methods test the countdown, write the flag and restart the countdown, which the frame
 * update runs down. The table at the end registers the scene references and both requests by name.
 */
#include "game/vehicle/get_in_out_controller.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/registry.h"
#include "game/vehicle/level_in_play.h"
#include "platform/character/orbit_camera.h"
#include "platform/vehiclephysics/follow_camera.h"

namespace sd {

void GetIn_OutController::onCreate() { instance.claim(this); }

void GetIn_OutController::onEnable() { Vehiclecambool = false; }

// The clamp makes the timer land on exactly 0, which both requests test for: with 0.01 s left, a
// 0.02 s frame gives 0, not -0.01, which would block them.
void GetIn_OutController::onFrame() { drivingTimer = std::max(0.0f, drivingTimer - deltaTime()); }

void GetIn_OutController::GetInVehicle() {
  logInfo("Playergetin........");
  if (drivingTimer != 0.0f) return;
  driving = true;
  drivingTimer = kRequestLock;
  if (LevelInPlay* level = LevelInPlay::instance.get()) level->SitinCameraON();
}

void GetIn_OutController::GetOutVehicle() {
  if (drivingTimer != 0.0f) return;
  driving = false;
  drivingTimer = kRequestLock;
}

SD_COMPONENT(GetIn_OutController) {
  t.field("playerCamera", &GetIn_OutController::playerCamera);
  t.field("vehicleCamera", &GetIn_OutController::vehicleCamera);
  t.field("Vehiclecambool", &GetIn_OutController::Vehiclecambool);
  t.field("playerUI", &GetIn_OutController::playerUI);
  t.field("carUI", &GetIn_OutController::carUI);
  t.field("getInVehicle", &GetIn_OutController::getInVehicle);
  t.method("GetInVehicle", &GetIn_OutController::GetInVehicle);
  t.method("GetOutVehicle", &GetIn_OutController::GetOutVehicle);
}

}  // namespace sd
