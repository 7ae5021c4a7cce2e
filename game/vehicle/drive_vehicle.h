// DriveVehicle: the driver character getting into and out of a car.
//
// Sits on the third-person driver. While the character's collider stays in a
// trigger tagged "HandleTrigger" the "get in" button shows; when F is held or
// GetIn_OutController::driving is set, boarding of that handle's car starts.
// Boarding is a seven-phase machine stepped in the physics step, each phase
// waiting for the animator's clip of the phase (normalised time on layer 0):
//
//   Idle      walk to the handle (3 u/s, 250 deg/s), character controls off;
//             at the handle: "CarStatus" 1, "DriveCar" true, play "Drive Car"
//   OpenDoor  door to 45 deg (300 deg/s) once the clip is past 0.6
//   inCar     on-foot camera off; to the seat past 0.3, else straighten locally
//   RollDoor  door shut (250 deg/s) past 0.5; then the door-close sound
//   Sit       driving: vehicle camera and car controls on, handle trigger off,
//             car dynamic; left once the clip has played and F is held or
//             driving is false
//   OutCar    door to 45 deg past 0.1, back to the handle past 0.3
//   CloseDoor vehicle camera and car panel off, handle trigger on, car
//             kinematic; past 0.5 the character stands free, upright, controls
//             on, and the machine is back at Idle
//
// A driver thrown out as a ragdoll (Ragdoll on the character, active) belongs to
// the physics: the machine stands still and handle triggers are ignored, so the
// limp body is neither walked to the door nor does the crashed car get frozen.
//
// Entering a phase p with value v sets the animator float "CarStatus" = v and the
// current state's normalised time to 0. Every phase change emits
// {"type":"boarding","phase":<name>} to the events stream.
//
// The character's parts switched by ComponentsStatus are listed in the
// CharacterComponents record, set in the scene as one object:
//   "characterComponents": {"myRigidbody": ".", "myCollider": ".", ...}
#pragma once

#include <string_view>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace sd {

class Animator;
class AudioSource;
class CarComponents;
class CharacterInput;
class CharacterMovement;
class Collider;
class NavObstacle;
class OrbitCamera;
class RigidBody;

// The character's own parts that are switched off while it is in a car.
struct CharacterComponents {
  Ref<RigidBody> myRigidbody;
  Ref<Collider> myCollider;
  Ref<NavObstacle> myNavMeshObstacle;
  Ref<CharacterMovement> myThirdPersonCharacter;  // movement controller
  Ref<CharacterInput> myThirdPersonUserControl;   // input reader
  Ref<OrbitCamera> thirdPersonCamera;             // its camera
};

// The boarding phases, in the order of a full cycle.
enum class PlayerCarStatus { Idle = 0, OpenDoor = 1, inCar = 2, RollDoor = 3, Sit = 4, OutCar = 5, CloseDoor = 6 };

const char* playerCarStatusName(PlayerCarStatus s);

class DriveVehicle : public Component {
 public:
  CharacterComponents characterComponents;
  PlayerCarStatus playerCarStatus = PlayerCarStatus::Idle;
  bool gettingOnCar = false;      // the machine runs
  bool iskienamaticonce = false;  // the car was made dynamic on sitting, not yet kinematic again
  Ref<Animator> m_Animator;       // taken from the character at start
  Ref<CarComponents> carComponents;  // the car being boarded
  Ref<Transform> handleTrigger, door, sitPoint;  // copied from carComponents
  Ref<AudioSource> doorclose;                    // the car's DoorClose_Sound

  // Switches the character's own parts: on foot (true) or seated (false).
  void ComponentsStatus(bool active);
  // One step of the boarding machine.
  void GetinCar();

  void onStart() override;
  void onPhysicsStep() override;
  void onTriggerStay(Collider& other) override;
  void onTriggerExit(Collider& other) override;

 private:
  void enter(PlayerCarStatus phase, float carStatus);
  void setPhase(PlayerCarStatus phase);
  float clipTime() const;
  void stepIdle();
  void stepSit();
  void stepCloseDoor();
  bool ragdolled() const;
};

// The record is read from one scene object with a reference per part.
template <>
struct FieldCodec<CharacterComponents> {
  static void read(CharacterComponents& out, const Value& v, LoadContext& ctx);
  static void remap(CharacterComponents& c, const std::function<HandleTarget*(HandleId)>& map);
};

}  // namespace sd
