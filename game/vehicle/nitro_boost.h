// NitroBoost: the one boost mechanism behind both nitro controls, NitroCustom
// (single player) and NitroCustom1 (races). What differs between them is data
// (NitroStyle) and where the car and the cameras come from (the virtual hooks).
//
// A boost, step by step:
//   press    the car's own values are saved (only when this car is not already
//            boosted), the boost values are written, the exhaust flame shows,
//            the throttle pedal is held, the follow camera's field-of-view
//            limits widen, the boost flag goes up, one drain loop runs and, with
//            zoom ramps, the rig camera zooms out.
//   drain    every `drainTick` of game time on a fixed grid from the press:
//            while the tank is at 0 or above and the boost is on, it loses
//            `nitrouse` and the gauge shows the rest; otherwise the loop ends,
//            hiding the button (and the gauge, if the style says so) when the
//            tank is empty, and releases.
//   release  the pedal is let go, the camera limits narrow, the boosted car gets
//            its own values back (and the style's fixed after-boost values),
//            the flame goes out, the flag goes down, the drain loop stops and,
//            with zoom ramps, the rig camera zooms back in.
//
// However many presses (button, key, boost pads) come before it, a release puts
// back the values the car had before the first of them: presses while boosting
// keep the saved values and the one drain loop. A release with no boost on
// touches no car. A full tank held drains in 61 ticks (the tick that finds 0
// still drains, to -5); the 62nd, 6.2 s after the press, ends the boost.
//
// Zoom ramps (races): one step a frame, one ramp at a time. Zooming out adds
// `zoomStep` degrees up to the smaller of `zoomOutTop` and the follow camera's
// maximum, then hands over to zooming in, which takes `zoomStep` off down to
// the larger of `zoomInBottom` and the follow camera's minimum and stops there.
// The follow camera carries on choosing its field of view within its limits
// from wherever a ramp left it.
#pragma once

#include <optional>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/graphics.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

class Camera;

// Values a boost writes on the car; unset ones are left alone.
struct NitroCarValues {
  std::optional<float> maxSpeed, currentSpeed, brakeTorque, engineTorque;

  // The car's present values of the fields set in `like`.
  static NitroCarValues read(const VehicleController& car, const NitroCarValues& like);
  void writeTo(VehicleController& car) const;
};

struct NitroStyle {
  float fullTank = 300;    // units; also the gauge's divisor
  double drainTick = 0.1;  // seconds of game time
  // Written at release instead of the car's saved value.
  NitroCarValues fixedAfterRelease;
  float boostMinFov = 80, boostMaxFov = 90;
  float releaseMinFov = 55, releaseMaxFov = 60;
  bool pressNeedsCar = false;      // without a car a press does nothing at all
  bool hideGaugeWhenEmpty = false;  // the gauge's object hides with the button
  bool zoomRamps = false;
  float zoomStep = 5, zoomOutTop = 90, zoomInBottom = 55;
  const char* pressLog = nullptr;    // diagnostic lines, if any
  const char* releaseLog = nullptr;
};

class NitroBoost : public Component {
 public:
  // --- scene fields shared by both controls (registered by each) ---
  Ref<GameObject> gas;           // the on-screen throttle pedal
  Ref<GameObject> nitro_button;  // hidden while the tank is empty
  Ref<Image> nitrobtnimage;      // the tank gauge on the button (fill 0..1)
  float Nitro_value = 300;       // tank content in units
  float nitrouse = 5;            // units per drain tick

  // Starts a boost, or keeps the running one going (see the header comment).
  void onButtonDown();
  // Ends the boost; with none on, only the pedal, the camera limits and the
  // flag are reset.
  void onButtonUp();
  // Fills the tank and the gauge and shows the button (and the gauge). A running
  // boost drains on from the full tank.
  void resetNitro();
  // The keyboard's nitro key (left Shift) works like holding the button, in a
  // level and in a race alike.
  void onFrame() override;

  // A boost is on (this control's own view; the controls' isNitro mirrors it).
  bool boosting() const { return run_.on; }
  // The car boosted now (null when none).
  VehicleController* boostedCar() const { return run_.boostedCar.get(); }
  // The car's own values saved at the boost's first press.
  const NitroCarValues& savedValues() const { return run_.saved; }
  bool draining() const;
  // 1 zooming out, -1 zooming in, 0 no ramp running.
  int zoomRamp() const;

  // A control that goes away ends its boost (its drain loop ends with it).
  void onDisable() override;

 protected:
  virtual const NitroStyle& style() const = 0;
  // The values the car gets while boosting.
  virtual NitroCarValues boostValues() const = 0;
  // The car a press boosts (null: none).
  virtual VehicleController* carToBoost() const = 0;
  // The follow camera whose field-of-view limits the boost changes.
  virtual FollowCamera* limitsCamera() const = 0;
  // The camera the zoom ramps change (only asked with zoom ramps).
  virtual Camera* rigCamera() const { return nullptr; }
  virtual void setBoostFlag(bool on) = 0;
  virtual bool boostFlag() const = 0;
  // Told the car's own values at every boost's first press.
  virtual void savedOwnValues(const NitroCarValues&) {}
  virtual void onRefill() {}

  void setGauge(float fill);
  // Starts the drain loop unless one runs.
  void startDrain();
  // Starts a zoom ramp (1 out, -1 in), stopping the other one.
  void startZoom(int dir);

 private:
  Routine drainLoop();
  Routine zoomLoop(int dir);
  void putBack(VehicleController& car);

  // Run state; a copied control starts without any.
  struct Run {
    Run() = default;
    Run(const Run&) {}
    Run& operator=(const Run&) { return *this; }
    bool on = false;
    Ref<VehicleController> boostedCar;
    NitroCarValues saved;
    RoutineHandle drain;
    RoutineHandle ramp;
    int rampDir = 0;
  };
  Run run_;
};

}  // namespace sd
