// Two runs of the game in one process: each engine is a run of its own, so two
// of them playing different levels side by side, frame for frame, see exactly
// what each sees when it plays alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/testing/testing.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/selection.h"

namespace sd {
namespace {

struct Choice {
  int level, vehicle, character;
  uint64_t seed;
};

struct LevelRun {
  testing::TestEngine eng;
  std::string done;

  explicit LevelRun(const Choice& c) : eng(c.seed) {
    MainMenuSelection::levelIndex = c.level;
    PlayerSelectionFields::selectedPlayerIndex = c.vehicle;
    CharacterSelectionFields::selectedCharacterIndex = c.character;
    eng->scenes().loadNow("RunnerScene");
    Autopilot::enable(*eng);
    done = "\"status\":\"complete\",\"text\":\"Level " + std::to_string(c.level) + "\"";
  }
  bool completed() {
    for (auto& line : eng->events().linesOfType("analytics"))
      if (line.find(done) != std::string::npos) return true;
    return false;
  }
  void frame() { eng->tick(1.0 / 60.0); }
};

constexpr int kMaxFrames = 240 * 60;
const Choice kA{1, 0, 0, 3};
const Choice kB{2, 1, 1, 11};

std::vector<std::string> playAlone(const Choice& c, int frames) {
  LevelRun r(c);
  for (int i = 0; i < frames; ++i) r.frame();
  return r.eng->events().lines();
}

TEST(TwoEngines, PlayingSideBySideEachSeesWhatItSeesAlone) {
  // Both made before either plays: the second engine's creation must not
  // disturb the first one's level.
  auto a = std::make_unique<LevelRun>(kA);
  auto b = std::make_unique<LevelRun>(kB);
  int frames = 0;
  while (frames < kMaxFrames && !(a->completed() && b->completed())) {
    a->frame();
    b->frame();
    ++frames;
  }
  ASSERT_TRUE(a->completed()) << "level " << kA.level << " not finished side by side";
  ASSERT_TRUE(b->completed()) << "level " << kB.level << " not finished side by side";
  EXPECT_EQ(a->eng->store().getInt("LevelsCompleted"), kA.level + 1);
  EXPECT_EQ(b->eng->store().getInt("LevelsCompleted"), kB.level + 1);
  const std::vector<std::string> sideA = a->eng->events().lines();
  const std::vector<std::string> sideB = b->eng->events().lines();
  // Torn down in creation order (not the reverse): the survivor keeps working.
  a.reset();
  b->frame();
  b.reset();

  const std::vector<std::string> aloneA = playAlone(kA, frames);
  const std::vector<std::string> aloneB = playAlone(kB, frames);
  ASSERT_EQ(sideA.size(), aloneA.size());
  for (size_t i = 0; i < sideA.size(); ++i) ASSERT_EQ(sideA[i], aloneA[i]) << "engine A, line " << i;
  ASSERT_EQ(sideB.size(), aloneB.size());
  for (size_t i = 0; i < sideB.size(); ++i) ASSERT_EQ(sideB[i], aloneB[i]) << "engine B, line " << i;
}

}  // namespace
}  // namespace sd
