// Races in MultiplayerScene driven end to end, headless: every race type on every
// track with the autopilot at the player's wheel, the computer drivers at every
// difficulty, and the race-win reward.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/testing.h"
#include "engine/value.h"
#include "game/frontend/selection.h"
#include "game/play/multi_level_player_cars.h"
#include "platform/racing/race_manager.h"
#include "platform/racing/race_settings.h"
#include "platform/racing/race_viewpoint.h"
#include "game/behaviours/look_at_object.h"

namespace sd {
namespace {

constexpr int kTracks = 4;

struct RaceRun {
  std::optional<Value> results;  // the results event
  std::vector<Value> events;     // every race event
  std::string playerVehicle;     // "PlayerVehicle" once the race is set up
  std::string expectedVehicle;   // name of PlayerCars[vehicle]
  std::vector<bool> trackActive;
  int coinsBefore = 0, coinsAfter = 0;
};

struct RaceSetup {
  RaceType type = RaceType::Circuit;
  int track = 0;
  int vehicle = 2;
  int opponents = 5;
  int laps = 2;
  int difficulty = 1;
  int autopilot = 1;  // the autopilot's skill
};

// Reads the race events recorded since `from`.
std::vector<Value> raceEvents(Engine& e, size_t& from) {
  std::vector<Value> out;
  const auto& lines = e.events().lines();
  for (; from < lines.size(); ++from)
    if (lines[from].find("\"type\":\"race\"") != std::string::npos) out.push_back(parseJson(lines[from]));
  return out;
}

// Runs the scene (already loading or loaded) until its results, at most `limit` s.
void runToResults(testing::TestEngine& eng, RaceRun& run, size_t& from, double limit = 900) {
  for (double t = 0; t < limit && !run.results; t += 1) {
    eng.run(1.0);
    for (Value& v : raceEvents(*eng, from)) {
      if (v.get("event")->asString() == "results") run.results = v;
      run.events.push_back(std::move(v));
    }
  }
}

void prepare(testing::TestEngine& eng, const RaceSetup& s) {
  PlayerSelectionFields::selectedPlayerIndex = s.vehicle;
  MainMenuSelection::levelIndex = 0;
  eng->store().setInt("TrackIndex", s.track);
  eng->store().setString("RaceType", raceTypeName(s.type));
  eng->store().setInt(kRaceOpponentsKey, s.opponents);
  eng->store().setInt(kRaceLapsKey, s.laps);
  eng->store().setInt(kRaceDifficultyKey, s.difficulty);
  RaceOptions& o = eng->service<RaceOptions>();
  o.autopilot = true;
  o.autopilotDifficulty = s.autopilot;
}

RaceRun race(testing::TestEngine& eng, const RaceSetup& s, size_t& from) {
  prepare(eng, s);
  RaceRun run;
  run.coinsBefore = eng->store().getInt("TotalCoins");
  eng->scenes().loadNow("MultiplayerScene");
  eng.frames(2);
  if (MultiLevelPlayerCars* host = MultiLevelPlayerCars::instance.get()) {
    run.expectedVehicle = host->PlayerCars[s.vehicle]->name();
    for (auto& c : host->checkpointContainer) run.trackActive.push_back(c->gameObject().parent()->activeInHierarchy());
  }
  run.playerVehicle = eng->store().getString("PlayerVehicle");
  runToResults(eng, run, from);
  eng.run(0.5);
  run.coinsAfter = eng->store().getInt("TotalCoins");
  return run;
}

std::string eventName(const Value& v) { return v.get("event")->asString(); }

struct ResultRow {
  int rank;
  bool out, player;
  std::string name;
};
std::vector<ResultRow> rows(const Value& results) {
  std::vector<ResultRow> out;
  for (const Value& c : results.get("cars")->items())
    out.push_back({static_cast<int>(c.get("rank")->asNumber()), c.get("out")->asBool(), c.get("player")->asBool(),
                   c.get("name")->asString()});
  return out;
}

class EveryRace : public ::testing::TestWithParam<std::tuple<RaceType, int>> {};

TEST_P(EveryRace, RunsToItsResultsByTheRules) {
  const auto [type, track] = GetParam();
  testing::TestEngine eng(11 + track);
  size_t from = 0;
  RaceSetup s;
  s.type = type;
  s.track = track;
  RaceRun run = race(eng, s, from);
  SCOPED_TRACE(std::string(raceTypeName(type)) + " on track " + std::to_string(track));

  EXPECT_EQ(run.playerVehicle, run.expectedVehicle);
  ASSERT_EQ(run.trackActive.size(), static_cast<size_t>(kTracks));
  for (int t = 0; t < kTracks; ++t) EXPECT_EQ(run.trackActive[t], t == track) << "track " << t;
  ASSERT_TRUE(run.results) << "the race did not end";

  // Phases in order, once each.
  std::vector<std::string> phases;
  for (const Value& e : run.events)
    if (eventName(e) == "phase") phases.push_back(e.get("phase")->asString());
  EXPECT_EQ(phases, (std::vector<std::string>{"grid", "countdown", "racing", "finished", "results"}));

  // The ranks are a permutation of the cars.
  std::vector<ResultRow> r = rows(*run.results);
  ASSERT_EQ(r.size(), static_cast<size_t>(s.opponents + 1));
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].rank, static_cast<int>(i) + 1);
  std::vector<std::string> names;
  for (auto& row : r) names.push_back(row.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a car is ranked twice";
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](auto& x) { return x.player; }), 1);

  // Knock-outs at the rule's moments.
  std::vector<const Value*> knockouts;
  for (const Value& e : run.events)
    if (eventName(e) == "knockout") knockouts.push_back(&e);
  const long outs = std::count_if(r.begin(), r.end(), [](auto& x) { return x.out; });
  if (type == RaceType::Elimination || type == RaceType::LapKnockout) {
    EXPECT_EQ(outs, s.opponents) << "exactly one car is left";
    EXPECT_EQ(knockouts.size(), static_cast<size_t>(s.opponents));
    EXPECT_FALSE(r[0].out);
  } else if (type != RaceType::Checkpoints) {
    EXPECT_EQ(outs, 0);
  }
  double green = 0;
  for (const Value& e : run.events)
    if (eventName(e) == "phase" && e.get("phase")->asString() == "racing") green = e.get("t")->asNumber();
  for (size_t k = 0; k < knockouts.size(); ++k) {
    const double at = knockouts[k]->get("t")->asNumber();
    if (type == RaceType::Elimination) {
      EXPECT_NEAR(at - green, 25.0 * static_cast<double>(k + 1), 0.05) << "knock-out " << k;
    } else if (type == RaceType::LapKnockout) {
      // The moment a lap is decided: a car has just completed it.
      bool lapNow = false;
      for (const Value& e : run.events)
        lapNow = lapNow || (eventName(e) == "lap" && e.get("frame")->asNumber() == knockouts[k]->get("frame")->asNumber());
      EXPECT_TRUE(lapNow) << "knock-out " << k << " came with no lap completed";
    }
  }

  // The reward: 5000 for a win in any type but drift, once; showing the results
  // again pays nothing.
  const bool won = r[0].player;
  const bool pays = type != RaceType::Drift && won;
  EXPECT_EQ(run.coinsAfter - run.coinsBefore, pays ? MultiLevelPlayerCars::kRaceWinCoins : 0)
      << (won ? "won" : "not won");
  MultiLevelPlayerCars* host = MultiLevelPlayerCars::instance.get();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->compflagonce, !pays) << (type == RaceType::Drift ? "drift called GameComplete" : "");
  if (type != RaceType::Drift) {  // a drift race never reaches GameComplete
    host->setPlayerWon(won);        // what the race manager does when it shows the results
    host->GameComplete();
  }
  EXPECT_EQ(eng->store().getInt("TotalCoins") - run.coinsBefore, pays ? MultiLevelPlayerCars::kRaceWinCoins : 0);
  if (pays) {
    // Restarting loads the scene afresh: a new win pays again.
    host->RestartRace();
    RaceRun again;
    again.coinsBefore = eng->store().getInt("TotalCoins");
    eng.run(1);
    runToResults(eng, again, from);
    eng.run(0.5);
    ASSERT_TRUE(again.results);
    bool wonAgain = rows(*again.results)[0].player;
    EXPECT_EQ(eng->store().getInt("TotalCoins") - again.coinsBefore,
              wonAgain ? MultiLevelPlayerCars::kRaceWinCoins : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MultiplayerScene, EveryRace,
    ::testing::Combine(::testing::Values(RaceType::Circuit, RaceType::Elimination, RaceType::Checkpoints,
                                         RaceType::LapKnockout, RaceType::Drift),
                       ::testing::Range(0, kTracks)),
    [](const auto& info) {
      return std::string(raceTypeName(std::get<0>(info.param))) + "Track" + std::to_string(std::get<1>(info.param));
    });

// First and second place decided by the drivers' skills: a hard autopilot among
// easy drivers wins, an easy one among hard drivers does not.
TEST(RaceReward, AWinPaysAndASecondPlaceDoesNot) {
  struct Case {
    int autopilot, field;
    bool wins;
  } cases[] = {{2, 0, true}, {0, 2, false}};
  for (const Case& c : cases) {
    testing::TestEngine eng(5);
    size_t from = 0;
    RaceSetup s;
    s.autopilot = c.autopilot;
    s.difficulty = c.field;
    // The winner drives the fastest car: skill, not the car, decides the other case.
    if (c.wins) s.vehicle = 11;
    s.opponents = 3;
    RaceRun run = race(eng, s, from);
    ASSERT_TRUE(run.results);
    std::vector<ResultRow> r = rows(*run.results);
    int rank = 0;
    for (auto& row : r)
      if (row.player) rank = row.rank;
    if (c.wins) {
      EXPECT_EQ(rank, 1);
      EXPECT_EQ(run.coinsAfter - run.coinsBefore, MultiLevelPlayerCars::kRaceWinCoins);
      // Restart: the scene loads afresh, and a new win pays again.
      ASSERT_TRUE(MultiLevelPlayerCars::instance);
      MultiLevelPlayerCars::instance->RestartRace();
      RaceRun again;
      const int before = eng->store().getInt("TotalCoins");
      eng.run(1);
      EXPECT_TRUE(MultiLevelPlayerCars::instance->compflagonce);
      runToResults(eng, again, from);
      eng.run(0.5);
      ASSERT_TRUE(again.results);
      EXPECT_TRUE(rows(*again.results)[0].player);
      EXPECT_EQ(eng->store().getInt("TotalCoins") - before, MultiLevelPlayerCars::kRaceWinCoins);
    } else {
      EXPECT_GT(rank, 1);
      EXPECT_EQ(run.coinsAfter - run.coinsBefore, 0);
    }
  }
}

// Computer drivers get round every track in every race type at every
// difficulty: no car is left stuck, so every race ends with every car home or
// knocked out by the rule.
std::string driverCaseName(const std::tuple<int, int, int>& p) {
  static const char* const kLevel[] = {"Easy", "Medium", "Hard"};
  return "Track" + std::to_string(std::get<0>(p)) + kLevel[std::get<1>(p)] + "Seed" + std::to_string(std::get<2>(p));
}

class EveryDriver : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(EveryDriver, FinishesWithoutGettingStuck) {
  const auto [track, difficulty, seed] = GetParam();
  for (RaceType type : {RaceType::Circuit, RaceType::Elimination, RaceType::Checkpoints, RaceType::LapKnockout,
                        RaceType::Drift}) {
    testing::TestEngine eng(100 + seed);
    size_t from = 0;
    RaceSetup s;
    s.type = type;
    s.track = track;
    s.difficulty = difficulty;
    s.autopilot = difficulty;
    s.vehicle = seed % 12;
    s.laps = 1;
    RaceRun run = race(eng, s, from);
    SCOPED_TRACE(std::string(raceTypeName(type)));
    ASSERT_TRUE(run.results);
    for (const Value& c : run.results->get("cars")->items())
      EXPECT_TRUE(c.get("out")->asBool() || c.get("time")->isNumber()) << c.get("name")->asString() << " never finished";
    if (type == RaceType::Checkpoints) {
      for (const Value& c : run.results->get("cars")->items()) {
        EXPECT_FALSE(c.get("out")->asBool()) << c.get("name")->asString() << " ran out of time";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MultiplayerScene, EveryDriver,
                         ::testing::Combine(::testing::Range(0, kTracks), ::testing::Range(0, 3), ::testing::Values(1, 2)),
                         [](const auto& info) { return driverCaseName(info.param); });

// The autopilot at medium difficulty among medium drivers: a reference lap that
// finishes in the pack, neither first nor last on the whole.
TEST(RaceReference, MediumAutopilotFinishesMidField) {
  double sum = 0;
  int races = 0;
  for (int track = 0; track < kTracks; ++track) {
    testing::TestEngine eng(31 + track);
    size_t from = 0;
    RaceSetup s;
    s.track = track;
    s.laps = 1;
    RaceRun run = race(eng, s, from);
    ASSERT_TRUE(run.results);
    for (auto& row : rows(*run.results))
      if (row.player) sum += row.rank;
    ++races;
  }
  const double mean = sum / races;
  EXPECT_GT(mean, 1.5);
  EXPECT_LT(mean, 5.5);
}

// The marshal's board by the grid of every track turns to the camera that
// follows the player's car, which the race names as soon as the cars are placed.
TEST(RaceViewpoint, TheMarshalsBoardFacesThePlayersCamera) {
  for (int track = 0; track < kTracks; ++track) {
    SCOPED_TRACE("track " + std::to_string(track));
    testing::TestEngine eng(7);
    RaceSetup s;
    s.track = track;
    prepare(eng, s);
    eng->scenes().loadNow("MultiplayerScene");
    eng.frames(3);
    const RaceViewpoint& view = eng->service<RaceViewpoint>();
    ASSERT_TRUE(view.playerVehicle && view.playerCamera);
    EXPECT_TRUE(view.playerVehicle->compareTag("Player"));
    GameObject* board = nullptr;
    for (LookAtObject* l : eng->world().findAll<LookAtObject>()) board = &l->gameObject();
    ASSERT_NE(board, nullptr);
    for (double t : {1.0, 8.0, 15.0}) {  // on the grid, and as the camera races off
      eng.run(t - eng->clock().time());
      const glm::vec3 to = glm::normalize(view.playerCamera->transform().position() - board->transform().position());
      EXPECT_GT(glm::dot(board->transform().forward(), to), 0.999f) << "at " << t << " s";
    }
  }
}

}  // namespace
}  // namespace sd
