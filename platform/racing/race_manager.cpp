/*
 * Runs a race in the scene: it builds the cars and the rules object from the host's vehicles and
 * the settings, then moves the race through its phases. onCreate resolves the host, track and
 * settings, and onStart builds the cars, places them and enters Grid. After that onFrame advances
 * phases and the HUD, while onPhysicsStep feeds positions to the rules, acts on the news and
 * drives the cars. Index i means the same car in cars_ and in race_->cars(). A set-up that fails
 * leaves race_ null, and the frame, physics and pause entry points then do nothing.
 */
#include "platform/racing/race_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/registry.h"
#include "platform/racing/race_host.h"
#include "platform/racing/race_interface.h"
#include "platform/racing/race_track.h"
#include "platform/racing/race_viewpoint.h"
#include "platform/vehiclephysics/follow_camera.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {

namespace {
constexpr float kGoShownFor = 0.9f;       // seconds "GO!" stays up
constexpr float kDriftMinSpeed = 8.0f;    // m/s
constexpr float kDriftMinSlip = 0.17f;    // radians (about 10 degrees)
constexpr float kMissedLine = 15.0f;      // m past a line not crossed
constexpr float kBeforeLine = 8.0f;       // m before it a car is put back

// 11, 12 and 13 keep "th" in any hundred, so 112 gives "112th" while 21 gives "21st" and 102 gives
// "102nd".
std::string ordinal(int n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

// Entry 0 is the player's; opponents count from 1. An opponent number past the end reuses the last
// name.
const char* const kDefaultNames[] = {"You", "Marco", "Aiko", "Dmitri", "Sofia", "Jonas", "Priya", "Luis"};
}  // namespace

RaceManager::RaceManager() = default;
RaceManager::~RaceManager() = default;

// Null for an index out of range as well as for a car whose object is gone.
GameObject* RaceManager::carObject(int i) const {
  return i >= 0 && i < carCount() ? cars_[i].object.get() : nullptr;
}

// --- set-up ----------------------------------------------------------------------------

void RaceManager::onCreate() {
  host_ = getComponent<RaceHost>();
  if (!host_) {
    logError("RaceManager: no RaceHost on '" + gameObject().path() + "'");
    return;
  }
  for (GameObject* c : host_->raceCars()) hostCars_.emplace_back(c);
  playerHost_ = host_->playerCarIndex();
  // Clearing host_ is what stops the set-up: onStart returns on a null host, so no race is made.
  if (playerHost_ < 0 || playerHost_ >= static_cast<int>(hostCars_.size()) || !hostCars_[playerHost_]) {
    logError("RaceManager: no vehicle " + std::to_string(playerHost_));
    host_ = nullptr;
    return;
  }
  // Written before the settings are loaded from the same store further down, so the vehicle the
  // host has selected is there to be read.
  store().setString("PlayerVehicle", hostCars_[playerHost_]->name());

  const RaceOptions* options = engine().findService<RaceOptions>();
  // A track given in the options wins over the stored one. An index outside the host's range is
  // logged and replaced by track 0, so the race can still be run.
  track_ = options && options->track ? *options->track : store().getInt("TrackIndex", 0);
  if (track_ < 0 || track_ >= host_->trackCount()) {
    logError("RaceManager: no track " + std::to_string(track_) + "; racing track 0");
    track_ = 0;
  }
  path_ = host_->trackPath(track_);
  spawns_ = host_->trackGrid(track_);
  checkpoints_ = host_->trackCheckpoints(track_);
  // The track's root is the parent of its checkpoint container. Without a container there is no
  // root and trackData_ stays null, which onStart reports.
  GameObject* root = checkpoints_ ? checkpoints_->gameObject().parent() : nullptr;
  if (root) root->setActive(true);
  trackData_ = root ? root->getComponent<RaceTrack>() : nullptr;

  // With loadSettings off, the component's own fields describe the race. They are clamped here
  // because they can hold any number, and an unknown race type name falls back to Circuit.
  if (loadSettings) {
    std::vector<std::string> warnings;
    settings_ = loadRaceSettings(store(), options, &warnings);
    for (auto& w : warnings) logError("race settings: " + w);
  } else {
    settings_.playerVehicle = hostCars_[playerHost_]->name();
    settings_.type = parseRaceType(raceType).value_or(RaceType::Circuit);
    settings_.opponents = std::clamp(opponents, 1, kMaxOpponents);
    settings_.laps = std::clamp(laps, 1, kMaxLaps);
    settings_.difficulty = std::clamp(difficulty, 0, driverSkillCount() - 1);
  }
}

// The track is checked before setUp because setUp, placeOnGrid and the rules all use trackData_
// without testing it again.
void RaceManager::onStart() {
  if (!host_) return;
  if (!trackData_) {
    logError("RaceManager: track " + std::to_string(track_) + " has no RaceTrack on its root");
    return;
  }
  if (std::string p = trackData_->problem(); !p.empty()) {
    logError("RaceManager: track " + std::to_string(track_) + ": " + p);
    return;
  }
  setUp();
  placeOnGrid();
  enter(RacePhase::Grid);
}

// Works in three passes: choose the vehicles and fill cars_ and raceCars, create the Race from
// them, then set up a driver for each car, which needs the track data and the chosen skill.
void RaceManager::setUp() {
  // The player's vehicle, by the name the settings hold.
  int player = playerHost_;
  // If no vehicle has the name in the settings, the host's own choice stands.
  for (size_t i = 0; i < hostCars_.size(); ++i)
    if (hostCars_[i] && hostCars_[i]->name() == settings_.playerVehicle) player = static_cast<int>(i);
  playerHost_ = player;

  std::vector<Transform*> spots;
  if (spawns_)
    for (int i = 0; i < spawns_->childCount(); ++i) spots.push_back(spawns_->child(i));
  // Grid spots in the scene take precedence; the ones stored in the track data are used when the
  // scene has none. placeOnGrid makes the same choice, so the two must agree.
  const int gridSize = static_cast<int>(spots.empty() ? trackData_->gridSpots.size() : spots.size());
  // The grid limits the field: 5 opponents with 4 spots gives 4 cars. With 8 spots all 6 race, and
  // the player takes slot 3, with three cars ahead and two behind.
  const int total = std::min(settings_.opponents + 1, gridSize);
  const int n = static_cast<int>(hostCars_.size());
  // The player starts mid-grid: cars to beat ahead, cars to hold off behind.
  const int playerSlot = total / 2;

  const RaceOptions* options = engine().findService<RaceOptions>();
  const bool autopilot = options && options->autopilot;
  std::vector<RaceCar> raceCars;
  int opponent = 0;
  for (int slot = 0; slot < total; ++slot) {
    Car car;
    RaceCar rc;
    if (slot == playerSlot) {
      car.object = hostCars_[player];
      car.hostIndex = player;
      car.computer = autopilot;
      rc.player = true;
      rc.name = driverNames.empty() ? kDefaultNames[0] : driverNames[0];
      car.object->setActive(true);
    } else {
      ++opponent;
      // Opponents take the vehicles after the player's in menu order and wrap round. With 5
      // vehicles and the player on 2, they get 3, 4, 0, 1, then 2 again, the same model as the
      // player's.
      int src = (player + opponent) % n;
      GameObject* source = hostCars_[src].get();
      if (!source) continue;
      // Opponents are copies, so one vehicle can appear several times. Name, tag, the host's
      // changes and the control flags are all set before the copy is switched on below.
      GameObject& copy = world().instantiate(*source, source->parent());
      copy.setName("Opponent" + std::to_string(opponent));
      copy.setTag("Opponent");
      host_->prepareOpponent(copy);
      if (auto* vc = copy.getComponent<VehicleController>()) {
        vc->playerControlled = false;
        // A run nobody draws: the opponents' wheels need not be placed.
        vc->wheelVisuals = !engine().headless();
      }
      copy.setActive(true);
      car.object = &copy;
      car.hostIndex = src;
      // The opponent number indexes the names directly, because entry 0 of driverNames belongs to
      // the player.
      size_t ni = static_cast<size_t>(opponent);
      rc.name = ni < driverNames.size() ? driverNames[ni]
                                         : kDefaultNames[std::min<size_t>(ni, std::size(kDefaultNames) - 1)];
    }
    rc.vehicle = car.hostIndex < static_cast<int>(vehicleNames.size()) ? vehicleNames[car.hostIndex]
                                                                       : hostCars_[car.hostIndex]->name();
    car.controller = car.object->getComponent<VehicleController>();
    // The body shell sits well above the car's (lowered) centre of mass: a knock
    // from another car or the barrier would roll the car over from up there.
    if (auto* rb = car.object->getComponent<RigidBody>()) rb->sideContactsAtCenterOfMass = true;
    // The race nitro's torque is far beyond what a tyre holds.
    if (car.controller) car.controller->tractionControl = true;
    // Both lists grow together. The rest of the class relies on this to use one index for the
    // scene object and its race record.
    cars_.push_back(std::move(car));
    raceCars.push_back(std::move(rc));
  }

  RaceConfig config;
  config.type = settings_.type;
  config.laps = settings_.laps;
  config.eliminationInterval = eliminationInterval;
  race_ = std::make_unique<Race>(*trackData_, config, std::move(raceCars));

  const DriverSkill& skill = driverSkill(settings_.difficulty);
  // One draw from the engine's random source serves the whole field. Adding a multiple of the
  // index gives each driver a different seed, and the same draw gives the same set of seeds again.
  uint32_t seed = static_cast<uint32_t>(engine().random().range(1, 1 << 30));
  for (size_t i = 0; i < cars_.size(); ++i) {
    Car& c = cars_[i];
    DriverCarData data;
    if (VehicleController* vc = c.controller.get()) {
      data.maxSpeedKmh = vc->maxSpeed;
      data.grip = vc->grip;
      data.maxSteerAngle = vc->maxSteerAngle;
      data.highSpeedSteerAngle = vc->highSpeedSteerAngle;
      GameObject* fl = c.object->find("WheelFL");
      GameObject* rl = c.object->find("WheelRL");
      // Measured between the front and rear left wheels when both are found: local z of 1.3 and
      // -1.2 gives 2.5. Otherwise the controller's own figure is used.
      data.wheelBase = fl && rl ? std::abs(fl->transform().localPosition().z - rl->transform().localPosition().z)
                                : vc->wheelBase;
    }
    // Lanes alternate left and right of the line, as the grid stands.
    const DriverSkill& own =
        (!c.computer || static_cast<int>(i) != playerSlot || !options) ? skill : driverSkill(options->autopilotDifficulty);
    // Even indices get a negative offset and odd ones a positive one. Precision narrows it: 1.3 m
    // at linePrecision 0, 0.65 m at 1. The separate autopilot skill applies to the player's car
    // alone, and only when the computer drives it.
    float lane = (i % 2 == 0 ? -1.0f : 1.0f) * 1.3f * (1.0f - 0.5f * own.linePrecision);
    c.driver.setup(*trackData_, own, data, lane, seed + static_cast<uint32_t>(i) * 7919u);
  }
  if (followCamera) followCamera->setTarget(cars_[playerSlot].controller.get());
  // What the scene's behaviours may turn to: the player's car and its camera.
  RaceViewpoint& view = engine().service<RaceViewpoint>();
  view.playerVehicle = cars_[playerSlot].object;
  view.playerCamera = followCamera ? Ref<GameObject>(&followCamera->gameObject()) : Ref<GameObject>();
  if (interface) {
    // LapKnockout shows its laps as well; updateHud works out the total for it from the number of
    // cars.
    interface->setLapsShown(race_->rules().usesLaps || settings_.type == RaceType::LapKnockout);
    interface->setCheckpointClock(false, 0);
    interface->showPause(false);
  }
}

// Moves the objects and the race's record of them together, then sets placed_, which lets
// onPhysicsStep begin.
void RaceManager::placeOnGrid() {
  std::vector<Transform*> spots;
  if (spawns_)
    for (int i = 0; i < spawns_->childCount(); ++i) spots.push_back(spawns_->child(i));
  for (size_t i = 0; i < cars_.size(); ++i) {
    GameObject* o = cars_[i].object.get();
    if (!o) continue;
    glm::vec3 p;
    glm::quat q;
    if (i < spots.size()) {
      p = spots[i]->position();
      q = spots[i]->rotation();
    } else {
      // The first three components are the position and w is the heading about the vertical axis.
      const glm::vec4& g = trackData_->gridSpots[i];
      p = glm::vec3(g);
      q = Transform::fromEuler({0, g.w, 0});
    }
    // Starts the car a little above its spot so that it settles onto the road and does not begin
    // level with the surface.
    o->transform().setPosition(p + glm::vec3(0, 0.3f, 0));
    o->transform().setRotation(q);
    if (auto* rb = o->getComponent<RigidBody>()) {
      rb->setVelocity({0, 0, 0});
      rb->setAngularVelocity({0, 0, 0});
    }
    // Reads the position back from the transform, so the race holds the raised position the car
    // really has.
    race_->place(static_cast<int>(i), o->transform().position());
  }
  placed_ = true;
}

// --- phases ---------------------------------------------------------------------------------

void RaceManager::emitPhase() {
  engine().events().emit("race", {{"event", "phase"}, {"phase", racePhaseName(race_->phase())}});
}

void RaceManager::showControls(bool on) {
  if (!host_) return;
  if (GameObject* c = host_->hostCarControls()) c->setActive(on);
}

void RaceManager::playStart() {
  if (host_)
    if (AudioSource* s = host_->hostStartSound()) s->Play();
}

// Changes the phase and does the work that belongs to entering it. A call that changes nothing
// returns early, so that work is not repeated. Grid is exempt because a new Race already stands in
// Grid and its first entry still has to hide the controls and HUD. Pausing and resuming go through
// onPause and onResume instead.
void RaceManager::enter(RacePhase p) {
  if (!race_) return;
  bool changed = race_->setPhase(p);
  if (!changed && p != RacePhase::Grid) return;
  emitPhase();
  const int pi = race_->playerIndex();
  const bool playerOut = pi >= 0 && race_->cars()[pi].out;
  switch (p) {
    case RacePhase::Grid:
      showControls(false);
      if (interface) interface->showHud(false);
      break;
    case RacePhase::Countdown:
      showControls(false);
      playStart();
      // -1 means no count shown yet, so the first count, 0, registers as a change in onFrame.
      lastCount_ = -1;
      break;
    case RacePhase::Racing:
      showControls(!playerOut);
      if (interface) interface->showHud(true);
      for (Car& c : cars_) c.driver.go();
      break;
    case RacePhase::Paused:
    case RacePhase::Finished:
      showControls(false);
      break;
    case RacePhase::Results:
      showControls(false);
      showResults();
      break;
  }
}

// May be called more than once and from a paused race: the phase beneath the pause decides whether
// the race has already ended.
void RaceManager::endRace() {
  if (!race_) return;
  RacePhase now = race_->activePhase();
  if (now == RacePhase::Finished || now == RacePhase::Results) return;
  // Resuming first restores the time scale and hides the pause panel; Finished would otherwise
  // begin with time stopped.
  if (race_->phase() == RacePhase::Paused) onResume();
  if (host_)
    if (GameObject* w = host_->hostWinEffects()) w->setActive(true);
  if (interface) {
    interface->setCountdown("");
    interface->setCheckpointClock(false, 0);
  }
  enter(RacePhase::Finished);
}

void RaceManager::onFrame() {
  if (!race_) return;
  const float dt = deltaTime();
  switch (race_->phase()) {
    case RacePhase::Grid:
      race_->wait(dt);
      if (race_->phaseTime() >= gridSeconds) enter(RacePhase::Countdown);
      break;
    case RacePhase::Countdown: {
      race_->wait(dt);
      // Half a count passes before the "3". With countSeconds at 1 the texts come at 0.5, 1.5 and
      // 2.5 s, and "GO!" at 3.5 s.
      const double lead = 0.5 * countSeconds;
      if (race_->phaseTime() < lead) break;
      // The lower limit keeps a countSeconds of zero from dividing by zero.
      int k = static_cast<int>((race_->phaseTime() - lead) / std::max(0.05f, countSeconds));
      // Runs once per count, not per frame. After a long frame k may skip values, so the text
      // index is capped at 3 and the race starts on any k from 3 up. The controls come on at "3";
      // if that count is skipped, entering Racing turns them on.
      if (k != lastCount_) {
        lastCount_ = k;
        if (k == 0) showControls(true);
        playStart();
        static const char* const kCounts[] = {"3", "2", "1", "GO!"};
        if (interface) interface->setCountdown(kCounts[std::min(k, 3)]);
        if (k >= 3) enter(RacePhase::Racing);
      }
      break;
    }
    case RacePhase::Racing:
      // lastCount_ keeps its countdown value while "GO!" is up. Setting it to -1 here means the
      // text is cleared once.
      if (interface && lastCount_ >= 0 && race_->phaseTime() > kGoShownFor) {
        interface->setCountdown("");
        lastCount_ = -1;
      }
      updateHud();
      if (race_->over()) endRace();
      break;
    case RacePhase::Finished:
      race_->wait(dt);
      if (race_->phaseTime() >= finishedSeconds) enter(RacePhase::Results);
      break;
    case RacePhase::Paused:
    case RacePhase::Results:
      break;
  }
}

// The race is advanced in fixed steps, and its news is handled before the cars are driven, so a
// car knocked out in this step is already treated as out by driveCars.
void RaceManager::onPhysicsStep() {
  if (!race_ || !placed_) return;
  const float dt = engine().clock().fixedDeltaTime();
  if (race_->phase() == RacePhase::Racing) {
    std::vector<glm::vec3> positions(cars_.size());
    // The update needs one position per car, so a car whose object is gone stays at its last known
    // place.
    for (size_t i = 0; i < cars_.size(); ++i)
      positions[i] = cars_[i].object ? cars_[i].object->transform().position() : race_->cars()[i].position;
    handle(race_->update(dt, positions));
  }
  driveCars(dt);
}

// Takes a snapshot of the whole field first, then drives car by car against it. Outside Racing the
// snapshot stays empty, since the cars are then just held.
void RaceManager::driveCars(float dt) {
  const RacePhase phase = race_->phase();
  // Every car as the others see it this step: on the road (not knocked out,
  // active), where along it and how fast.
  std::vector<NearbyCar> field(cars_.size());
  std::vector<bool> onRoad(cars_.size(), false);
  if (phase == RacePhase::Racing)
    for (size_t j = 0; j < cars_.size(); ++j) {
      if (race_->cars()[j].out || !cars_[j].object || !cars_[j].object->activeInHierarchy()) continue;
      const TrackPlace& p = race_->cars()[j].place;
      // Speed along the road: a car backing up, or spun round and sliding, is
      // seen for what it does.
      const RigidBody* ob = cars_[j].controller ? cars_[j].controller->body() : nullptr;
      const TrackLine& line = race_->centre();
      const glm::vec3 along = line.ahead(p, 1) - line.ahead(p, 0);
      // The direction of the road from two points on the centre line. Dividing the dot product by
      // its length gives signed speed: a velocity of (3, 0, 4) on a road along z gives 4, and a
      // car going backwards gives a negative value. Points too close together give 0 instead of a
      // division by almost nothing.
      const float l = glm::length(along);
      field[j] = {p.along, p.lateral, ob && l > 1e-4f ? glm::dot(ob->velocity(), along) / l : 0.0f};
      onRoad[j] = true;
    }
  std::vector<NearbyCar> others;
  others.reserve(cars_.size());
  for (size_t i = 0; i < cars_.size(); ++i) {
    Car& car = cars_[i];
    VehicleController* vc = car.controller.get();
    if (!vc || !car.object || !car.object->activeInHierarchy()) continue;
    const RaceCar& rc = race_->cars()[i];
    if (phase != RacePhase::Racing) {
      // Full brake holds the cars on the grid, in the countdown and after the finish. While paused
      // nothing is sent, so the controls from before the pause stay as they were.
      if (phase != RacePhase::Paused) {
        VehicleControls hold;
        hold.brake = 1;
        vc->drive(hold);
      }
      continue;
    }
    // Opponents that are out have been switched off by handle() and were skipped above, so this
    // stops the player's car, which stays in the scene.
    if (rc.out) {
      VehicleControls hold;
      hold.brake = 1;
      vc->drive(hold);
      continue;
    }
    RigidBody* rb = vc->body();
    glm::vec3 vel = rb ? rb->velocity() : glm::vec3(0);
    Transform& t = car.object->transform();
    if (race_->rules().type == RaceType::Drift) {
      // Slip is the angle between where the car points and where it moves, both flattened to the
      // ground. This comes before the test that skips a human player, so that player scores too.
      glm::vec3 flat(vel.x, 0, vel.z);
      float speed = glm::length(flat);
      if (speed > kDriftMinSpeed) {
        glm::vec3 f = t.forward();
        // The clamp matters because rounding can push the dot product just past 1, where acos
        // gives NaN.
        float slip = std::acos(std::clamp(glm::dot(glm::normalize(flat), glm::normalize(glm::vec3(f.x, 0, f.z))),
                                          -1.0f, 1.0f));
        // The upper limit, about 80 degrees, leaves out cars sliding broadside or rolling
        // backwards. A slip of 0.5 at 20 m/s over a 0.02 s step earns 0.5 * 20 * 0.02 * 10 = 2
        // points.
        if (slip > kDriftMinSlip && slip < 1.4f) race_->addDrift(static_cast<int>(i), slip * speed * dt * 10);
      }
    }
    // A player who has finished is driven home by the computer.
    if (!car.computer && !rc.finished) continue;
    others.clear();
    for (size_t j = 0; j < cars_.size(); ++j)
      if (j != i && onRoad[j]) others.push_back(field[j]);
    DriverCar me;
    me.position = t.position();
    me.forward = t.forward();
    me.up = t.up();
    me.speed = vc->forwardSpeed();
    VehicleControls c = car.driver.step(dt, me, rc.place, others);
    // Past its next line without crossing it (round it off the road, or put back
    // beyond it): the computer goes back to just before it.
    const float missedBy = race_->pastNextLine(static_cast<int>(i));
    // Two reasons for a reset, with a missed line taking precedence over the driver's own request.
    // A car at 520 m that is 20 m past its line goes back to 520 - 20 - 8 = 492, just before the
    // line at 500, so it can cross it properly.
    if (car.driver.wantsReset() || missedBy > kMissedLine) {
      glm::vec3 p;
      float yaw = 0;
      if (missedBy > kMissedLine)
        car.driver.resetPoseAt(rc.place.along - missedBy - kBeforeLine, &p, &yaw);
      else
        car.driver.resetPose(rc.place, &p, &yaw);
      t.setPosition(p);
      t.setRotation(Transform::fromEuler({0, yaw, 0}));
      if (rb) {
        rb->setVelocity({0, 0, 0});
        rb->setAngularVelocity({0, 0, 0});
      }
      // The race must be told of the jump, or the next update would treat it as distance driven
      // from the old position.
      race_->place(static_cast<int>(i), p);
      // The cars after it see it where it is now.
      field[i] = {race_->cars()[i].place.along, race_->cars()[i].place.lateral, 0.0f};
      car.driver.resetDone();
      engine().events().emit("race", {{"event", "reset"}, {"car", static_cast<int>(i)}, {"name", rc.name}});
      // The controls in c were worked out for the old position, so they are not sent.
      continue;
    }
    vc->drive(c);
  }
}

// Passes each piece of news on as a "race" event; a knock-out also changes the scene.
void RaceManager::handle(const std::vector<RaceNews>& news) {
  for (const RaceNews& n : news) {
    const RaceCar& c = race_->cars()[n.car];
    switch (n.kind) {
      case RaceNews::Lap:
        engine().events().emit("race", {{"event", "lap"}, {"car", n.car}, {"name", c.name}, {"lap", n.value}});
        break;
      case RaceNews::Checkpoint:
        engine().events().emit("race",
                               {{"event", "checkpoint"}, {"car", n.car}, {"name", c.name}, {"index", n.value}});
        break;
      case RaceNews::Knockout:
        engine().events().emit("race", {{"event", "knockout"}, {"car", n.car}, {"name", c.name}});
        if (c.player) {
          showControls(false);
          if (interface) interface->showNotice("You are knocked out");
        } else {
          if (interface) interface->showNotice(c.name + " is knocked out");
          // A knocked-out opponent disappears from the track, and driveCars then skips it both as
          // a driver and as an obstacle. Its entry stays in cars_, so the indices still match.
          if (GameObject* o = cars_[n.car].object.get()) o->setActive(false);
        }
        break;
      case RaceNews::Finish:
        engine().events().emit("race", {{"event", "finish"}, {"car", n.car}, {"name", c.name}, {"rank", c.rank}});
        break;
    }
  }
}

void RaceManager::updateHud() {
  if (!interface) return;
  const int pi = race_->playerIndex();
  if (pi < 0) return;
  const RaceCar& p = race_->cars()[pi];
  const int n = static_cast<int>(race_->cars().size());
  int lapsTotal = race_->config().laps;
  // One car goes out per lap, so 6 cars need 5 laps whatever the configured number. The minimum of
  // 1 keeps the clamp below valid with a single car.
  if (settings_.type == RaceType::LapKnockout) lapsTotal = std::max(1, n - 1);
  // Shows the lap being driven, not the laps completed: 0 completed of 3 reads "1/3", and after
  // the last one it stays at "3/3".
  int lap = std::clamp(p.laps + 1, 1, lapsTotal);
  // The clock on screen stops at the player's finishing time while the others are still racing.
  double time = p.finished ? p.finishTime : race_->time();
  interface->setStatus(p.rank, n, lap, lapsTotal, time);
  // A player who went round a line off the road has to go back for it.
  const bool missed = race_->pastNextLine(pi) > kMissedLine;
  // Shown when the miss begins, not on each frame of it, since showNotice restarts its timer at
  // every call.
  if (missed && !missedShown_) interface->showNotice("Missed a checkpoint: go back");
  missedShown_ = missed;
  if (settings_.type == RaceType::Checkpoints)
    interface->setCheckpointClock(!p.out && !p.finished, p.clock);
  else if (settings_.type == RaceType::Elimination)
    interface->setCheckpointClock(race_->running() > 1,
                                  race_->config().eliminationInterval - race_->sinceKnockout);
}

// Builds the on-screen rows and the event's JSON in one pass over the ranking, then calls the
// host. The flag ensures that the host's reward call is made at most once per race.
void RaceManager::showResults() {
  if (resultsShown_) return;
  resultsShown_ = true;
  std::vector<int> order = race_->order();
  std::vector<RaceInterface::Row> rows;
  std::string json = "[";
  int playerRank = 0;
  bool playerOut = false;
  for (size_t r = 0; r < order.size(); ++r) {
    const RaceCar& c = race_->cars()[order[r]];
    RaceInterface::Row row;
    row.rank = std::to_string(r + 1);
    row.driver = c.name;
    row.vehicle = c.vehicle;
    row.player = c.player;
    if (race_->rules().type == RaceType::Drift)
      row.time = std::to_string(static_cast<int>(c.drift)) + " pts";
    else
      row.time = c.out ? "out" : c.finished ? RaceInterface::formatTime(c.finishTime) : "--:--";
    if (c.player) {
      playerRank = static_cast<int>(r) + 1;
      playerOut = c.out;
    }
    rows.push_back(row);
    if (r) json += ",";
    // The JSON is put together by hand, so names go through appendJsonString to be quoted. An
    // unfinished car's time is null, which keeps it apart from a real time of zero.
    json += "{\"rank\":" + std::to_string(r + 1) + ",\"name\":";
    appendJsonString(json, c.name);
    json += ",\"vehicle\":";
    appendJsonString(json, c.vehicle);
    json += ",\"time\":";
    if (c.finished) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.3f", c.finishTime);
      json += buf;
    } else {
      json += "null";
    }
    json += std::string(",\"out\":") + (c.out ? "true" : "false");
    json += std::string(",\"player\":") + (c.player ? "true" : "false") + "}";
  }
  json += "]";
  engine().events().emit("race", {{"event", "results"},
                                  {"race", raceTypeName(settings_.type)},
                                  {"track", track_},
                                  {"cars", EventJson{json}}});
  if (interface) {
    // Being knocked out is tested before the rank, so it decides the title whatever place the
    // player holds.
    std::string title = playerOut ? "KNOCKED OUT" : playerRank == 1 ? "YOU WIN!" : "YOU FINISHED " + ordinal(playerRank);
    // Turns the suffix from ordinal() into capitals, "2nd" to "2ND". The cast is needed because
    // toupper is undefined for negative char values.
    for (auto& ch : title) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    interface->showHud(false);
    interface->showResults(title, rows);
  }
  // The host learns whether the player won before gameComplete is called. Race types that are not
  // payable make neither call.
  if (host_ && race_->rules().payable) {
    host_->setPlayerWon(playerRank == 1);
    host_->gameComplete();
  }
}

// --- buttons -----------------------------------------------------------------------------------

void RaceManager::onPause() {
  // The race decides whether its phase can be paused; if it refuses, time and the screens are left
  // alone.
  if (!race_ || !race_->pause()) return;
  emitPhase();
  engine().setTimeScale(0);
  showControls(false);
  if (interface) interface->showPause(true);
}

void RaceManager::onResume() {
  if (!race_ || !race_->resume()) return;
  emitPhase();
  engine().setTimeScale(1);
  if (interface) interface->showPause(false);
  const int pi = race_->playerIndex();
  const bool playerOut = pi >= 0 && race_->cars()[pi].out;
  // The controls come back only where they were on before: in a race the player is still in, or in
  // a countdown that has reached "3".
  const bool counting = race_->phase() == RacePhase::Countdown && lastCount_ >= 0;
  if ((race_->phase() == RacePhase::Racing && !playerOut) || counting) showControls(true);
}

void RaceManager::onRestart() {
  // Restart and Menu can be pressed from the pause panel, when the time scale is 0. It is restored
  // first so that what follows does not start with time stopped.
  engine().setTimeScale(1);
  if (host_) host_->restartRace();
}

void RaceManager::onMenu() {
  engine().setTimeScale(1);
  if (host_)
    if (GameObject* l = host_->hostLoadingScreen()) l->setActive(true);
}

void RaceManager::onDestroy() {
  // With race_ gone, a late frame, physics step or button call returns early and does not touch
  // the emptied car list.
  race_.reset();
  cars_.clear();
}

// The methods are registered under these names as well as the fields, which is how buttons and
// scene data can reach them; changing a string breaks whatever refers to it.
SD_COMPONENT(RaceManager) {
  t.field("interface", &RaceManager::interface);
  t.field("followCamera", &RaceManager::followCamera);
  t.field("loadSettings", &RaceManager::loadSettings);
  t.field("raceType", &RaceManager::raceType);
  t.field("opponents", &RaceManager::opponents);
  t.field("laps", &RaceManager::laps);
  t.field("difficulty", &RaceManager::difficulty);
  t.field("gridSeconds", &RaceManager::gridSeconds);
  t.field("countSeconds", &RaceManager::countSeconds);
  t.field("finishedSeconds", &RaceManager::finishedSeconds);
  t.field("eliminationInterval", &RaceManager::eliminationInterval);
  t.field("driverNames", &RaceManager::driverNames);
  t.field("vehicleNames", &RaceManager::vehicleNames);
  t.method("onPause", &RaceManager::onPause);
  t.method("onResume", &RaceManager::onResume);
  t.method("onRestart", &RaceManager::onRestart);
  t.method("onMenu", &RaceManager::onMenu);
  t.method("endRace", &RaceManager::endRace);
}

}  // namespace sd
