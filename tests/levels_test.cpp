// Every level of RunnerScene can be finished: the autopilot drives each one from
// a fresh save under three seeds, each seed wandering off the driving line in its
// own way, and the level must reach its completion screen. A level marked as
// needing nitro must also fail without it. The par times must still describe the
// levels (make par-times after changing one).
//
// Each (level, seed) is a test of its own, so CTest runs them side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content_dir.h"
#include "engine/testing/testing.h"
#include "game/runs/level_trial.h"
#include "game/runs/run_records.h"

namespace sd {
namespace {

constexpr uint64_t kSeeds[] = {1, 2, 3};
// How far a seed's autopilot may wander from the line (fraction of speed and lock).
constexpr float kVariation = 0.02f;

// The levels as the scene file lists them (read without an engine, when the
// tests are listed): their count, and which driving lines are marked as needing nitro.
struct SceneLevels {
  int count = 0;
  std::vector<int> needNitro;
};

SceneLevels sceneLevels() {
  SceneLevels out;
  std::ifstream in(defaultContentDir() / "scenes" / "RunnerScene.json");
  if (!in) return out;
  const nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  if (scene.is_discarded()) return out;
  std::vector<std::string> names;
  std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "GameManager")
        for (const auto& l : c.value("levels", nlohmann::json::array()))
          names.push_back(l.get<std::string>());
    for (const auto& ch : o.value("children", nlohmann::json::array())) walk(ch);
  };
  for (const auto& o : scene.value("objects", nlohmann::json::array())) walk(o);
  out.count = static_cast<int>(names.size());
  for (const auto& o : scene.value("objects", nlohmann::json::array()))
    for (size_t i = 0; i < names.size(); ++i)
      if (o.value("name", "") == names[i])
        for (const auto& c : o.value("components", nlohmann::json::array()))
          if (c.value("type", "") == "DrivingLine" && c.value("needsNitro", false))
            out.needNitro.push_back(static_cast<int>(i));
  return out;
}

const SceneLevels& levels() {
  static const SceneLevels l = sceneLevels();
  return l;
}

std::vector<std::pair<int, uint64_t>> levelSeeds() {
  std::vector<std::pair<int, uint64_t>> out;
  for (int i = 0; i < levels().count; ++i)
    for (uint64_t s : kSeeds) out.push_back({i, s});
  return out;
}

std::string levelName(int level) {
  return "level " + std::to_string(level) + " (button " + std::to_string(level + 1) + ")";
}

class EveryLevel : public ::testing::TestWithParam<std::pair<int, uint64_t>> {};

TEST_P(EveryLevel, TheAutopilotFinishesIt) {
  const auto [level, seed] = GetParam();
  runs::TrialOptions o;
  o.level = level;
  o.seed = seed;
  o.variation = kVariation;
  o.waitForReward = true;
  // SD_TRIAL_EVENTS=FILE keeps the events of the trial (to see where a level fails).
  if (const char* f = std::getenv("SD_TRIAL_EVENTS")) o.eventsFile = f;
  const runs::TrialResult r = runs::runTrial(o);
  ASSERT_TRUE(r.finished) << levelName(level) << " with seed " << seed
                          << " cannot be finished: " << r.failure;
  EXPECT_TRUE(r.completed) << levelName(level) << ": finished but no completion screen";
  EXPECT_EQ(r.levelsCompleted, level + 1) << levelName(level);
}

INSTANTIATE_TEST_SUITE_P(RunnerScene, EveryLevel, ::testing::ValuesIn(levelSeeds()),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.first) + "Seed" +
                                  std::to_string(info.param.second);
                         });

TEST(EveryLevelList, TheSceneHasLevels) {
  EXPECT_GT(levels().count, 0) << "RunnerScene.json lists no levels";
}

// The pars are the autopilot's exact line: a level whose course changed gives
// another time, and its medals would no longer mean what they say.
class ParTimesOf : public ::testing::TestWithParam<int> {};

TEST_P(ParTimesOf, TheLevelStillMatchIt) {
  const int level = GetParam();
  testing::TestEngine eng;
  const runs::ParTime* par = eng->service<runs::ParTimes>().find(level);
  ASSERT_NE(par, nullptr) << levelName(level) << " has no par times: run make par-times";
  const double autopilot = par->autopilot;
  eng.engine.reset();
  runs::TrialOptions o;
  o.level = level;
  const runs::TrialResult r = runs::runTrial(o);
  ASSERT_TRUE(r.finished) << levelName(level) << ": " << r.failure;
  EXPECT_LE(std::abs(r.seconds - autopilot), std::max(0.5, autopilot * 0.03))
      << levelName(level) << ": the autopilot now takes " << r.seconds << " s, the par times say "
      << autopilot << " s: run make par-times";
}

std::vector<int> allLevels() {
  std::vector<int> v;
  for (int i = 0; i < levels().count; ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(RunnerScene, ParTimesOf, ::testing::ValuesIn(allLevels()),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// A level marked as needing nitro is finished with it (above) and not without.
class NitroLevel : public ::testing::TestWithParam<int> {};

TEST_P(NitroLevel, CannotBeFinishedWithoutNitro) {
  runs::TrialOptions o;
  o.level = GetParam();
  o.nitro = false;
  o.limitSeconds = 200;
  EXPECT_FALSE(runs::runTrial(o).finished)
      << levelName(GetParam()) << " is marked as needing nitro, but the "
      << "autopilot finished it without";
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(NitroLevel);
INSTANTIATE_TEST_SUITE_P(RunnerScene, NitroLevel, ::testing::ValuesIn(levels().needNitro),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace sd
