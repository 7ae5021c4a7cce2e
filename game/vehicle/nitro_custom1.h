// NitroCustom1: the nitro control of the race scene.
//
// The player holds the on-screen nitro button. While it is held, the race's
// player car gets fixed boost values in its controller (current speed 1000,
// brake and engine torque 25000), the throttle pedal is held, the car's exhaust
// flame shows, the follow camera on `myPlayerCamera` widens its field-of-view
// limits to 80..90 (55..60 after the boost) and the rig camera (the first Camera
// on `myPlayerCamera` or below it) punches out by 5 degrees a frame and back in.
// A 300-unit tank drains by `nitrouse` every 0.1 s of game time while the boost
// is on; the gauge on the button shows it; when it runs dry the button hides and
// the boost ends by itself. The car's "Nitro" pickups refill it (CarComponents).
// The release gives the car back the current speed and engine torque it had
// before the boost, however many presses came first, and leaves its brake
// torque at 25000. See nitro_boost.h for the mechanism shared with NitroCustom.
//
// Placement: an object of its own in the race HUD (not the button's: hiding the
// empty button would end the boost). Bind the button's HoldButton onDown / onUp
// to onButtonDown / onButtonUp.
//
// The live control is NitroCustom1::instance: registered at creation when none
// is live, null once destroyed.
#pragma once

#include "engine/handle.h"
#include "engine/instance.h"
#include "game/play_state.h"
#include "game/vehicle/nitro_boost.h"

namespace sd {

class NitroCustom1 : public NitroBoost {
 public:
  static constexpr float kFullTank = 300;
  static constexpr float kBoostCurrentSpeed = 1000;
  static constexpr float kBoostTorque = 25000;  // brake and engine, while boosting
  static constexpr float kBrakeAfterBoost = 25000;

  // --- scene fields (and NitroBoost's gas, nitro_button, nitrobtnimage,
  // Nitro_value, nitrouse) ---
  Ref<GameObject> myPlayerCamera;  // the vehicle camera rig (follow camera, rig camera)
  float lastPlayerspeed = 0;         // the car's current speed saved at the boost's first press
  float lastPlayerEngineTorque = 0;  // its engine torque saved then

  static constexpr Instance<NitroCustom1, InstanceRule::FirstLive> instance{};
  static constexpr ServiceField<&PlayState::raceNitroBoosting> isNitro{};  // a boost is on

  // Starts a drain loop if none runs (the press does this).
  void nitrodecrement();
  // Starts the zoom-out ramp, which hands over to the zoom-in ramp at its top.
  void nitro_P();
  // Starts the zoom-in ramp.
  void nitro_M();

  // The car the race's player drives: the one a press boosts and whose pickups
  // refill this tank. Null when the race has none.
  VehicleController* playerCar() const;

  void onCreate() override;
  void onEnable() override;
  void onStart() override;

 protected:
  const NitroStyle& style() const override;
  NitroCarValues boostValues() const override;
  VehicleController* carToBoost() const override { return playerCar(); }
  FollowCamera* limitsCamera() const override;
  Camera* rigCamera() const override;
  void setBoostFlag(bool on) override { isNitro = on; }
  bool boostFlag() const override { return isNitro; }
  void savedOwnValues(const NitroCarValues& v) override;
};

}  // namespace sd
