// The start of a level and of a race: a player who holds the throttle (and the
// nitro) from the first frame stays on the start point while the driver gets in
// and the 3-2-1-GO runs, and drives off as soon as it is over.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/testing.h"
#include "game/frontend/selection.h"
#include "game/play/game_manager.h"
#include "game/runs/level_run.h"
#include "platform/racing/race_manager.h"
#include "platform/racing/race_settings.h"

namespace sd {
namespace {

struct Start {
  const char* name;
  bool race;
  int level;  // a level of RunnerScene, or the track of a race
  int vehicle;
};

class HeldAtTheStart : public ::testing::TestWithParam<Start> {};

GameObject* playerCar(Engine& e, bool race) {
  if (!race) {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->player.get() : nullptr;
  }
  for (RaceManager* rm : e.world().findAll<RaceManager>())
    if (rm->race() && rm->race()->playerIndex() >= 0) return rm->carObject(rm->race()->playerIndex());
  return nullptr;
}

// The driving has begun: the level's run clock runs, or the race is on.
bool released(Engine& e, bool race) {
  if (!race) return LevelRun::instance && LevelRun::instance->running();
  for (RaceManager* rm : e.world().findAll<RaceManager>())
    if (rm->race() && rm->race()->phase() == RacePhase::Racing) return true;
  return false;
}

float flatDistance(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

TEST_P(HeldAtTheStart, TheCarWaitsForTheDriverAndTheCountdownThenGoes) {
  const Start s = GetParam();
  testing::TestEngine eng(5);
  PlayerSelectionFields::selectedPlayerIndex = s.vehicle;
  CharacterSelectionFields::selectedCharacterIndex = 0;
  if (s.race) {
    MainMenuSelection::levelIndex = 0;
    eng->store().setInt("TrackIndex", s.level);
    eng->store().setString("RaceType", "Circuit");
    eng->service<RaceOptions>().autopilot = false;
    eng->scenes().loadNow("MultiplayerScene");
  } else {
    MainMenuSelection::levelIndex = s.level;
    eng->scenes().loadNow("RunnerScene");
  }
  Input& in = eng->input();
  in.setKey(Key::Up, true);
  in.setKey(Key::LeftShift, true);

  // Where the car stands once it is on its wheels (a race puts it on the grid
  // at the first frame).
  eng.frames(2);
  GameObject* car = playerCar(*eng, s.race);
  ASSERT_NE(car, nullptr);
  const glm::vec3 start = car->transform().position();
  float crept = 0;
  double waited = 0;
  for (; waited < 20 && !released(*eng, s.race); waited += 1.0 / 60) {
    eng.frames(1);
    crept = std::max(crept, flatDistance(car->transform().position(), start));
  }
  ASSERT_TRUE(released(*eng, s.race)) << "the start never came";
  // Boarding and the countdown take a few seconds: the throttle was held all along.
  EXPECT_GT(waited, 3.0);
  EXPECT_LT(crept, 0.05f) << "the car moved " << crept << " m before the start";

  eng.run(1.5);
  EXPECT_GT(flatDistance(car->transform().position(), start), 3.0f) << "the car did not drive off";
}

INSTANTIATE_TEST_SUITE_P(LevelsAndRaces, HeldAtTheStart,
                         ::testing::Values(Start{"FirstLevel", false, 0, 0}, Start{"Level7Vehicle5", false, 7, 5},
                                           Start{"CircuitRace", true, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sd
