// Every level of RunnerScene can be finished: the autopilot drives each one from
// a fresh save, and the level must report its completion.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/testing.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/selection.h"
#include "game/play/game_manager.h"

namespace sd {
namespace {

class EveryLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevel, TheAutopilotFinishesIt) {
  const int level = GetParam();
  testing::TestEngine eng(7);
  MainMenuSelection::levelIndex = level;
  eng->scenes().loadNow("RunnerScene");
  Autopilot::enable(*eng);
  const std::string done = "\"status\":\"complete\",\"text\":\"Level " + std::to_string(level) + "\"";
  bool completed = false;
  for (int s = 0; s < 240 && !completed; ++s) {
    eng.run(1.0);
    for (auto& line : eng->events().linesOfType("analytics"))
      completed = completed || line.find(done) != std::string::npos;
  }
  EXPECT_TRUE(completed) << "level " << level << " was not finished in 240 s";
  EXPECT_EQ(eng->store().getInt("LevelsCompleted"), level + 1);
}

INSTANTIATE_TEST_SUITE_P(RunnerScene, EveryLevel, ::testing::Range(0, 10),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace sd
