// The race rules on a small square track, without a scene: lines crossed as
// segments, laps only in order, ranks, the race types' knock-outs and ends,
// phases, the settings loader, and the computer driver's plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/store/memory_store.h"
#include "platform/racing/computer_driver.h"
#include "platform/racing/race.h"
#include "platform/racing/race_settings.h"

namespace sd {
namespace {

// A 100 m square driven anticlockwise seen from above, point 0 in the middle of
// the first side (x = 50, going +Z), a point every 5 m; checkpoints at the
// middle of the other three sides.
RaceTrack squareTrack() {
  RaceTrack t;
  t.trackName = "Square";
  t.halfWidth = 6;
  auto add = [&](float x, float z) { t.centreLine.push_back({x, 0, z}); };
  for (int k = 0; k < 10; ++k) add(50, k * 5.0f);           // 0..9: up the right side to the corner
  for (int k = 0; k < 20; ++k) add(50 - k * 5.0f, 50);      // 10..29: along the top to the left
  for (int k = 0; k < 20; ++k) add(-50, 50 - k * 5.0f);     // 30..49: down the left side
  for (int k = 0; k < 20; ++k) add(-50 + k * 5.0f, -50);    // 50..69: along the bottom
  for (int k = 0; k < 10; ++k) add(50, -50 + k * 5.0f);     // 70..79: up to the line
  t.racingLine = t.centreLine;
  for (int k = 0; k < 8; ++k) t.gridSpots.push_back({50 + (k % 2 ? 2.5f : -2.5f), 0, -6.0f - 6 * (k / 2), 0});
  t.checkpoints = {20, 40, 60};
  return t;
}

// Where a car is after driving `metres` from the start line along the centre.
glm::vec3 along(const RaceTrack& t, float metres, float lateral = 0) {
  TrackLine line(t.centreLine);
  return line.ahead(TrackPlace{}, metres, lateral);
}

std::vector<RaceCar> cars(int n, int player = 0) {
  std::vector<RaceCar> out(n);
  for (int i = 0; i < n; ++i) {
    out[i].name = "Car" + std::to_string(i);
    out[i].player = i == player;
  }
  return out;
}

// Drives every car to its distance (metres from the line; negative: behind it)
// in steps of at most `step` metres.
struct Driven {
  Race race;
  std::vector<float> at;
  std::vector<RaceNews> news;
  Driven(const RaceTrack& t, RaceConfig c, int n) : race(t, c, cars(n)), at(n, -5.0f) {
    for (int i = 0; i < n; ++i) race.place(i, along(t, at[i]));
    race.setPhase(RacePhase::Countdown);
    race.setPhase(RacePhase::Racing);
  }
  void to(const RaceTrack& t, std::vector<float> target, float dt = 0.1f, float step = 4) {
    for (int guard = 0; guard < 100000; ++guard) {
      bool moved = false;
      std::vector<glm::vec3> pos;
      for (size_t i = 0; i < at.size(); ++i) {
        float d = std::clamp(target[i] - at[i], -step, step);
        if (d != 0) moved = true;
        at[i] += d;
        pos.push_back(along(t, at[i]));
      }
      for (auto& n : race.update(dt, pos)) news.push_back(n);
      if (!moved) return;
    }
  }
  int count(RaceNews::Kind k, int car = -1) const {
    return static_cast<int>(std::count_if(news.begin(), news.end(), [&](const RaceNews& n) {
      return n.kind == k && (car < 0 || n.car == car);
    }));
  }
};

// A hint only saves work: searching the whole of a wavy loop with one gives
// the very place a search without one gives, corners and all.
TEST(TrackGeometry, AHintedSearchFindsTheSamePlace) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < 60; ++i) {
    const float a = i * 6.2831853f / 60;
    const float r = 80 + 12 * std::sin(5 * a);
    pts.push_back({r * std::cos(a), 0, r * std::sin(a)});
  }
  const TrackLine line(pts);
  uint32_t rng = 7;
  auto next = [&] {
    rng = rng * 1664525u + 1013904223u;
    return static_cast<float>(rng >> 8) / static_cast<float>(1u << 24);
  };
  for (int k = 0; k < 3000; ++k) {
    const glm::vec3 p{next() * 240 - 120, 0, next() * 240 - 120};
    const int hint = static_cast<int>(next() * 60);
    const TrackPlace a = line.locate(p), b = line.locate(p, hint, line.size());
    ASSERT_EQ(a.segment, b.segment) << k;
    ASSERT_EQ(a.along, b.along) << k;
    ASSERT_EQ(a.lateral, b.lateral) << k;
    ASSERT_EQ(a.distance, b.distance) << k;
  }
}

TEST(TrackGeometry, PlacesAndLinesOfTheLoop) {
  RaceTrack t = squareTrack();
  EXPECT_EQ(t.problem(), "");
  TrackLine line(t.centreLine);
  EXPECT_NEAR(line.length(), 400, 1e-3);
  TrackPlace p = line.locate({52, 0, 20});
  EXPECT_NEAR(p.along, 20, 1e-3);
  EXPECT_NEAR(p.lateral, 2, 1e-3);  // +X is to the right going +Z
  EXPECT_NEAR(line.locate({48, 0, 20}).lateral, -2, 1e-3);
  // With a hint, a place far round the loop is not taken.
  EXPECT_NEAR(line.locate({0, 0, 48}, 15).along, 100, 1e-3);

  struct Case {
    const char* what;
    glm::vec3 from, to;
    bool counts;
  } cases[] = {
      {"forwards over the line", {50, 0, -1}, {50, 0, 1}, true},
      {"a fast car far past it in one step", {50, 0, -30}, {50, 0, 40}, true},
      {"backwards over it", {50, 0, 1}, {50, 0, -1}, false},
      {"short of it", {50, 0, -3}, {50, 0, -0.5f}, false},
      {"ending on it counts now", {50, 0, -2}, {50, 0, 0}, true},
      {"starting on it does not count again", {50, 0, 0}, {50, 0, 2}, false},
      {"beside the road", {60, 0, -1}, {60, 0, 1}, false},
  };
  CrossLine finish = crossLineAt(line, 0, t.halfWidth);
  for (const Case& c : cases) EXPECT_EQ(finish.crossedBy(c.from, c.to), c.counts) << c.what;

  RaceTrack unordered = squareTrack();
  unordered.checkpoints = {40, 20, 60};
  EXPECT_NE(unordered.problem(), "");
  RaceTrack short_ = squareTrack();
  short_.racingLine.pop_back();
  EXPECT_NE(short_.problem(), "");
}

TEST(RaceRules, LapsCountOnlyWithEveryCheckpointInOrder) {
  RaceTrack t = squareTrack();
  RaceConfig c;
  c.laps = 2;
  Driven d(t, c, 2);
  // Car 0 drives a lap at ordinary speed; car 1 does the same in huge jumps.
  d.to(t, {401, -5});
  EXPECT_EQ(d.race.cars()[0].laps, 1);
  EXPECT_EQ(d.count(RaceNews::Checkpoint, 0), 3);
  EXPECT_EQ(d.count(RaceNews::Lap, 0), 1);
  d.to(t, {401, 401}, 0.1f, 90);
  EXPECT_EQ(d.race.cars()[1].laps, 1) << "a fast car counts every line once";
  EXPECT_EQ(d.count(RaceNews::Checkpoint, 1), 3);

  // Backwards over the line and forwards again: no lap; nor for a car put
  // past the checkpoints without driving through them.
  d.to(t, {395, 401});
  d.to(t, {402, 401});
  EXPECT_EQ(d.race.cars()[0].laps, 1);
  EXPECT_EQ(d.count(RaceNews::Lap, 0), 1);
  d.race.place(1, along(t, 790));
  d.at[1] = 790;
  d.to(t, {402, 802});
  EXPECT_EQ(d.race.cars()[1].laps, 1) << "the checkpoints of the second lap were skipped";

  // The second lap finishes car 0, ranked first; then car 1 drives round.
  d.to(t, {801, 802});
  EXPECT_TRUE(d.race.cars()[0].finished);
  EXPECT_EQ(d.race.cars()[0].rank, 1);
  EXPECT_FALSE(d.race.over());
}

TEST(RaceRules, RanksByLapThenCheckpointThenDistance) {
  RaceTrack t = squareTrack();
  RaceConfig c;
  c.laps = 5;
  Driven d(t, c, 4);
  // Car 0 a lap up; car 1 past checkpoint 1 but short of 2; car 2 and 3 in the
  // same stretch, car 3 further along; car 1 beats both.
  d.to(t, {450, 130, 60, 90});
  std::vector<int> o = d.race.order();
  EXPECT_EQ(o, (std::vector<int>{0, 1, 3, 2}));
  EXPECT_EQ(d.race.cars()[3].rank, 3);
}

TEST(RaceRules, EachTypeKnocksOutAndEndsByItsRule) {
  RaceTrack t = squareTrack();
  {  // Elimination: the last car goes every interval until one is left.
    RaceConfig c;
    c.type = RaceType::Elimination;
    c.eliminationInterval = 10;
    Driven d(t, c, 3);
    std::vector<float> speeds{3, 2, 1};  // metres per update
    for (int u = 0; u < 200 && !d.race.over(); ++u) d.to(t, {d.at[0] + speeds[0], d.at[1] + speeds[1], d.at[2] + speeds[2]});
    ASSERT_TRUE(d.race.over());
    EXPECT_TRUE(d.race.cars()[2].out);
    EXPECT_NEAR(d.race.cars()[2].outTime, 10, 0.15);
    EXPECT_TRUE(d.race.cars()[1].out);
    EXPECT_NEAR(d.race.cars()[1].outTime, 20, 0.15);
    EXPECT_TRUE(d.race.cars()[0].finished);
    EXPECT_EQ(d.race.order(), (std::vector<int>{0, 1, 2}));
  }
  {  // LapKnockout: the last across the line each lap.
    RaceConfig c;
    c.type = RaceType::LapKnockout;
    Driven d(t, c, 3);
    d.to(t, {401, 390, 300});
    EXPECT_FALSE(d.race.cars()[2].out) << "two cars still have to complete the lap";
    d.to(t, {401, 401, 300});
    EXPECT_TRUE(d.race.cars()[2].out);
    EXPECT_EQ(d.count(RaceNews::Knockout), 1);
    // With two left, the first across the line decides the lap: the other is out.
    d.to(t, {700, 790, 300});
    EXPECT_FALSE(d.race.over());
    d.to(t, {700, 801, 300});
    EXPECT_TRUE(d.race.cars()[0].out);
    EXPECT_EQ(d.race.order(), (std::vector<int>{1, 0, 2}));
    EXPECT_TRUE(d.race.over());
    EXPECT_TRUE(d.race.cars()[1].finished);
  }
  {  // Checkpoints: a car too slow for its clock is out; the clock grows at each line.
    RaceConfig c;
    c.type = RaceType::Checkpoints;
    c.laps = 1;
    Driven d(t, c, 2);
    float start = d.race.cars()[1].clock;
    EXPECT_GT(start, c.checkpointSpare);
    d.to(t, {101, 0}, 0.1f, 8);
    EXPECT_GT(d.race.cars()[0].clock, start - 2) << "checkpoint 0 added the next stretch's time";
    for (int u = 0; u < 2000 && !d.race.cars()[1].out; ++u) d.to(t, {d.at[0], d.at[1] + 0.01f});
    EXPECT_TRUE(d.race.cars()[1].out);
    d.to(t, {401, d.at[1]}, 0.1f, 8);
    EXPECT_TRUE(d.race.over());
    EXPECT_EQ(d.race.order(), (std::vector<int>{0, 1}));
  }
  EXPECT_FALSE(rulesFor(RaceType::Drift).payable);
  for (RaceType r : {RaceType::Circuit, RaceType::Elimination, RaceType::Checkpoints, RaceType::LapKnockout})
    EXPECT_TRUE(rulesFor(r).payable) << raceTypeName(r);
}

TEST(RaceRules, PauseRemembersThePhaseItPaused) {
  RaceTrack t = squareTrack();
  Race r(t, {}, cars(2));
  EXPECT_EQ(r.phase(), RacePhase::Grid);
  r.setPhase(RacePhase::Countdown);
  r.wait(1.5f);
  EXPECT_TRUE(r.pause());
  EXPECT_EQ(r.phase(), RacePhase::Paused);
  EXPECT_EQ(r.activePhase(), RacePhase::Countdown);
  EXPECT_TRUE(r.update(1, {}).empty());
  EXPECT_TRUE(r.resume());
  EXPECT_EQ(r.phase(), RacePhase::Countdown);
  EXPECT_DOUBLE_EQ(r.phaseTime(), 1.5) << "the countdown goes on where it stopped";
  r.setPhase(RacePhase::Racing);
  r.setPhase(RacePhase::Finished);
  EXPECT_FALSE(r.pause()) << "a race that is over cannot be paused";
  EXPECT_EQ(parseRaceType("lapknockout"), RaceType::LapKnockout);
  EXPECT_FALSE(parseRaceType("Sprint"));
}

TEST(RaceSettingsLoader, DefaultsRepairsAndOverrides) {
  MemoryStore s;
  std::vector<std::string> warnings;
  RaceSettings d = loadRaceSettings(s, nullptr, &warnings);
  EXPECT_EQ(d.type, RaceType::Circuit);
  EXPECT_EQ(d.opponents, 5);
  EXPECT_EQ(d.laps, 3);
  EXPECT_EQ(d.difficulty, 1);
  EXPECT_TRUE(warnings.empty());

  s.setString("PlayerVehicle", "Car03");
  s.setString("RaceType", "Sprint");
  s.setInt(kRaceOpponentsKey, 40);
  s.setInt(kRaceLapsKey, 0);
  RaceSettings r = loadRaceSettings(s, nullptr, &warnings);
  EXPECT_EQ(r.playerVehicle, "Car03");
  EXPECT_EQ(r.type, RaceType::Circuit);
  EXPECT_EQ(r.opponents, kMaxOpponents);
  EXPECT_EQ(r.laps, 1);
  EXPECT_EQ(warnings.size(), 3u);

  RaceOptions o;
  o.type = RaceType::Elimination;
  o.laps = 2;
  RaceSettings v = loadRaceSettings(s, &o, nullptr);
  EXPECT_EQ(v.type, RaceType::Elimination);
  EXPECT_EQ(v.laps, 2);
}

TEST(ComputerDriverPlan, BrakesBeforeCornersAndNeverBeyondTheSkill) {
  RaceTrack t = squareTrack();
  DriverCarData car;
  car.maxSpeedKmh = 180;
  for (int level = 0; level < driverSkillCount(); ++level) {
    ComputerDriver d;
    d.setup(t, driverSkill(level), car, 0, 1);
    const float top = car.maxSpeedKmh / 3.6f * driverSkill(level).topSpeedShare;
    float corner = d.plannedSpeed(50);
    EXPECT_LT(corner, d.plannedSpeed(25)) << "slower at the corner than before it";
    EXPECT_LT(d.plannedSpeed(40), d.plannedSpeed(25)) << "braking starts before the corner";
    for (float s = 0; s < 400; s += 1) EXPECT_LE(d.plannedSpeed(s), top + 1e-3f);
  }
  // Harder drivers are faster everywhere.
  ComputerDriver easy, hard;
  easy.setup(t, driverSkill(0), car, 0, 1);
  hard.setup(t, driverSkill(2), car, 0, 1);
  EXPECT_LT(easy.plannedSpeed(50), hard.plannedSpeed(50));
}

TEST(ComputerDriverPlan, StuckCarReversesThenAsksForAReset) {
  RaceTrack t = squareTrack();
  ComputerDriver d;
  d.setup(t, driverSkill(1), {}, 0, 3);
  DriverCar me;
  me.position = {50, 0, 10};
  TrackLine line(t.centreLine);
  TrackPlace place = line.locate(me.position);
  std::vector<NearbyCar> none;
  EXPECT_GT(d.step(0.1f, me, place, none).brake, 0) << "held on the grid";
  d.go();
  bool reversed = false;
  for (int i = 0; i < 1200 && !d.wantsReset(); ++i) {  // never moves
    VehicleControls c = d.step(1.0f / 60, me, place, none);
    reversed = reversed || c.throttle < 0;
  }
  EXPECT_TRUE(reversed);
  EXPECT_TRUE(d.wantsReset()) << "stuck for seconds: back onto the line";
  glm::vec3 p;
  float yaw = 0;
  d.resetPose(place, &p, &yaw);
  EXPECT_NEAR(line.locate(p).distance, 0, 1.5f);
  EXPECT_NEAR(yaw, 0, 1) << "facing along the road";
  d.resetDone();
  EXPECT_FALSE(d.wantsReset());
}

// What a driver makes of its car's plight, step by step: a car that stands on
// its side a while, or is pinned and backs out at walking pace, is left to
// drive; one on its roof, or one that gains no ground however it moves, is put
// back on the road.
TEST(ComputerDriverPlan, OnlyATrulyStuckCarAsksForAReset) {
  struct Plight {
    const char* name;
    // The car this step, from the time since the green light and the controls
    // the driver gave last step: its speed (m/s), how upright it is, whether it
    // gains ground along the road.
    std::function<void(float t, const VehicleControls& last, float* speed, float* upY, bool* gains)> car;
    float resetBy;  // s: a reset by then is right; 0: none in the whole run
  } plights[] = {
      {"knocked onto its side for 3 s, then back on its wheels",
       [](float t, const VehicleControls&, float* v, float* up, bool* gains) {
         const bool side = t > 5 && t < 8;
         *v = side ? 0.0f : 12.0f;
         *up = side ? 0.05f : 1.0f;
         *gains = !side;
       },
       0},
      {"pinned three times, backing out at walking pace, then free",
       [](float t, const VehicleControls& last, float* v, float* up, bool* gains) {
         *up = 1;
         const bool pinned = t > 4 && t < 11;
         *v = !pinned ? 12.0f : last.throttle < 0 ? -3.0f : 0.0f;
         *gains = !pinned;
       },
       0},
      {"on its roof",
       [](float t, const VehicleControls&, float* v, float* up, bool* gains) {
         *v = t > 5 ? 0.0f : 12.0f;
         *up = t > 5 ? -0.95f : 1.0f;
         *gains = t <= 5;
       },
       7.5f},
      {"going round in circles off the line",
       [](float t, const VehicleControls&, float* v, float* up, bool* gains) {
         *v = 5;
         *up = 1;
         *gains = t <= 4;
       },
       18.0f},
  };
  RaceTrack t = squareTrack();
  TrackLine line(t.centreLine);
  for (const Plight& p : plights) {
    SCOPED_TRACE(p.name);
    ComputerDriver d;
    d.setup(t, driverSkill(1), {}, 0, 3);
    d.go();
    std::vector<NearbyCar> none;
    VehicleControls last;
    float along = 5, resetAt = -1;
    const float dt = 1.0f / 60;
    for (float time = 0; time < 30 && resetAt < 0; time += dt) {
      DriverCar me;
      bool gains = true;
      p.car(time, last, &me.speed, &me.up.y, &gains);
      if (gains) along += std::abs(me.speed) * dt;
      me.position = line.ahead(TrackPlace{}, along);
      me.forward = glm::normalize(line.ahead(TrackPlace{}, along + 1) - me.position);
      last = d.step(dt, me, line.locate(me.position), none);
      if (d.wantsReset()) resetAt = time;
    }
    if (p.resetBy > 0) {
      EXPECT_GT(resetAt, 0) << "never put back";
      EXPECT_LT(resetAt, p.resetBy);
    } else {
      EXPECT_LT(resetAt, 0) << "put back at " << resetAt << " s";
    }
  }
}

}  // namespace
}  // namespace sd
