// VehicleController: a four-wheeled car on Bullet's raycast vehicle.
//
// Put it on an object with a RigidBody (the chassis) and, usually, a box
// Collider for the body shell. Wheels are four suspension rays; their visuals
// are optional child objects "WheelFL", "WheelFR", "WheelRL", "WheelRR" (or the
// wheel* fields), placed by the author where the wheels hang with the springs
// at rest and moved every frame to the simulated wheel pose. Without visuals the
// wheels sit at +-trackWidth/2, wheelY, +-wheelBase/2 (front is +Z).
//
// Controls: each physics step the car takes one VehicleControls from, in order
// of priority:
//   1. an external driver (autopilot, race opponent, script) that called drive()
//      within the last 0.1 s of game time;
//   2. the player, when `playerControlled`: the "Vertical" and "Horizontal"
//      axes of sd::Input (keyboard, and whatever the on-screen wheel, tilt or
//      buttons feed into them through Input::setVirtualAxis), Space to brake,
//      and the PedalController components referenced by gasPedal, brakePedal,
//      leftButton and rightButton;
//   3. nothing (all zero).
// A held controller (setHeld: a car waiting for the start) takes none of them:
// it stands on its full brakes with the wheels straight until it is let go.
// A disabled controller (component disabled) drives nothing and holds the car
// with a light parking brake; its suspension keeps working.
//
// Units: torques in N*m at the wheels (shared by the driven wheels), speeds in
// km/h, masses in kg, lengths in m, angles in degrees.
//
// In a prefab (the values of the "light" preset; wheels hang from y = -0.25):
//   {"name": "Car", "tag": "Player", "components": [
//      {"type": "RigidBody"},
//      {"type": "Collider", "size": [1.8, 0.9, 4.2], "center": [0, 0.15, 0]},
//      {"type": "VehicleController", "mass": 950, "engineTorque": 1900,
//       "brakeTorque": 3200, "maxSpeed": 140, "grip": 1.25, "suspensionStiffness": 28,
//       "centerOfMassHeight": -0.2, "wheelRadius": 0.32, "driveWheels": 1,
//       "gasPedal": "Canvas/Drive/Gas"}],
//    "children": [{"name": "WheelFL", "position": [-0.8, -0.25, 1.3]}, ...]}
// or call "applyTuning" with "light", "heavy" or "sport". Wheel objects carry no
// colliders (they are moved every step).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/physics/physics_world.h"
#include "platform/vehiclephysics/pedal_controller.h"
#include "platform/vehiclephysics/vehicle_controls.h"

class btRaycastVehicle;
class btVehicleRaycaster;

namespace sd {

class RigidBody;

// A set of car data: what makes one kind of car handle the way it does. The
// game's kinds live in content/vehicle_tunings.json (VehicleTuning::find), the
// one source the content tools read too:
//   "light" - a small quick hatchback: light, eager, a little tail-happy;
//   "heavy" - a heavy pick-up: lots of torque, soft springs, slower steering;
//   "sport" - a low grippy sports car: fast, stiff, planted.
// The defaults below are a middling car, and what a field the file leaves out
// keeps.
struct VehicleTuning {
  float engineTorque = 2200;   // N*m at the driven wheels
  float brakeTorque = 5000;    // N*m over all four wheels
  float maxSpeed = 160;        // km/h; the engine stops pushing beyond it
  float maxReverseSpeed = 35;  // km/h
  float mass = 1200;           // kg, given to the RigidBody at creation (0: keep the body's)
  float grip = 1.4f;                  // tyre friction coefficient
  float suspensionStiffness = 30;     // spring rate per kg of car (N/m/kg)
  float suspensionDamping = 0.45f;    // fraction of critical damping
  float suspensionRestLength = 0.3f;
  float suspensionTravel = 0.25f;
  float centerOfMassHeight = -0.25f;  // below the object's origin keeps it upright
  float wheelRadius = 0.35f;
  float maxSteerAngle = 34;
  float highSpeedSteerAngle = 9;      // at maximum speed
  float antiRoll = 6000;              // N per m of left/right spring difference
  float downforce = 1.2f;             // N per (m/s)^2
  int driveWheels = 2;                // 0 rear, 1 front, 2 all wheels

  // The tuning `name` of the current engine's content folder; nullptr when
  // unknown (the file is read once per engine; its errors are logged then).
  static const VehicleTuning* find(std::string_view name);
};

// The controller is a VehicleTuning: the tuning's fields are its scene fields,
// and engineTorque, brakeTorque, maxSpeed and maxReverseSpeed are also the
// values the game reads and writes while driving (the nitro boosts them).
class VehicleController : public Component, public PhysicsStepListener, public VehicleTuning {
 public:
  // --- data beyond the tuning (scene / prefab fields) ---------------------------
  float wheelBase = 2.6f;    // front-to-rear wheel distance (no visuals)
  float trackWidth = 1.6f;   // left-to-right wheel distance (no visuals)
  float wheelY = 0.0f;       // height of the suspension tops (no visuals)
  float steerSpeed = 4;      // full steering lock per second (input smoothing)
  float airControl = 3;      // rad/s^2 per unit of tilt: levels the car in the air
  float parkingBrake = 0.3f; // fraction of brakeTorque held while disabled
  // Traction control and anti-lock brakes for boosts: a wheel never drives or
  // brakes harder than its tyre can take under the load on it, so the tyre
  // keeps most of its grip for cornering, unless the car's own engine and
  // brakes (the torques it was made with, or given by applyTuning) ask for more:
  // those act as they always do. Races turn it on: the race nitro's torques
  // would otherwise spin the driven wheels, and the car with them, in a bend.
  bool tractionControl = false;
  // Whether the wheels' objects follow the simulated wheels every step. Off for
  // a car nobody sees drawn (a race opponent in a headless run): placing them
  // costs about as much as the wheels' own suspension and tyre work.
  bool wheelVisuals = true;
  bool playerControlled = true;
  Ref<PedalController> gasPedal, brakePedal, leftButton, rightButton;
  Ref<Transform> wheelFL, wheelFR, wheelRL, wheelRR;

  VehicleController() = default;
  VehicleController(const VehicleController& o);
  ~VehicleController() override;

  // Speed of the car in km/h (always >= 0). A value written with
  // setCurrentSpeed is read back until the next physics step measures anew.
  float currentSpeed() const;
  void setCurrentSpeed(float kmh) { s_.speedOverride = kmh; }
  // Speed along the car's own forward axis in m/s (negative when reversing).
  float forwardSpeed() const;

  // External driver: these controls win over the player's for the next 0.1 s
  // of game time (call every step or frame to keep driving).
  void drive(const VehicleControls& c);
  // Hands the car back to the player (or to nothing) at once.
  void releaseDrive() { s_.externalAge = kExternalHold + 1; }
  // Holds the car on its brakes, whoever asks to drive it, until setHeld(false).
  void setHeld(bool on) { s_.held = on; }
  bool held() const { return s_.held; }
  // The controls applied at the last physics step.
  const VehicleControls& controls() const { return s_.applied; }

  // Wheels touching the ground at the last step (0..4).
  int wheelsOnGround() const { return s_.wheelsOnGround; }
  bool grounded() const { return s_.wheelsOnGround > 0; }
  RigidBody* body() const;

  // Copies a tuning into the fields (and the body's mass / centre of mass).
  void applyTuning(const VehicleTuning& t);
  // The same by tuning name; logs an error and changes nothing when unknown.
  void applyTuningNamed(const std::string& name);

  void onCreate() override;
  void onDestroy() override;
  void beforePhysicsStep() override;

 private:
  class Vehicle;
  friend class Vehicle;
  static constexpr int kExternalHold = 6;  // physics steps
  void ensureVehicle();
  void dropVehicle();
  void beforeVehicleStep(float dt);
  void afterVehicleStep(float dt);
  void placeWheelVisuals();
  VehicleControls readPlayer() const;
  Transform* wheelVisual(int i) const;
  // The physics world the controller joined, null once it is gone.
  PhysicsWorld* physicsWorld() const;

  // Run-time state: a copied controller starts without any.
  struct State {
    State();
    State(const State&);
    ~State();
    State& operator=(const State&);
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<Vehicle> vehicle;
    std::weak_ptr<PhysicsWorld> world;  // expires with its engine
    uint64_t builtSerial = 0;
    float builtKey[8] = {};
    bool restCaptured = false;
    glm::vec3 wheelRest[4] = {};
    VehicleControls external;
    int externalAge = kExternalHold + 1;
    bool held = false;
    VehicleControls applied;
    float steer = 0;
    int wheelsOnGround = 0;
    float speedOverride = -1;
    float speed = 0;  // km/h, measured at the last step
    bool speedKnown = false;
    float stuckTime = 0;
    mutable Ref<Transform> foundWheel[4];  // wheel visuals found by name
    // The car's own torques: as made, or as its last applyTuning gave them.
    struct Own {
      float engineTorque = 0, brakeTorque = 0;
    } own;
  };
  State s_;
};

}  // namespace sd
