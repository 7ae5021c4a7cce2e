// NitroCustom: the nitro control of the single-player scene.
//
// The player holds the on-screen nitro button (or left Shift, which is also what
// the autopilot presses). While the boost is on, the car the follow camera
// follows gets the boost's maximum speed and torques, the throttle pedal is held
// for the player, the car's exhaust flame shows and the follow camera's
// field-of-view limits widen to 80..100 (50..60 after the boost). A 300-unit tank
// drains by `nitrouse` every 0.1 s of game time while the boost is on; the fill
// gauge on the button shows it. Ticks fall on a fixed 0.1 s grid from the press,
// so a full tank drains in 61 ticks (the tick that finds 0 still drains, to -5)
// and the 62nd tick, 6.2 s after the press, hides the button and its gauge and
// ends the boost. Refills (boost pads, refill pickups) bring the button back.
//
// The car's own maximum speed and torques are saved at every press and put back
// on that car when the boost ends. A press while already boosting saves the
// boost values as the car's own (and starts a second drain loop until the
// release), so that release leaves the boost values on the car. A release that
// follows no saving press (the button let go while no car was followed, or a
// second release) leaves the car's values alone.
//
// Placement: not on the nitro button's object (hiding the empty button would
// end the drain loop); a root object of its own keeps the keyboard working.
// Bind the button's HoldButton onDown / onUp to onButtonDown / onButtonUp.
//
// The live control is NitroCustom::instance (registered when enabled if none is
// live; null once destroyed), read by the boost pads and refill pickups.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "game/play_state.h"

namespace sd {

class AudioSource;
class FollowCamera;
class Image;
class VehicleController;

class NitroCustom : public Component {
 public:
  static constexpr float kFullTank = 300;    // units; also the gauge's divisor
  static constexpr double kDrainTick = 0.1;  // seconds of game time

  // --- scene fields ---
  Ref<GameObject> gas;  // the on-screen throttle pedal (PedalController and/or HoldButton)
  Ref<FollowCamera> followCamera;  // its target car is the car boosted
  float Nitro_value = kFullTank;   // tank content in units
  float Maxspeed_atNitro = 600;    // km/h while boosting
  float BrakeTorque_atNitro = 0;   // N*m while boosting (set in the scene)
  float EngineTorque_atNitro = 0;  // N*m while boosting (set in the scene)
  float nitrouse = 5;              // units per tick
  Ref<GameObject> nitro_button;    // hidden while the tank is empty
  Ref<Image> nitrobtnimage;        // the tank gauge (fill 0..1); its object hides with the button
  Ref<AudioSource> resetnitro_sound;  // played on every refill

  static constexpr Instance<NitroCustom, InstanceRule::FirstLive> instance{};
  static constexpr ServiceField<&PlayState::nitroBoosting> isNitro{};  // a boost is on

  // Starts a boost (nothing while the follow camera has no target car).
  void onButtonDown();
  // Ends the boost: pedal let go, camera limits back, the boosted car's own
  // values back, drain loops stopped.
  void onButtonUp();
  // Refills the tank, plays the refill sound and shows the button and gauge. A
  // running boost drains on from the full tank.
  void resetNitro();

  // The car's own values saved at the last press (for tests and tools).
  float defaultSpeed() const { return DefaultSpeed; }
  float defaultBrakeTorque() const { return DefaultBrakeTorque; }
  float defaultEngineTorque() const { return DefaultEngineTorque; }

  void onEnable() override;
  void onStart() override;
  void onFrame() override;

 private:
  Routine nitrodecrement();
  void setGauge(float fill);

  float DefaultSpeed = 0;
  float DefaultBrakeTorque = 0;
  float DefaultEngineTorque = 0;
  Ref<VehicleController> boostedCar_;  // the car whose values were saved and not yet put back
};

}  // namespace sd
