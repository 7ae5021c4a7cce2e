// Computer cars that touch, in a real race: a car thrown against another, into
// the barrier or onto its side gets going again by driving, and so does the car
// it hit; only a car left on its roof is put back on the road. A car hit hard
// from the side, or thrown sideways into the barrier, stays on its wheels. A
// rival behind or beside the player's car holds back or steers away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "platform/racing/computer_driver.h"
#include "platform/vehiclephysics/vehicle_controller.h"
#include "platform/racing/race.h"
#include "engine/testing/testing.h"
#include "engine/value.h"
#include "game/frontend/selection.h"
#include "platform/racing/race_manager.h"
#include "platform/racing/race_settings.h"
#include "platform/racing/race_track.h"

namespace sd {
namespace {

struct Shove {
  const char* name;
  float lateral;    // where the shoved car is put, m right of the centre line
  float heading;    // degrees it is turned from the road's direction (right: into the right wall)
  float speed;      // m/s it is thrown forward at
  float roll;       // degrees it is turned over about its length
  float otherSide;  // m from it the other car is put, to its left, thrown into it
  bool reset;       // a reset is right
};

class ComputerCarsInContact : public ::testing::TestWithParam<Shove> {};

RaceManager* raceManager(Engine& e) {
  auto all = e.world().findAll<RaceManager>();
  return all.empty() ? nullptr : all.front();
}
const RaceTrack* activeTrack(Engine& e) {
  for (RaceTrack* t : e.world().findAll<RaceTrack>())
    if (t->gameObject().activeInHierarchy()) return t;
  return nullptr;
}

int resetsOf(Engine& e, int car) {
  int n = 0;
  for (const std::string& line : e.events().linesOfType("race")) {
    Value v = parseJson(line);
    if (v.get("event")->asString() == "reset" && static_cast<int>(v.get("car")->asNumber()) == car) ++n;
  }
  return n;
}

void place(GameObject& car, const TrackLine& line, const TrackPlace& at, float lateral, float heading, float roll,
           float speed, glm::vec3 push) {
  const glm::vec3 p = line.ahead(at, 0, lateral);
  const glm::vec3 d = line.ahead(at, 4, lateral) - p;
  const float yaw = glm::degrees(std::atan2(d.x, d.z)) + heading;
  car.transform().setPosition(p + glm::vec3(0, 0.6f + std::abs(roll) / 90.0f, 0));
  car.transform().setRotation(Transform::fromEuler({0, yaw, roll}));
  RigidBody& body = *car.getComponent<RigidBody>();
  body.setVelocity(car.transform().forward() * speed + push);
  body.setAngularVelocity({0, 0, 0});
}

// A Circuit race on track 0 with the autopilot and three computer drivers,
// `settle` seconds after the green light.
RaceManager* startRace(testing::TestEngine& eng, int vehicle, double settle) {
  PlayerSelectionFields::selectedPlayerIndex = vehicle;
  MainMenuSelection::levelIndex = 0;
  eng->store().setInt("TrackIndex", 0);
  eng->store().setString("RaceType", "Circuit");
  eng->store().setInt(kRaceOpponentsKey, 3);
  eng->store().setInt(kRaceLapsKey, 3);
  eng->service<RaceOptions>().autopilot = true;
  eng->scenes().loadNow("MultiplayerScene");
  eng.frames(2);
  RaceManager* rm = raceManager(*eng);
  if (!rm || !rm->race()) return nullptr;
  for (int i = 0; i < 20 * 60 && rm->race()->phase() != RacePhase::Racing; ++i) eng.frames(1);
  eng.run(settle);
  return rm;
}

// The race's computer cars, by index, in grid order.
std::vector<int> computerCars(RaceManager& rm) {
  std::vector<int> computers;
  for (int i = 0; i < rm.carCount(); ++i)
    if (i != rm.race()->playerIndex()) computers.push_back(i);
  return computers;
}

TEST_P(ComputerCarsInContact, OnlyACarOnItsRoofIsPutBack) {
  const Shove s = GetParam();
  testing::TestEngine eng(3);
  RaceManager* rm = startRace(eng, 2, 6);
  const RaceTrack* track = activeTrack(*eng);
  ASSERT_TRUE(rm && track);
  const TrackLine line(track->centreLine);

  // Two computer cars: the shoved one and the one that touches it.
  const std::vector<int> computers = computerCars(*rm);
  ASSERT_GE(computers.size(), 2u);
  const int a = computers[0], b = computers[1];
  const TrackPlace at = rm->race()->cars()[a].place;
  GameObject& shoved = *rm->carObject(a);
  GameObject& other = *rm->carObject(b);
  place(shoved, line, at, s.lateral, s.heading, s.roll, s.speed, glm::vec3(0));
  if (s.otherSide > 0) {
    // Alongside on its left, thrown sideways into it.
    const glm::vec3 right = line.ahead(at, 0, 1) - line.ahead(at, 0, 0);
    place(other, line, at, s.lateral - s.otherSide, 0, 0, s.speed, right * 6.0f);
  }

  const float alongBefore = at.along;
  const int lapsBefore = rm->race()->cars()[a].laps;
  const int resetsA = resetsOf(*eng, a), resetsB = resetsOf(*eng, b);
  eng.run(14);
  const auto& ca = rm->race()->cars()[a];
  const float gone = ca.place.along - alongBefore + (ca.laps - lapsBefore) * line.length();
  if (s.reset) {
    EXPECT_GE(resetsOf(*eng, a) - resetsA, 1) << "a car left on its roof stays there";
  } else {
    EXPECT_EQ(resetsOf(*eng, a) - resetsA, 0) << "the shoved car was put back instead of driving on";
    EXPECT_EQ(resetsOf(*eng, b) - resetsB, 0) << "the car it hit was put back instead of driving on";
  }
  EXPECT_GT(gone, 60.0f) << "the shoved car did not get going again";
}

INSTANTIATE_TEST_SUITE_P(
    MultiplayerScene, ComputerCarsInContact,
    ::testing::Values(Shove{"Alongside", 0, 0, 15, 0, 3.0f, false},
                      Shove{"IntoTheWall", 5, 50, 8, 0, 3.0f, false},
                      Shove{"PinnedAgainstTheWall", 6, 60, 0, 0, 3.0f, false},
                      Shove{"OnItsSideAtTheWall", 6.5f, 0, 0, 90, 3.5f, false},
                      Shove{"OnItsRoof", 0, 0, 0, 180, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A computer car hit from the side by another, or thrown sideways into the
// barrier: both may spin and slide, neither goes over onto its side.
struct SideHit {
  const char* name;
  int vehicle;      // the kind of car the race is run in (0 light, 1 heavy, 2 sport)
  float speed;      // m/s the hitting car comes in at, square to the hit one
  float wallSpeed;  // m/s the hit car itself is thrown sideways, towards the right barrier
  float lateral;    // m right of the centre line the hit car is put
};

class ComputerCarHitFromTheSide : public ::testing::TestWithParam<SideHit> {};

TEST_P(ComputerCarHitFromTheSide, StaysOnItsWheels) {
  const SideHit s = GetParam();
  testing::TestEngine eng(5);
  RaceManager* rm = startRace(eng, s.vehicle, 4);
  const RaceTrack* track = activeTrack(*eng);
  ASSERT_TRUE(rm && track);
  const TrackLine line(track->centreLine);
  const std::vector<int> computers = computerCars(*rm);
  ASSERT_GE(computers.size(), 2u);
  GameObject& hit = *rm->carObject(computers[0]);
  GameObject& hitter = *rm->carObject(computers[1]);
  const TrackPlace at = rm->race()->cars()[computers[0]].place;
  const glm::vec3 right = line.ahead(at, 0, 1) - line.ahead(at, 0, 0);
  place(hit, line, at, s.lateral, 0, 0, 6, right * s.wallSpeed);
  if (s.speed > 0) place(hitter, line, at, s.lateral - 5.5f, 90, 0, s.speed, glm::vec3(0));

  float lowest[2] = {1, 1};
  for (int f = 0; f < 4 * 60; ++f) {
    eng.frames(1);
    lowest[0] = std::min(lowest[0], hit.transform().up().y);
    lowest[1] = std::min(lowest[1], hitter.transform().up().y);
  }
  EXPECT_GT(lowest[0], 0.6f) << "the car hit went over";
  if (s.speed > 0) {
    EXPECT_GT(lowest[1], 0.6f) << "the car that hit it went over";
  }
}

INSTANTIATE_TEST_SUITE_P(MultiplayerScene, ComputerCarHitFromTheSide,
                         ::testing::Values(SideHit{"LightCarsAt20", 0, 20, 0, 0},
                                           SideHit{"HeavyCarsAt14", 1, 14, 0, 0},
                                           SideHit{"SportCarsAt18", 2, 18, 0, 0},
                                           SideHit{"LightCarIntoTheBarrierAt18", 0, 0, 18, 3},
                                           SideHit{"SportCarIntoTheBarrierAt20", 2, 0, 20, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the player among the rivals ---------------------------------------------

// How the player drives in a case: through a driver of its own that looks at no
// other car (a player who does not check the mirrors), at a skill's pace, with
// hard stops on the brakes now and then.
struct PlayerStyle {
  const char* name;
  int track;
  int skill;         // the player's own driver's skill (its line and pace)
  float brakeEvery;  // s between hard stops (0: none)
  float brakeFor;    // s each lasts
};

// Touches a rival makes on the player's car in 40 s of an eight-car race: a
// rival that runs into it from behind (coming on faster along the road, the
// player not swerving across its nose), or alongside moves across into it
// faster than the player moves across at the rival. Counted once per touch;
// `where` lists them.
int bumpsOnThePlayer(const PlayerStyle& s, uint64_t seed, std::string* where) {
  testing::TestEngine eng(seed);
  PlayerSelectionFields::selectedPlayerIndex = 0;
  eng->store().setInt("TrackIndex", s.track);
  eng->store().setString("RaceType", "Circuit");
  eng->store().setInt(kRaceOpponentsKey, 7);
  eng->store().setInt(kRaceLapsKey, 3);
  eng->scenes().loadNow("MultiplayerScene");
  eng.frames(2);
  RaceManager* rm = raceManager(*eng);
  const RaceTrack* track = activeTrack(*eng);
  if (!rm || !rm->race() || !track) return -1;
  const int player = rm->race()->playerIndex();
  GameObject& car = *rm->carObject(player);
  VehicleController& vc = *car.getComponent<VehicleController>();
  const RigidBody* mine = vc.body();
  ComputerDriver own;
  own.setup(*track, driverSkill(s.skill), {}, 0, 11);
  const TrackLine line(track->centreLine);
  const std::vector<NearbyCar> none;
  btDispatcher& dispatcher = *PhysicsWorld::get().native().getDispatcher();
  std::vector<bool> touching(rm->carCount(), false);
  int bumps = 0;
  bool started = false;
  for (float racing = 0; racing < 40;) {
    if (rm->race()->phase() == RacePhase::Racing) {
      if (!started) own.go();
      started = true;
      racing += 1.0f / 60;
    }
    const Transform& t = car.transform();
    VehicleControls c = own.step(1.0f / 60, {t.position(), t.forward(), t.up(), vc.forwardSpeed()},
                                 rm->race()->cars()[player].place, none);
    if (s.brakeEvery > 0 && std::fmod(racing, s.brakeEvery) > s.brakeEvery - s.brakeFor) {
      c.throttle = 0;
      c.brake = 1;
      c.nitro = false;
    }
    vc.drive(c);
    eng.frames(1);
    if (!started) continue;
    // The rivals in contact with the player's car now.
    std::vector<bool> now(rm->carCount(), false);
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
      const btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(m);
      bool contact = false;
      for (int p = 0; p < mf->getNumContacts(); ++p)
        contact = contact || mf->getContactPoint(p).getDistance() < 0.02f;
      const RigidBody* a = PhysicsWorld::get().bodyOf(mf->getBody0());
      const RigidBody* b = PhysicsWorld::get().bodyOf(mf->getBody1());
      if (!contact || (a != mine && b != mine)) continue;
      for (int i = 0; i < rm->carCount(); ++i)
        if (i != player && rm->carObject(i)->getComponent<RigidBody>() == (a == mine ? b : a))
          now[i] = true;
    }
    const auto& cars = rm->race()->cars();
    const TrackPlace& at = cars[player].place;
    const glm::vec3 fwd = glm::normalize(line.ahead(at, 1) - line.ahead(at, 0));
    const glm::vec3 right = line.ahead(at, 0, 1) - line.ahead(at, 0, 0);
    for (int i = 0; i < rm->carCount(); ++i) {
      const bool fresh = now[i] && !touching[i];
      touching[i] = now[i];
      if (!fresh) continue;
      float ahead = cars[i].place.along - at.along;
      if (ahead > line.length() / 2) ahead -= line.length();
      if (ahead < -line.length() / 2) ahead += line.length();
      const glm::vec3 vr = rm->carObject(i)->getComponent<RigidBody>()->velocity(),
                      vp = mine->velocity();
      const float towards =
          cars[i].place.lateral > at.lateral ? -1.0f : 1.0f;  // across, at the player
      const float closing = glm::dot(vr - vp, fwd);
      const float rivalAcross = glm::dot(vr, right) * towards,
                  playerAcross = -glm::dot(vp, right) * towards;
      const bool playerSwerved = std::abs(glm::dot(vp, right)) > 3.0f;
      const bool fromBehind =
          ahead < -3.0f && closing > 0.5f && glm::dot(vr, fwd) > 0.5f && !playerSwerved;
      const bool fromTheSide =
          ahead >= -3.0f && ahead < 1.0f && rivalAcross > 0.5f && rivalAcross > playerAcross;
      if (!fromBehind && !fromTheSide) continue;
      ++bumps;
      char line[160];
      std::snprintf(line, sizeof line,
                    "\n  %s: car %d at %.1f s, %.1f m along and %.1f m across from the player",
                    s.name, i, racing, ahead, cars[i].place.lateral - at.lateral);
      *where += line;
    }
  }
  return bumps;
}

// Rivals behind or beside the player hold back or steer away: with a player
// slower than they are, or one who stops hard on the straight, the seven rivals
// of sixteen races (four tracks, two seeds) touch the player's car from behind
// or the side hardly ever. Before rivals watched cars alongside and kept a
// following gap, the same races had 58 such touches; now none.
TEST(RivalsAroundThePlayer, HoldBackOrSteerAway) {
  const PlayerStyle styles[] = {
      {"slow on track 0", 0, 0, 0, 0},        {"slow on track 1", 1, 0, 0, 0},
      {"slow on track 2", 2, 0, 0, 0},        {"slow on track 3", 3, 0, 0, 0},
      {"stopping on track 0", 0, 1, 7, 1.5f}, {"stopping on track 1", 1, 1, 7, 1.5f},
      {"stopping on track 2", 2, 1, 7, 1.5f}, {"stopping on track 3", 3, 1, 7, 1.5f},
  };
  int total = 0;
  std::string where;
  for (uint64_t seed : {7, 3})
    for (const PlayerStyle& s : styles) {
      const int n = bumpsOnThePlayer(s, seed, &where);
      ASSERT_GE(n, 0) << s.name << ": no race";
      total += n;
    }
  // A pile-up can still shove a rival into the player now and then.
  EXPECT_LE(total, 6) << where;
}

}  // namespace
}  // namespace sd
