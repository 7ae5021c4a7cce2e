// NitroCustom: the nitro control of the single-player scene.
//
// The player holds the on-screen nitro button (or left Shift, which is also what
// the autopilot presses). While the boost is on, the car the follow camera
// follows gets the boost's maximum speed and torques, the throttle pedal is held
// for the player, the car's exhaust flame shows and the follow camera's
// field-of-view limits widen to 80..100 (50..60 after the boost). A 300-unit tank
// drains by `nitrouse` every 0.1 s of game time while the boost is on; the fill
// gauge on the button shows it. A full tank drains in 61 ticks and the 62nd,
// 6.2 s after the press, hides the button and its gauge and ends the boost.
// Refills (boost pads, refill pickups) bring the button back and play the
// refill sound. The boost itself is NitroBoost's (see nitro_boost.h): however
// many presses and boost pads came first, the release gives the car back the
// maximum speed and torques it had before the boost.
//
// Placement: not on the nitro button's object (hiding the empty button would
// end the boost); a root object of its own keeps the keyboard working.
// Bind the button's HoldButton onDown / onUp to onButtonDown / onButtonUp.
//
// The live control is NitroCustom::instance (registered when enabled if none is
// live; null once destroyed), read by the boost pads and refill pickups.
#pragma once

#include "engine/handle.h"
#include "engine/instance.h"
#include "game/play_state.h"
#include "game/vehicle/nitro_boost.h"

namespace sd {

class AudioSource;

class NitroCustom : public NitroBoost {
 public:
  static constexpr float kFullTank = 300;    // units; also the gauge's divisor
  static constexpr double kDrainTick = 0.1;  // seconds of game time

  // --- scene fields (and NitroBoost's gas, nitro_button, nitrobtnimage,
  // Nitro_value, nitrouse) ---
  Ref<FollowCamera> followCamera;  // its target car is the car boosted
  float Maxspeed_atNitro = 600;    // km/h while boosting
  float BrakeTorque_atNitro = 0;   // N*m while boosting (set in the scene)
  float EngineTorque_atNitro = 0;  // N*m while boosting (set in the scene)
  Ref<AudioSource> resetnitro_sound;  // played on every refill

  static constexpr Instance<NitroCustom, InstanceRule::FirstLive> instance{};
  static constexpr ServiceField<&PlayState::nitroBoosting> isNitro{};  // a boost is on

  // The car's own values saved at the boost's first press (for tests and tools).
  float defaultSpeed() const { return DefaultSpeed; }
  float defaultBrakeTorque() const { return DefaultBrakeTorque; }
  float defaultEngineTorque() const { return DefaultEngineTorque; }

  void onEnable() override;
  void onStart() override;

 protected:
  const NitroStyle& style() const override;
  NitroCarValues boostValues() const override;
  VehicleController* carToBoost() const override;
  FollowCamera* limitsCamera() const override { return followCamera.get(); }
  void setBoostFlag(bool on) override { isNitro = on; }
  bool boostFlag() const override { return isNitro; }
  void savedOwnValues(const NitroCarValues& v) override;
  void onRefill() override;

 private:
  float DefaultSpeed = 0;
  float DefaultBrakeTorque = 0;
  float DefaultEngineTorque = 0;
};

}  // namespace sd
