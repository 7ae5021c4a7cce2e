/*
 * Walks a character through boarding a car, riding in it and getting out again. A handle trigger
 * copies the car's references and sets the flag that lets the physics step run the machine; from
 * then on the current phase and the animator's clip time decide what moves. Sitting down turns on
 * the vehicle camera and controls and frees the car body, and the closing phase undoes this before
 * the character is detached. The codec near the end loads the list of character parts that get
 * switched off for the ride.
 */
#include "game/vehicle/drive_vehicle.h"

#include <string>

#include "engine/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/frontend/player_selection.h"
#include "game/vehicle/car_components.h"
#include "game/vehicle/get_in_out_controller.h"
#include "game/vehicle/level_in_play.h"
#include "platform/character/character_input.h"
#include "platform/character/character_movement.h"
#include "platform/character/nav_obstacle.h"
#include "platform/character/orbit_camera.h"
#include "platform/character/ragdoll.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {
namespace {

constexpr float kMoveSpeed = 3.0f;        // units per second toward handle or seat
constexpr float kTurnSpeed = 250.0f;      // degrees per second toward handle or seat
constexpr float kLocalTurnSpeed = 500.0f;  // straightening inside the car
constexpr float kDoorOpenAngle = 45.0f;
constexpr float kDoorOpenSpeed = 300.0f;  // opening from outside
constexpr float kDoorSpeed = 250.0f;      // every other door move

// Close enough to stand "at" a pose: the parenting to the seat recomputes the
// local pose every step, so the world pose never lands bit-exactly.
constexpr float kPositionEpsilon = 1e-4f;
constexpr float kAngleEpsilon = 0.05f;

const glm::quat kIdentity(1, 0, 0, 0);

glm::quat doorOpen() { return Transform::fromEuler({0.0f, kDoorOpenAngle, 0.0f}); }

// Turns by one step's share only, so it has to be called on every step until the door arrives. A
// full 45 degree swing at 300 degrees per second takes 0.15 s.
void turnDoor(Transform& door, const glm::quat& target, float speed) {
  door.setLocalRotation(rotateTowards(door.localRotation(), target, speed * deltaTime()));
}

// Moves and turns `t` toward `target`; true once it stands there.
bool approach(Transform& t, const Transform& target) {
  // Position and rotation advance independently at their own speeds, and the result is true only
  // when both have arrived. Starting 1.5 units away takes at least 0.5 s.
  const float dt = deltaTime();
  t.setPosition(moveTowards(t.position(), target.position(), kMoveSpeed * dt));
  t.setRotation(rotateTowards(t.rotation(), target.rotation(), kTurnSpeed * dt));
  return glm::length(t.position() - target.position()) <= kPositionEpsilon &&
         angleBetween(t.rotation(), target.rotation()) <= kAngleEpsilon;
}

bool exitKeyHeld() { return input().getKey(Key::F); }

}  // namespace

const char* playerCarStatusName(PlayerCarStatus s) {
  switch (s) {
    case PlayerCarStatus::Idle: return "Idle";
    case PlayerCarStatus::OpenDoor: return "OpenDoor";
    case PlayerCarStatus::inCar: return "inCar";
    case PlayerCarStatus::RollDoor: return "RollDoor";
    case PlayerCarStatus::Sit: return "Sit";
    case PlayerCarStatus::OutCar: return "OutCar";
    case PlayerCarStatus::CloseDoor: return "CloseDoor";
  }
  // Reached only by a value outside the enum; the phase is also a registered field, so it need not
  // come from this code.
  return "?";
}

// Prefers an animator on the character itself and falls back to one among its children. Without
// either, clipTime() stays at 0 and no phase that waits for a clip can end.
void DriveVehicle::onStart() {
  iskienamaticonce = false;
  Animator* a = getComponent<Animator>();
  if (!a) a = gameObject().getComponentInChildren<Animator>(true);
  m_Animator = a;
}

// A character without a Ragdoll component counts as not ragdolled, so the component is optional.
bool DriveVehicle::ragdolled() const {
  const Ragdoll* body = getComponent<Ragdoll>();
  return body && body->active();
}

void DriveVehicle::onPhysicsStep() {
  if (gettingOnCar && !ragdolled()) GetinCar();
}

// Can run many times during one overlap, so all it does must be repeatable. It copies references
// and sets the flag but leaves playerCarStatus alone, so a cycle already under way continues from
// its phase.
void DriveVehicle::onTriggerStay(Collider& other) {
  if (PlayerSelection::_instance)
    logInfo("iam in mainmenu getincar....................................................");
  GameObject& trigger = other.gameObject();
  if (!trigger.compareTag("HandleTrigger") || ragdolled()) return;
  GetIn_OutController* controller = GetIn_OutController::instance.get();
  if (controller && controller->getInVehicle) controller->getInVehicle->setActive(true);
  // Returning here leaves the button visible: the character is at the handle but nothing has asked
  // to board yet.
  if (!exitKeyHeld() && !GetIn_OutController::driving) return;
  auto* link = trigger.getComponent<Player_CarComponent_Script>();
  // A handle without a linked car record must not start the machine, so this check comes before
  // any field is changed.
  if (!link || !link->Having_CarComponet) return;
  CarComponents& car = *link->Having_CarComponet;
  carComponents = &car;
  doorclose = car.DoorClose_Sound;
  door = car.door;
  handleTrigger = car.handleTrigger;
  sitPoint = car.sitPoint;
  gettingOnCar = true;
  if (controller && controller->getInVehicle) controller->getInVehicle->setActive(false);
}

void DriveVehicle::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag("HandleTrigger")) return;
  GetIn_OutController* controller = GetIn_OutController::instance.get();
  if (controller && controller->getInVehicle) controller->getInVehicle->setActive(false);
}

// Every part is optional and is skipped when its reference is empty. Seated, the body turns
// kinematic and its collider goes off, so physics does not push against the scripted moves.
void DriveVehicle::ComponentsStatus(bool active) {
  CharacterComponents& c = characterComponents;
  if (c.myThirdPersonUserControl) c.myThirdPersonUserControl->setEnabled(active);
  if (c.thirdPersonCamera) c.thirdPersonCamera->setEnabled(active);
  if (c.myThirdPersonCharacter) c.myThirdPersonCharacter->setEnabled(active);
  if (c.myNavMeshObstacle) c.myNavMeshObstacle->setEnabled(active);
  if (c.myRigidbody) {
    c.myRigidbody->setCollisionDetectionMode(active ? CollisionDetection::Continuous
                                                    : CollisionDetection::ContinuousSpeculative);
    // stepIdle() calls this on every step of the walk, so the comparison limits setKinematic() to
    // real changes.
    if (c.myRigidbody->isKinematic != !active) c.myRigidbody->setKinematic(!active);
  }
  if (c.myCollider) c.myCollider->setEnabled(active);
}

float DriveVehicle::clipTime() const { return m_Animator ? m_Animator->normalizedTime(0) : 0.0f; }

// The early return keeps the event stream to one "boarding" event per actual change.
void DriveVehicle::setPhase(PlayerCarStatus phase) {
  if (phase == playerCarStatus) return;
  playerCarStatus = phase;
  emitEvent("boarding", {{"phase", playerCarStatusName(phase)}});
}

// The clip is rewound along with the phase change. Otherwise the next step would still read a time
// of 1 or more and end the new phase at once.
void DriveVehicle::enter(PlayerCarStatus phase, float carStatus) {
  if (m_Animator) {
    m_Animator->setFloat("CarStatus", carStatus);
    m_Animator->setNormalizedTime(0, 0);
  }
  setPhase(phase);
}

// Runs one step of the current phase. The handle, seat and car record are required in every phase;
// the door is optional and is tested where it is turned.
void DriveVehicle::GetinCar() {
  if (!handleTrigger || !sitPoint || !carComponents) {
    // The car went away mid-boarding (its scene is being unloaded).
    gettingOnCar = false;
    return;
  }
  // Read once before the switch, so the whole step acts on the same clip time even when enter()
  // rewinds the clip partway through.
  const float t = clipTime();
  Transform& self = transform();
  switch (playerCarStatus) {
    case PlayerCarStatus::Idle:
      stepIdle();
      break;
    case PlayerCarStatus::OpenDoor:
      if (t > 0.6f && door) turnDoor(*door, doorOpen(), kDoorOpenSpeed);
      // The clip's end, not the door's angle, finishes the phase, so a missing door does not hold
      // up boarding.
      if (t >= 1) enter(PlayerCarStatus::inCar, 2);
      break;
    case PlayerCarStatus::inCar:
      if (GetIn_OutController* c = GetIn_OutController::instance.get())
        if (c->playerCamera) c->playerCamera->setEnabled(false);
      // The result of approach() is ignored because the clip decides when the phase ends. Until
      // 0.3 the character only turns to match the seat's axes, since it is already a child of the
      // seat.
      if (t > 0.3f)
        approach(self, *sitPoint);
      else
        self.setLocalRotation(
            rotateTowards(self.localRotation(), kIdentity, kLocalTurnSpeed * deltaTime()));
      if (t >= 1) enter(PlayerCarStatus::RollDoor, 3);
      break;
    case PlayerCarStatus::RollDoor:
      if (t > 0.5f && door) turnDoor(*door, kIdentity, kDoorSpeed);
      if (t >= 1) {
        enter(PlayerCarStatus::Sit, 4);
        // Plays once per boarding, because enter() has already moved the machine to Sit and this
        // case will not run again in the cycle.
        if (doorclose) doorclose->Play();
      }
      break;
    case PlayerCarStatus::Sit:
      stepSit();
      // Waiting for the full clip means that an F still held from boarding cannot cut the
      // sitting-down animation short.
      if (t >= 1 && (exitKeyHeld() || !GetIn_OutController::driving))
        enter(PlayerCarStatus::OutCar, 5);
      break;
    case PlayerCarStatus::OutCar:
      // The branches exclude each other, so the door turns only between 0.1 and 0.3 of the clip.
      // The swing itself needs 45 / 250 = 0.18 s.
      if (t > 0.3f)
        approach(self, *handleTrigger);
      else if (t > 0.1f && door)
        turnDoor(*door, doorOpen(), kDoorSpeed);
      if (t >= 1) enter(PlayerCarStatus::CloseDoor, 6);
      break;
    case PlayerCarStatus::CloseDoor:
      stepCloseDoor();
      break;
  }
}

void DriveVehicle::stepIdle() {
  Transform& self = transform();
  // Attached to the seat before the walk starts, so the character is carried along if the car
  // moves. The comparison skips the call once the parent is right.
  if (self.parent() != sitPoint.get()) self.setParent(sitPoint.get(), true);
  // Controls and physics go off before approach() moves the character, so they do not compete with
  // it for the pose.
  ComponentsStatus(false);
  if (!approach(self, *handleTrigger)) return;
  if (m_Animator) {
    m_Animator->setFloat("CarStatus", 1);
    m_Animator->setBool("DriveCar", true);
    m_Animator->play("Drive Car", 0);
  }
  // Uses setPhase() and not enter() because the animator values were set above and play() has just
  // started the clip.
  setPhase(PlayerCarStatus::OpenDoor);
}

// Runs on every physics step of the ride, so its settings are reapplied continuously. Two flags
// guard the parts that are done once: activating the camera object and making the car dynamic.
void DriveVehicle::stepSit() {
  GetIn_OutController* c = GetIn_OutController::instance.get();
  GameObject& carObject = carComponents->gameObject();
  VehicleController* vehicle = carObject.getComponent<VehicleController>();
  if (c && c->vehicleCamera) {
    FollowCamera& cam = *c->vehicleCamera;
    if (!c->Vehiclecambool) {
      c->Vehiclecambool = true;
      cam.gameObject().setActive(true);
    }
    cam.setEnabled(true);
    cam.setTarget(vehicle);
  }
  if (c && c->playerUI) c->playerUI->setActive(false);
  const LevelInPlay* level = LevelInPlay::instance.get();
  // A level that holds the driving controls keeps the panel from being shown; since this is tested
  // on each step, the panel appears as soon as the hold ends.
  if (c && c->carUI && !(level && level->holdsDrivingControls())) c->carUI->setActive(true);
  // An inactive handle keeps the trigger from starting another boarding during the ride.
  // stepCloseDoor() turns it back on.
  handleTrigger->gameObject().setActive(false);
  // The camera's target is the boarded car (set just above); going through the
  // boarded car keeps this working after a failure cleared the camera's target.
  if (vehicle) vehicle->setEnabled(true);
  // Done once per ride, so a kinematic state set elsewhere while driving is not overridden on the
  // next step.
  if (!iskienamaticonce) {
    iskienamaticonce = true;
    if (RigidBody* rb = carObject.getComponent<RigidBody>()) rb->setKinematic(false);
  }
}

void DriveVehicle::stepCloseDoor() {
  GetIn_OutController* c = GetIn_OutController::instance.get();
  if (c && c->vehicleCamera) c->vehicleCamera->setEnabled(false);
  if (c && c->carUI) c->carUI->setActive(false);
  handleTrigger->gameObject().setActive(true);
  // Makes the car kinematic only if stepSit() released it, and clears the flag so that the next
  // ride can release it again.
  if (iskienamaticonce) {
    iskienamaticonce = false;
    if (RigidBody* rb = carComponents->gameObject().getComponent<RigidBody>())
      rb->setKinematic(true);
  }
  const float t = clipTime();
  // Tested before the 0.2 branch, so the door is turned only between 0.2 and 0.5. Clearing
  // gettingOnCar stops the machine until a handle trigger starts it again.
  if (t > 0.5f) {
    gettingOnCar = false;
    Transform& self = transform();
    // Detached before the controls and the dynamic body come back, so the character does not walk
    // about as a child of the seat.
    self.setParent(nullptr, true);
    ComponentsStatus(true);
    // Keeps the heading and drops pitch and roll picked up from the car: angles of (10, 90, 5)
    // become (0, 90, 0).
    self.setEulerAngles({0.0f, self.eulerAngles().y, 0.0f});
    setPhase(PlayerCarStatus::Idle);
    return;
  }
  if (t > 0.2f) {
    // Only a handle object that carries the car's record itself shuts the door.
    if (auto* handleCar = handleTrigger->gameObject().getComponent<CarComponents>()) {
      if (handleCar->door) {
        logInfo("handleTrigger" + handleCar->door->gameObject().name());
        turnDoor(*handleCar->door, kIdentity, kDoorSpeed);
      }
      if (m_Animator) m_Animator->setBool("DriveCar", false);
    }
  }
}

// --- the record as a scene field ---------------------------------------------

void FieldCodec<CharacterComponents>::read(CharacterComponents& out, const Value& v,
                                           LoadContext& ctx) {
  if (!v.isObject()) detail::wrongType(v, "object");
  // Parts absent from the object keep the reference they had, while an unknown key is an error, so
  // a misspelt name does not pass unnoticed.
  for (const auto& [key, item] : v.members()) {
    try {
      if (key == "myRigidbody") FieldCodec<Ref<RigidBody>>::read(out.myRigidbody, item, ctx);
      else if (key == "myCollider") FieldCodec<Ref<Collider>>::read(out.myCollider, item, ctx);
      else if (key == "myNavMeshObstacle")
        FieldCodec<Ref<NavObstacle>>::read(out.myNavMeshObstacle, item, ctx);
      else if (key == "myThirdPersonCharacter")
        FieldCodec<Ref<CharacterMovement>>::read(out.myThirdPersonCharacter, item, ctx);
      else if (key == "myThirdPersonUserControl")
        FieldCodec<Ref<CharacterInput>>::read(out.myThirdPersonUserControl, item, ctx);
      else if (key == "thirdPersonCamera")
        FieldCodec<Ref<OrbitCamera>>::read(out.thirdPersonCamera, item, ctx);
      else
        throw LoadError("unknown part (myRigidbody, myCollider, myNavMeshObstacle, "
                        "myThirdPersonCharacter, myThirdPersonUserControl, thirdPersonCamera)");
    } catch (const LoadError& e) {
      // Rethrown with the key in front, so the message names the part that failed, as in
      // "myCollider: ...".
      throw LoadError(key + ": " + e.what());
    }
  }
}

// Passes every reference of the record through the same map. A part added to the struct needs a
// line here and a branch in read(), or its reference is not remapped or cannot be loaded.
void FieldCodec<CharacterComponents>::remap(CharacterComponents& c,
                                            const std::function<HandleTarget*(HandleId)>& map) {
  FieldCodec<Ref<RigidBody>>::remap(c.myRigidbody, map);
  FieldCodec<Ref<Collider>>::remap(c.myCollider, map);
  FieldCodec<Ref<NavObstacle>>::remap(c.myNavMeshObstacle, map);
  FieldCodec<Ref<CharacterMovement>>::remap(c.myThirdPersonCharacter, map);
  FieldCodec<Ref<CharacterInput>>::remap(c.myThirdPersonUserControl, map);
  FieldCodec<Ref<OrbitCamera>>::remap(c.thirdPersonCamera, map);
}

// The strings are the names that scene data uses, so they must stay in step with the scenes even
// if a member is renamed.
SD_COMPONENT(DriveVehicle) {
  t.field("characterComponents", &DriveVehicle::characterComponents);
  t.field("playerCarStatus", &DriveVehicle::playerCarStatus);
  t.field("gettingOnCar", &DriveVehicle::gettingOnCar);
  t.field("iskienamaticonce", &DriveVehicle::iskienamaticonce);
  t.field("m_Animator", &DriveVehicle::m_Animator);
  t.field("carComponents", &DriveVehicle::carComponents);
  t.field("handleTrigger", &DriveVehicle::handleTrigger);
  t.field("door", &DriveVehicle::door);
  t.field("sitPoint", &DriveVehicle::sitPoint);
  t.field("doorclose", &DriveVehicle::doorclose);
  t.method("ComponentsStatus", &DriveVehicle::ComponentsStatus);
  t.method("GetinCar", &DriveVehicle::GetinCar);
}

}  // namespace sd
