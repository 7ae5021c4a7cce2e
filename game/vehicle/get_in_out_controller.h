// GetIn_OutController: the scene's wish to drive or not, and the cameras and
// panels that are swapped when the driver gets in or out.
//
// GetInVehicle / GetOutVehicle set `driving` (a class-level flag that the
// driver's boarding in DriveVehicle follows) and lock further requests for 3 s of
// game time; a request inside the lock is ignored. An accepted get-in request
// shows the level manager's seat camera.
//
// The live controller is GetIn_OutController::instance (null once destroyed).
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "game/play_state.h"

namespace sd {

class FollowCamera;
class OrbitCamera;

class GetIn_OutController : public Component {
 public:
  Ref<OrbitCamera> playerCamera;    // the on-foot camera of the character
  Ref<FollowCamera> vehicleCamera;  // the driven car's follow camera
  bool Vehiclecambool = false;      // the vehicle camera's object was activated once
  Ref<GameObject> playerUI;         // on-foot control panel
  Ref<GameObject> carUI;            // driving control panel
  Ref<GameObject> getInVehicle;     // "get in" button, shown in a handle trigger

  static constexpr Instance<GetIn_OutController> instance{};
  // The driver wants to be in the car (true) or out of it (false). Lives for the
  // run of the game.
  static constexpr ServiceField<&PlayState::driving> driving{};

  // Seconds of game time between accepted requests.
  static constexpr float kRequestLock = 3.0f;

  void GetInVehicle();
  void GetOutVehicle();
  // Seconds until the next request is accepted (0: accepted now).
  float requestLock() const { return drivingTimer; }

  void onCreate() override;
  void onEnable() override;
  void onFrame() override;

 private:
  float drivingTimer = 0.0f;
};

}  // namespace sd
