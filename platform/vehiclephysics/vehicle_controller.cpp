#include "platform/vehiclephysics/vehicle_controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <btBulletDynamicsCommon.h>

#include "engine/engine.h"
#include "engine/physics/bullet_glm.h"
#include "engine/physics/bullet_ray.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "engine/value.h"

namespace sd {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kAirDrag = 0.35f;            // N per (m/s)^2
constexpr float kRollingResistance = 0.012f;  // of the car's weight, while coasting
constexpr float kOverSpeedDecel = 4.0f;       // m/s^2 above the top speed
// Traction control keeps a driven or braked wheel within 80 % of its tyre's
// grip, counting the cornering force it carries (Bullet's tyre weighs the
// lengthwise push at half against its grip, the sideways one in full).
constexpr float kTractionBudget = 0.8f;
const char* const kWheelNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};

// The tuning's fields by their names in scenes and in vehicle_tunings.json.
struct TuningField {
  const char* name;
  float VehicleTuning::*member;
};
constexpr TuningField kTuningFields[] = {
    {"engineTorque", &VehicleTuning::engineTorque},
    {"brakeTorque", &VehicleTuning::brakeTorque},
    {"maxSpeed", &VehicleTuning::maxSpeed},
    {"maxReverseSpeed", &VehicleTuning::maxReverseSpeed},
    {"mass", &VehicleTuning::mass},
    {"grip", &VehicleTuning::grip},
    {"suspensionStiffness", &VehicleTuning::suspensionStiffness},
    {"suspensionDamping", &VehicleTuning::suspensionDamping},
    {"suspensionRestLength", &VehicleTuning::suspensionRestLength},
    {"suspensionTravel", &VehicleTuning::suspensionTravel},
    {"centerOfMassHeight", &VehicleTuning::centerOfMassHeight},
    {"wheelRadius", &VehicleTuning::wheelRadius},
    {"maxSteerAngle", &VehicleTuning::maxSteerAngle},
    {"highSpeedSteerAngle", &VehicleTuning::highSpeedSteerAngle},
    {"antiRoll", &VehicleTuning::antiRoll},
    {"downforce", &VehicleTuning::downforce},
};
constexpr const char* kTuningFile = "vehicle_tunings.json";

VehicleTuning parseTuning(const std::string& name, const Value& v) {
  if (!v.isObject()) throw std::runtime_error("tuning '" + name + "' is not an object");
  VehicleTuning t;
  for (const auto& [key, value] : v.members()) {
    const std::string where = "tuning '" + name + "', field '" + key + "'";
    if (key == "driveWheels") {
      const double n = value.isNumber() ? value.asNumber() : -1;
      if (n != 0 && n != 1 && n != 2) throw std::runtime_error(where + ": expected 0, 1 or 2, got " + value.dump());
      t.driveWheels = static_cast<int>(n);
      continue;
    }
    const TuningField* f = nullptr;
    for (const TuningField& candidate : kTuningFields)
      if (key == candidate.name) f = &candidate;
    if (!f) throw std::runtime_error(where + ": no such field");
    if (!value.isNumber() || !std::isfinite(value.asNumber()))
      throw std::runtime_error(where + ": expected a number, got " + value.dump());
    t.*(f->member) = static_cast<float>(value.asNumber());
  }
  return t;
}

// The engine's content/vehicle_tunings.json, read on first use. A damaged file
// or a bad entry is logged (naming the file, the tuning and the field) and
// leaves that tuning unknown; the good ones stay usable.
struct TuningTable {
  explicit TuningTable(Engine& e) {
    const std::filesystem::path path = e.contentDir() / kTuningFile;
    Value root;
    try {
      std::ifstream in(path, std::ios::binary);
      if (!in) throw std::runtime_error("cannot be read");
      std::ostringstream text;
      text << in.rdbuf();
      root = parseJson(text.str());
    } catch (const std::exception& err) {
      logError(path.string() + ": " + err.what());
      return;
    }
    const Value* tunings = root.get("tunings");
    if (!tunings || !tunings->isObject()) {
      logError(path.string() + ": expected an object \"tunings\"");
      return;
    }
    for (const auto& [name, v] : tunings->members()) {
      try {
        entries.emplace_back(name, parseTuning(name, v));
      } catch (const std::exception& err) {
        logError(path.string() + ": " + err.what());
      }
    }
  }
  std::vector<std::pair<std::string, VehicleTuning>> entries;
};

// Wheel rays skip everything without contact response: a trigger lying on the
// road must not lift the car.
class SkipTriggersRaycaster : public btVehicleRaycaster {
 public:
  SkipTriggersRaycaster(btCollisionWorld& world, const btCollisionObject* self) : world_(world), self_(self) {}

  // The objects this step's four rays of `car` may meet, listed once before it updates.
  void gatherFor(const btRaycastVehicle& car) {
    const btTransform& chassis = car.getChassisWorldTransform();
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int i = 0; i < car.getNumWheels(); ++i) {
      const btWheelInfo& w = car.getWheelInfo(i);
      const btVector3 from = chassis(w.m_chassisConnectionPointCS);
      const btVector3 to =
          from + chassis.getBasis() * w.m_wheelDirectionCS * (w.getSuspensionRestLength() + w.m_wheelsRadius);
      lo.setMin(from);
      lo.setMin(to);
      hi.setMax(from);
      hi.setMax(to);
    }
    const btVector3 slack(0.05f, 0.05f, 0.05f);
    nearby_.gatherObjects(world_, lo - slack, hi + slack);
  }
  void forgetObjects() { nearby_.forgetObjects(); }

  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
    struct Closest : btCollisionWorld::ClosestRayResultCallback {
      Closest(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
      const btCollisionObject* self = nullptr;
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self || !o->hasContactResponse()) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
      }
    } cb(from, to);
    cb.self = self_;
    exactRayTest(world_, from, to, cb, &nearby_);
    if (!cb.hasHit()) return nullptr;
    // The vehicle applies friction to what it stands on, so it must be a body
    // (static colliders are Bullet bodies of mass 0).
    auto* body = const_cast<btRigidBody*>(btRigidBody::upcast(cb.m_collisionObject));
    if (!body) return nullptr;
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    return body;
  }

 private:
  btCollisionWorld& world_;
  const btCollisionObject* self_;
  // What lies under the car's wheels: the road and the other track meshes.
  NearbyGeometry nearby_;
};

}  // namespace

const VehicleTuning* VehicleTuning::find(std::string_view name) {
  for (auto& [n, t] : engine().service<TuningTable>().entries)
    if (name == n) return &t;
  return nullptr;
}

// Bullet's raycast vehicle, with our controls applied right before it updates
// (after every onPhysicsStep, so a driver's controls of this step count) and the
// assists right after.
class VehicleController::Vehicle : public btRaycastVehicle {
 public:
  Vehicle(const btVehicleTuning& t, btRigidBody* chassis, btVehicleRaycaster* rc, VehicleController& owner)
      : btRaycastVehicle(t, chassis, rc), owner_(owner) {}

  void updateAction(btCollisionWorld*, btScalar dt) override {
    if (getRigidBody()->isStaticOrKinematicObject()) {
      // Parked (kinematic): nothing to simulate, but keep the wheels on the ground.
      int onGround = 0;
      for (int i = 0; i < getNumWheels(); ++i) {
        rayCast(m_wheelInfo[i]);
        onGround += m_wheelInfo[i].m_raycastInfo.m_isInContact;
      }
      owner_.s_.wheelsOnGround = onGround;
      owner_.s_.speed = 0;
      owner_.s_.speedKnown = true;
      owner_.placeWheelVisuals();
      return;
    }
    owner_.beforeVehicleStep(dt);
    auto* rays = static_cast<SkipTriggersRaycaster*>(owner_.s_.raycaster.get());
    rays->gatherFor(*this);
    updateVehicle(dt);
    rays->forgetObjects();
    owner_.afterVehicleStep(dt);
    owner_.placeWheelVisuals();
  }

 private:
  VehicleController& owner_;
};

VehicleController::State::State() = default;
VehicleController::State::State(const State&) : State() {}
VehicleController::State::~State() = default;
VehicleController::State& VehicleController::State::operator=(const State&) { return *this; }

VehicleController::VehicleController(const VehicleController& o) = default;

VehicleController::~VehicleController() {
  if (PhysicsWorld* w = physicsWorld()) {
    dropVehicle();
    w->removeStepListener(*this);
  }
}

PhysicsWorld* VehicleController::physicsWorld() const { return s_.world.lock().get(); }

RigidBody* VehicleController::body() const { return getComponent<RigidBody>(); }

float VehicleController::currentSpeed() const {
  if (s_.speedOverride >= 0) return s_.speedOverride;
  if (s_.vehicle && s_.speedKnown) return s_.speed;
  RigidBody* rb = body();
  return rb ? glm::length(rb->velocity()) * 3.6f : 0.0f;
}

float VehicleController::forwardSpeed() const {
  RigidBody* rb = body();
  if (!rb) return 0;
  return glm::dot(rb->velocity(), rb->rotation() * glm::vec3(0, 0, 1));
}

void VehicleController::drive(const VehicleControls& c) {
  s_.external = c;
  s_.externalAge = 0;
}

void VehicleController::applyTuning(const VehicleTuning& t) {
  static_cast<VehicleTuning&>(*this) = t;
  s_.own = {engineTorque, brakeTorque};
  if (RigidBody* rb = body()) {
    if (mass > 0) rb->mass = mass;
    rb->centerOfMass = glm::vec3(0, centerOfMassHeight, 0);
  }
}

void VehicleController::applyTuningNamed(const std::string& name) {
  const VehicleTuning* t = VehicleTuning::find(name);
  if (!t) {
    logError("unknown vehicle tuning '" + name + "' on '" + gameObject().path() +
             "' (not in " + kTuningFile + ")");
    return;
  }
  applyTuning(*t);
}

void VehicleController::onCreate() {
  s_.own = {engineTorque, brakeTorque};
  s_.world = engine().weakService<PhysicsWorld>();
  physicsWorld()->addStepListener(*this);
  if (RigidBody* rb = body()) {
    if (mass > 0) rb->mass = mass;
    rb->centerOfMass = glm::vec3(0, centerOfMassHeight, 0);
  }
}

void VehicleController::onDestroy() {
  PhysicsWorld* w = physicsWorld();
  if (!w) return;
  dropVehicle();
  w->removeStepListener(*this);
  s_.world.reset();
}

Transform* VehicleController::wheelVisual(int i) const {
  const Ref<Transform>* refs[4] = {&wheelFL, &wheelFR, &wheelRL, &wheelRR};
  if (Transform* t = refs[i]->get()) return t;
  // The child of that name, found once (and again should it go).
  Ref<Transform>& found = s_.foundWheel[i];
  if (Transform* t = found.get(); t && t->parent() == &transform()) return t;
  GameObject* o = gameObject().find(kWheelNames[i]);
  found = o ? Ref<Transform>(&o->transform()) : Ref<Transform>();
  return o ? &o->transform() : nullptr;
}

void VehicleController::dropVehicle() {
  PhysicsWorld* w = physicsWorld();
  if (s_.vehicle && w && w->hasAction(*s_.vehicle)) w->removeAction(*s_.vehicle);
  s_.vehicle.reset();
  s_.raycaster.reset();
}

void VehicleController::beforePhysicsStep() { ensureVehicle(); }

void VehicleController::ensureVehicle() {
  if (!gameObject().activeInHierarchy()) return;
  RigidBody* rb = body();
  PhysicsWorld* w = physicsWorld();
  if (!rb || !rb->native() || !w) {
    dropVehicle();
    return;
  }
  if (!rb->inWorld()) w->refresh();
  if (!rb->inWorld()) return;
  if (!s_.restCaptured) {
    // Where the author hung the wheels, before the simulation moves them.
    Transform& car = transform();
    for (int i = 0; i < 4; ++i) {
      float x = (i % 2 == 0 ? -0.5f : 0.5f) * trackWidth;
      float z = (i < 2 ? 0.5f : -0.5f) * wheelBase;
      s_.wheelRest[i] = glm::vec3(x, wheelY, z);
      if (Transform* v = wheelVisual(i))
        s_.wheelRest[i] = v->parent() == &car ? v->localPosition() : car.inverseTransformPoint(v->position());
    }
    s_.restCaptured = true;
  }
  glm::vec3 com = rb->centerOfMass;
  float key[8] = {com.x, com.y, com.z, wheelRadius, suspensionRestLength, wheelBase, trackWidth, wheelY};
  if (s_.vehicle && s_.builtSerial == rb->nativeSerial() && std::equal(key, key + 8, s_.builtKey) &&
      w->hasAction(*s_.vehicle))
    return;
  dropVehicle();
  btRigidBody* chassis = rb->native();
  s_.raycaster = std::make_unique<SkipTriggersRaycaster>(w->native(), chassis);
  btRaycastVehicle::btVehicleTuning tuning;
  s_.vehicle = std::make_unique<Vehicle>(tuning, chassis, s_.raycaster.get(), *this);
  s_.vehicle->setCoordinateSystem(0, 1, 2);
  for (int i = 0; i < 4; ++i) {
    glm::vec3 connection = s_.wheelRest[i] + glm::vec3(0, suspensionRestLength, 0) - com;
    s_.vehicle->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0), suspensionRestLength,
                         wheelRadius, tuning, i < 2);
  }
  w->addAction(*rb, *s_.vehicle);
  s_.builtSerial = rb->nativeSerial();
  std::copy(key, key + 8, s_.builtKey);
}

VehicleControls VehicleController::readPlayer() const {
  Input& in = input();
  auto held = [](const Ref<PedalController>& p) {
    PedalController* q = p.get();
    return q && q->pressed;
  };
  VehicleControls c;
  float v = in.getAxis("Vertical");
  float h = in.getAxis("Horizontal");
  if (held(gasPedal)) v = 1;
  if (held(brakePedal)) v = -1;
  if (held(leftButton)) h -= 1;
  if (held(rightButton)) h += 1;
  c.throttle = v;
  c.steer = h;
  c.brake = in.getKey(Key::Space) ? 1.0f : 0.0f;
  return c;
}

void VehicleController::beforeVehicleStep(float dt) {
  btRaycastVehicle& car = *s_.vehicle;
  btRigidBody& chassis = *car.getRigidBody();
  bool live = isActiveAndEnabled();
  VehicleControls c;
  if (!live)
    c = VehicleControls{};
  else if (s_.held)
    c.brake = 1;
  else if (s_.externalAge <= kExternalHold)
    c = s_.external;
  else if (playerControlled)
    c = readPlayer();
  ++s_.externalAge;
  c.throttle = std::clamp(std::isfinite(c.throttle) ? c.throttle : 0.0f, -1.0f, 1.0f);
  c.brake = std::clamp(std::isfinite(c.brake) ? c.brake : 0.0f, 0.0f, 1.0f);
  c.steer = std::clamp(std::isfinite(c.steer) ? c.steer : 0.0f, -1.0f, 1.0f);
  s_.applied = c;
  s_.speedOverride = -1;
  if (live) chassis.activate(true);

  const float r = std::max(wheelRadius, 0.05f);
  const float carMass = chassis.getInvMass() > 0 ? 1.0f / chassis.getInvMass() : 1.0f;
  const btVector3 forward = chassis.getWorldTransform().getBasis().getColumn(2);
  const float fwd = chassis.getLinearVelocity().dot(forward);

  // Steering: smoothed toward the request, less lock at speed.
  float returning = (c.steer == 0 || c.steer * s_.steer < 0) ? 1.5f : 1.0f;
  float step = steerSpeed * returning * dt;
  s_.steer += std::clamp(c.steer - s_.steer, -step, step);
  float speedFrac = std::clamp(std::abs(fwd) * 3.6f / std::max(maxSpeed, 1.0f), 0.0f, 1.0f);
  float lock = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * speedFrac;
  float steerRad = glm::radians(lock) * s_.steer;
  car.setSteeringValue(steerRad, 0);
  car.setSteeringValue(steerRad, 1);

  // One pedal brakes while rolling the other way, then drives.
  float engine = 0, brake = c.brake;
  if (c.throttle > 0.01f) {
    if (fwd < -1.0f)
      brake = std::max(brake, c.throttle);
    else
      engine = c.throttle;
  } else if (c.throttle < -0.01f) {
    if (fwd > 1.0f)
      brake = std::max(brake, -c.throttle);
    else
      engine = c.throttle;
  }
  if (brake > 0) engine = 0;
  float limit = engine >= 0 ? maxSpeed * (c.nitro ? 1.2f : 1.0f) : maxReverseSpeed;
  float along = (engine >= 0 ? fwd : -fwd) * 3.6f;
  float band = std::max(0.04f * limit, 2.0f);
  engine *= std::clamp((limit - along) / band, 0.0f, 1.0f);
  float push = engine * engineTorque * (c.nitro ? 1.5f : 1.0f) / r;

  bool front = driveWheels != 0, rear = driveWheels != 1;
  int driven = (front ? 2 : 0) + (rear ? 2 : 0);
  // A wheel's brake impulse this step with brakes of `torque`.
  auto wheelBrakeWith = [&](float torque, bool isRear) {
    float b;
    if (!live)
      b = parkingBrake * torque / (4 * r) * dt;
    else if (brake > 0)
      b = brake * torque / (4 * r) * dt;
    else if (engine == 0)
      b = kRollingResistance * carMass * kGravity / 4 * dt;
    else
      b = 0;
    if (isRear && c.handbrake && live) b = std::max(b, torque * 1.2f / (2 * r) * dt);
    return b;
  };

  // Traction control: the sideways force the tyres hold the car in its turn
  // with (mass x speed x turning rate), shared by the wheels as their loads are.
  float totalLoad = 0, cornering = 0;
  if (tractionControl) {
    for (int i = 0; i < 4; ++i) totalLoad += car.getWheelInfo(i).m_wheelsSuspensionForce;
    const btVector3 v = chassis.getLinearVelocity();
    cornering = carMass * std::abs(chassis.getAngularVelocity().y()) * btVector3(v.x(), 0, v.z()).length();
  }

  // Spring and damper per kilogram of car: critical damping is 2*sqrt(k) for
  // the quarter-car each wheel carries.
  float k = std::max(suspensionStiffness, 1.0f);
  float relax = std::max(suspensionDamping, 0.0f) * std::sqrt(k);
  for (int i = 0; i < 4; ++i) {
    btWheelInfo& w = car.getWheelInfo(i);
    bool isRear = i >= 2;
    w.m_suspensionStiffness = k;
    w.m_wheelsDampingRelaxation = relax;
    w.m_wheelsDampingCompression = relax * 0.7f;
    w.m_maxSuspensionTravelCm = suspensionTravel * 100;
    w.m_maxSuspensionForce = carMass * kGravity * 8;
    w.m_frictionSlip = grip * (isRear && c.handbrake ? 0.55f : 1.0f);
    w.m_rollInfluence = 0.1f;
    bool isDriven = isRear ? rear : front;
    float wheelBrake = wheelBrakeWith(brakeTorque, isRear);
    float wheelPush = isDriven ? push / driven : 0;
    if (isRear && c.handbrake && live) wheelPush = 0;
    // Bullet brakes a wheel only while no engine force is on it.
    if (wheelBrake > 0) wheelPush = 0;
    if (tractionControl && live) {
      // The tyre's grip under its load at the last step (none in the air), less
      // its share of the cornering force: what is left may drive or brake it,
      // but never less than the car's own engine and brakes give.
      const float budget = kTractionBudget * w.m_wheelsSuspensionForce * w.m_frictionSlip;
      const float side = totalLoad > 0 ? w.m_wheelsSuspensionForce / totalLoad * cornering : 0.0f;
      const float hold = 2 * std::sqrt(std::max(0.0f, budget * budget - side * side));
      const float ownPush = isDriven ? std::abs(engine) * s_.own.engineTorque / r / driven : 0.0f;
      const float pushHold = std::max(hold, ownPush);
      wheelPush = std::clamp(wheelPush, -pushHold, pushHold);
      wheelBrake = std::min(wheelBrake, std::max(hold * dt, wheelBrakeWith(s_.own.brakeTorque, isRear)));
    }
    car.applyEngineForce(wheelPush, i);
    car.setBrake(wheelBrake, i);
  }
}

void VehicleController::afterVehicleStep(float dt) {
  btRaycastVehicle& car = *s_.vehicle;
  btRigidBody& chassis = *car.getRigidBody();
  const btTransform& tr = chassis.getWorldTransform();
  const btVector3 up = tr.getBasis().getColumn(1);
  const btVector3 forward = tr.getBasis().getColumn(2);
  const btVector3 worldUp(0, 1, 0);
  const btVector3 com = chassis.getCenterOfMassPosition();

  int onGround = 0;
  for (int i = 0; i < 4; ++i) onGround += car.getWheelInfo(i).m_raycastInfo.m_isInContact;
  s_.wheelsOnGround = onGround;

  // Anti-roll bars: push up the more compressed side, down the other.
  auto compression = [&](int i) {
    const btWheelInfo& w = car.getWheelInfo(i);
    return w.m_raycastInfo.m_isInContact ? w.getSuspensionRestLength() - w.m_raycastInfo.m_suspensionLength : 0;
  };
  for (int axle = 0; axle < 2; ++axle) {
    int l = axle * 2, r = l + 1;
    float diff = compression(l) - compression(r);
    if (diff == 0) continue;
    btVector3 impulse = up * (antiRoll * diff * dt);
    chassis.applyImpulse(impulse, car.getWheelInfo(l).m_raycastInfo.m_hardPointWS - com);
    chassis.applyImpulse(-impulse, car.getWheelInfo(r).m_raycastInfo.m_hardPointWS - com);
  }

  // Bump stops: in the last part of its travel a spring also takes up the
  // corner's downward speed, so a hard landing does not drop the body on the road.
  const float quarterMass = (chassis.getInvMass() > 0 ? 1.0f / chassis.getInvMass() : 0.0f) / 4;
  for (int i = 0; i < 4; ++i) {
    const btWheelInfo& w = car.getWheelInfo(i);
    if (!w.m_raycastInfo.m_isInContact) continue;
    float travel = std::max(suspensionTravel, 0.01f);
    float start = 0.5f * travel;
    float depth = std::clamp((compression(i) - start) / (travel - start), 0.0f, 1.0f);
    if (depth <= 0) continue;
    btVector3 rel = w.m_raycastInfo.m_hardPointWS - com;
    float down = -chassis.getVelocityInLocalPoint(rel).dot(up);
    if (down > 0) chassis.applyImpulse(up * (quarterMass * down * depth), rel);
  }

  btVector3 v = chassis.getLinearVelocity();
  float speed = v.length();
  if (speed > 0.01f) chassis.applyCentralImpulse(-v / speed * (kAirDrag * speed * speed * dt));
  if (onGround >= 2 && downforce > 0) chassis.applyCentralImpulse(-up * (downforce * speed * speed * dt));

  // Beyond the top speed (a lowered limit, downhill): shed speed steadily.
  float fwd = chassis.getLinearVelocity().dot(forward);
  float limit = maxSpeed * (s_.applied.nitro ? 1.2f : 1.0f) / 3.6f;
  if (onGround >= 2 && fwd > limit * 1.02f) {
    float shed = std::min(fwd - limit, kOverSpeedDecel * dt);
    chassis.setLinearVelocity(chassis.getLinearVelocity() - forward * shed);
  }

  // In the air, and when lying on its side or roof, turn the car back upright
  // and damp its tumbling, so jumps end on the wheels.
  bool stuck = onGround < 2 && up.dot(worldUp) < 0.5f && speed < 3.0f;
  s_.stuckTime = stuck ? s_.stuckTime + dt : 0.0f;
  if (onGround == 0 || s_.stuckTime > 1.5f) {
    btVector3 w = chassis.getAngularVelocity();
    btVector3 spin = worldUp * w.dot(worldUp);
    btVector3 tumble = w - spin;
    btVector3 tilt = up.cross(worldUp);  // axis to upright, length sin(angle)
    if (up.dot(worldUp) < 0 && tilt.length2() < 1e-4f) tilt = forward;  // upside down: roll over
    float gain = s_.stuckTime > 1.5f ? airControl * 2 : airControl;
    w = spin + tumble * std::max(0.0f, 1.0f - 1.5f * dt) + tilt * (gain * dt);
    chassis.setAngularVelocity(w);
  }

  // The springs' push is applied after Bullet integrates, so a car at rest ends
  // every step with the upward velocity that the next step's gravity cancels;
  // measure the speed it actually moves at.
  btVector3 moving = chassis.getLinearVelocity();
  if (onGround > 0) moving += chassis.getGravity() * dt;
  s_.speed = moving.length() * 3.6f;
  s_.speedKnown = true;
}

void VehicleController::placeWheelVisuals() {
  if (!wheelVisuals) return;
  btRaycastVehicle& car = *s_.vehicle;
  btRigidBody& chassis = *car.getRigidBody();
  Transform& carTr = transform();
  glm::vec3 com = body() ? body()->centerOfMass : glm::vec3(0.0f);
  btTransform objectPose = chassis.getWorldTransform() * btTransform(btQuaternion::getIdentity(), toBt(-com));
  btTransform toObject = objectPose.inverse();
  for (int i = 0; i < 4; ++i) {
    Transform* t = wheelVisual(i);
    if (!t) continue;
    car.updateWheelTransform(i, false);
    // Relative to the car, from Bullet alone: the car's transform is written back
    // only after the step.
    btTransform rel = toObject * car.getWheelInfo(i).m_worldTransform;
    glm::vec3 p = toGlm(rel.getOrigin());
    glm::quat q = toGlm(rel.getRotation());
    Transform* parent = t->parent();
    if (parent && parent != &carTr) {
      glm::quat carRot = carTr.rotation();
      glm::quat parentRel = glm::inverse(carRot) * parent->rotation();
      glm::vec3 parentPos = glm::inverse(carRot) * (parent->position() - carTr.position());
      p = glm::inverse(parentRel) * (p - parentPos);
      q = glm::inverse(parentRel) * q;
    }
    t->setLocalPosition(p);
    t->setLocalRotation(q);
  }
}

SD_COMPONENT(VehicleController) {
  for (const TuningField& f : kTuningFields) t.field(f.name, f.member);
  t.field("driveWheels", &VehicleTuning::driveWheels);
  t.field("wheelBase", &VehicleController::wheelBase);
  t.field("trackWidth", &VehicleController::trackWidth);
  t.field("wheelY", &VehicleController::wheelY);
  t.field("steerSpeed", &VehicleController::steerSpeed);
  t.field("airControl", &VehicleController::airControl);
  t.field("parkingBrake", &VehicleController::parkingBrake);
  t.field("tractionControl", &VehicleController::tractionControl);
  t.field("playerControlled", &VehicleController::playerControlled);
  t.field("gasPedal", &VehicleController::gasPedal);
  t.field("brakePedal", &VehicleController::brakePedal);
  t.field("leftButton", &VehicleController::leftButton);
  t.field("rightButton", &VehicleController::rightButton);
  t.field("wheelFL", &VehicleController::wheelFL);
  t.field("wheelFR", &VehicleController::wheelFR);
  t.field("wheelRL", &VehicleController::wheelRL);
  t.field("wheelRR", &VehicleController::wheelRR);
  t.method("applyTuning", &VehicleController::applyTuningNamed);
  t.method("releaseDrive", &VehicleController::releaseDrive);
}

}  // namespace sd
