// The race nitro: held through a bend, the player's car (driven by the
// autopilot, which brakes and steers for the bend as a player would) keeps its
// line and stays on the road, on every track and with every kind of car; held
// from the start, it still gets the car away quicker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"
#include "game/frontend/selection.h"
#include "game/vehicle/nitro_custom1.h"
#include "platform/racing/computer_driver.h"
#include "platform/racing/race.h"
#include "platform/racing/race_manager.h"
#include "platform/racing/race_settings.h"
#include "platform/racing/race_track.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {
namespace {

struct NitroBend {
  const char* name;
  int track;
  int vehicle;  // 0 light (front-driven), 1 heavy (all wheels), 2 sport (rear-driven)
};

const char* const kVehicleKinds[] = {"Light", "Heavy", "Sport"};

class RaceNitroThroughTheSharpestBend : public ::testing::TestWithParam<NitroBend> {};

// Where the centre line bends hardest, in metres along it (past the first
// stretch after the start, so the car comes to it at racing speed).
float sharpestBend(const TrackLine& line) {
  float best = 0, at = 0;
  for (int i = 0; i < line.size(); ++i)
    if (line.startOf(i) > 150 && line.curvature(i) > best) {
      best = line.curvature(i);
      at = line.startOf(i);
    }
  return at;
}

// A Circuit race against one computer driver, the hard autopilot at the
// player's wheel; null when the scene has no race.
RaceManager* loadRace(testing::TestEngine& eng, int track, int vehicle, bool autopilot = true) {
  PlayerSelectionFields::selectedPlayerIndex = vehicle;
  MainMenuSelection::levelIndex = 0;
  eng->store().setInt("TrackIndex", track);
  eng->store().setString("RaceType", "Circuit");
  eng->store().setInt(kRaceOpponentsKey, 1);
  eng->store().setInt(kRaceLapsKey, 3);
  RaceOptions& options = eng->service<RaceOptions>();
  options.autopilot = autopilot;
  options.autopilotDifficulty = 2;
  eng->scenes().loadNow("MultiplayerScene");
  eng.frames(2);
  auto managers = eng->world().findAll<RaceManager>();
  return managers.empty() || !managers.front()->race() ? nullptr : managers.front();
}

TEST_P(RaceNitroThroughTheSharpestBend, KeepsTheCarOnTheRoadAndPointingAlongIt) {
  const NitroBend s = GetParam();
  testing::TestEngine eng(11);
  RaceManager* manager = loadRace(eng, s.track, s.vehicle);
  ASSERT_TRUE(manager);
  RaceManager& rm = *manager;
  const RaceTrack* track = nullptr;
  for (RaceTrack* t : eng->world().findAll<RaceTrack>())
    if (t->gameObject().activeInHierarchy()) track = t;
  NitroCustom1* nitro = NitroCustom1::instance.get();
  ASSERT_TRUE(track && nitro);
  const TrackLine line(track->centreLine);
  const float bend = sharpestBend(line);
  const int player = rm.race()->playerIndex();
  GameObject& car = *rm.carObject(player);
  RigidBody& body = *car.getComponent<RigidBody>();
  auto along = [&] { return rm.race()->cars()[player].place.along; };

  // Up to 60 m before the bend on the first lap, then nitro all the way through.
  for (int f = 0; f < 120 * 60 && !(rm.race()->phase() == RacePhase::Racing && along() > bend - 60 &&
                                      along() < bend && rm.race()->cars()[player].laps == 0);
       ++f)
    eng.frames(1);
  ASSERT_LT(along(), bend) << "the car never came to the bend";
  nitro->onButtonDown();
  ASSERT_TRUE(nitro->boosting());
  float worstSlip = 0, widest = 0;
  for (int f = 0; f < 5 * 60; ++f) {
    nitro->Nitro_value = NitroCustom1::kFullTank;  // held for longer than one tank lasts
    eng.frames(1);
    glm::vec3 v = body.velocity(), heading = car.transform().forward();
    v.y = heading.y = 0;
    if (glm::length(v) > 5) {
      float cosine = glm::dot(glm::normalize(v), glm::normalize(heading));
      worstSlip = std::max(worstSlip, glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f))));
    }
    widest = std::max(widest, std::abs(rm.race()->cars()[player].place.lateral));
  }
  nitro->onButtonUp();
  EXPECT_LT(worstSlip, 30.0f) << "the car slid or spun under nitro";
  EXPECT_LT(widest, track->halfWidth) << "the car left the road under nitro";
  EXPECT_GT(along(), bend + 40) << "the car did not get through the bend";
}

INSTANTIATE_TEST_SUITE_P(MultiplayerScene, RaceNitroThroughTheSharpestBend,
                         ::testing::Values(NitroBend{"Track0Sport", 0, 2}, NitroBend{"Track1Sport", 1, 2},
                                           NitroBend{"Track2Sport", 2, 2}, NitroBend{"Track3Sport", 3, 2},
                                           NitroBend{"Track1Light", 1, 0}, NitroBend{"Track2Heavy", 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class RaceNitroFromTheStart : public ::testing::TestWithParam<int> {};

// Metres the player's car covers in the first 4 s of racing, foot down (the
// autopilot steering), nitro held or not. The other cars leave the road first:
// a driver closing in on one holds back, which would measure the gap it keeps,
// and the autopilot's own pacing would measure its speed plan, not the car.
float getaway(int vehicle, bool nitro) {
  testing::TestEngine eng(11);
  RaceManager* rm = loadRace(eng, 0, vehicle, false);
  if (!rm) return 0;
  for (int f = 0; f < 20 * 60 && rm->race()->phase() != RacePhase::Racing; ++f) eng.frames(1);
  const int player = rm->race()->playerIndex();
  for (int i = 0; i < rm->carCount(); ++i)
    if (i != player) rm->carObject(i)->setActive(false);
  GameObject& car = *rm->carObject(player);
  VehicleController& vc = *car.getComponent<VehicleController>();
  const RaceTrack* track = nullptr;
  for (RaceTrack* t : eng->world().findAll<RaceTrack>())
    if (t->gameObject().activeInHierarchy()) track = t;
  if (!track) return 0;
  ComputerDriver steering;
  steering.setup(*track, driverSkill(2), {}, 0, 1);
  steering.go();
  const glm::vec3 from = car.transform().position();
  NitroCustom1* control = NitroCustom1::instance.get();
  if (nitro && control) control->onButtonDown();
  const std::vector<NearbyCar> none;
  for (int f = 0; f < 4 * 60; ++f) {
    const Transform& t = car.transform();
    VehicleControls c =
        steering.step(1.0f / 60, {t.position(), t.forward(), t.up(), vc.forwardSpeed()},
                      rm->race()->cars()[player].place, none);
    c.throttle = 1;
    c.brake = 0;
    c.nitro = false;  // the button's, not the driver's
    vc.drive(c);
    eng.frames(1);
  }
  return glm::length(car.transform().position() - from);
}

TEST_P(RaceNitroFromTheStart, GetsTheCarAwayQuicker) {
  const float plain = getaway(GetParam(), false), boosted = getaway(GetParam(), true);
  EXPECT_GT(plain, 20.0f);
  // The rear-driven sport car's launch is held by its tyres (about +9 % where
  // the others gain 75-110 %).
  EXPECT_GT(boosted, plain * 1.05f) << "the nitro no longer boosts";
}

INSTANTIATE_TEST_SUITE_P(MultiplayerScene, RaceNitroFromTheStart, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(kVehicleKinds[info.param]); });

}  // namespace
}  // namespace sd
