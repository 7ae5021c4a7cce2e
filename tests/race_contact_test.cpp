// Computer cars that touch, in a real race: a car thrown against another, into
// the barrier or onto its side gets going again by driving, and so does the car
// it hit; only a car left on its roof is put back on the road.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/rigid_body.h"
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

TEST_P(ComputerCarsInContact, OnlyACarOnItsRoofIsPutBack) {
  const Shove s = GetParam();
  testing::TestEngine eng(3);
  PlayerSelectionFields::selectedPlayerIndex = 2;
  MainMenuSelection::levelIndex = 0;
  eng->store().setInt("TrackIndex", 0);
  eng->store().setString("RaceType", "Circuit");
  eng->store().setInt(kRaceOpponentsKey, 3);
  eng->store().setInt(kRaceLapsKey, 3);
  eng->service<RaceOptions>().autopilot = true;
  eng->scenes().loadNow("MultiplayerScene");
  eng.frames(2);
  RaceManager* rm = raceManager(*eng);
  const RaceTrack* track = activeTrack(*eng);
  ASSERT_TRUE(rm && rm->race() && track);
  const TrackLine line(track->centreLine);
  for (int i = 0; i < 20 * 60 && rm->race()->phase() != RacePhase::Racing; ++i) eng.frames(1);
  eng.run(6);

  // Two computer cars: the shoved one and the one that touches it.
  const int player = rm->race()->playerIndex();
  std::vector<int> computers;
  for (int i = 0; i < rm->carCount(); ++i)
    if (i != player) computers.push_back(i);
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

}  // namespace
}  // namespace sd
