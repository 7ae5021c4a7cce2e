// Computer cars that touch, in a real race: a car thrown against another, into
// the barrier or onto its side gets going again by driving, and so does the car
// it hit; only a car left on its roof is put back on the road. A car hit hard
// from the side, or thrown sideways into the barrier, stays on its wheels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/rigid_body.h"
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

}  // namespace
}  // namespace sd
