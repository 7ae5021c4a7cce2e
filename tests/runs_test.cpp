// Best runs across a restart: a level finished by the autopilot leaves its best
// time, its medal and its ghost in the data folder; a new run of the program on
// that folder reads the same, and replaying the ghost meets the finish within
// one physics step of the recorded time.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "app/game_app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/data_dir.h"
#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"
#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/autopilot/autopilot.h"
#include "game/frontend/level_selection_handler.h"
#include "game/frontend/selection.h"
#include "game/play/game_manager.h"
#include "game/runs/ghost_car.h"
#include "game/runs/level_run.h"
#include "game/runs/run_records.h"

namespace sd {
namespace {

// Plays one level to the finish with the autopilot, then checks what later engines on the same
// data folder make of that run. The suite's setup fills the folder and keeps the run's figures in
// static members, which the BestRun tests compare against. Tests that play the level in their own
// engine take a scratch copy of the progress, so the shared save stays as recorded, while the
// command-line replay works on the folder itself. The damaged ghost file and the medal grid are
// tested apart, each with its own data.
constexpr int kLevel = 2;

// An engine on the data folder `dir`; `scratch` plays on a copy of its progress.
std::unique_ptr<Engine> engineOn(const std::string& dir, bool scratch = false) {
  EngineConfig cfg;
  cfg.dataDir = dir;
  cfg.store = SqliteStore::open(progressFile(dir));
  // The new store is built from the entries of the opened one before it replaces it. From then on
  // writes stay in memory, while files in the data folder, such as the ghost, are still found
  // through dataDir.
  if (scratch) cfg.store = std::make_unique<MemoryStore>(cfg.store->entries());
  auto e = std::make_unique<Engine>(std::move(cfg));
  e->events().setQuietErrors(true);
  return e;
}

// The selections must be in place before the scene loads. Vehicle and character are fixed at 0, so
// later attempts use the same car as the recorded run.
void startLevel(Engine& e) {
  MainMenuSelection::levelIndex = kLevel;
  PlayerSelectionFields::selectedPlayerIndex = 0;
  CharacterSelectionFields::selectedCharacterIndex = 0;
  e.scenes().loadNow("RunnerScene");
}

// The results are static because the setup runs once, before any fixture object exists. The
// recording engine is local to that setup, so it is gone before the first test opens the folder.
class BestRun : public ::testing::Test {
 protected:
  // One recorded run for the whole suite (the autopilot's, from a fresh save).
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir;
    auto e = engineOn(dir_->path);
    startLevel(*e);
    Autopilot::enable(*e);
    // Waits for the record to be saved, not just for the finish, since the values below are read
    // from the store. The limit is 600 slices of 0.5 s, or 300 s of play.
    for (int i = 0; i < 600 && !(LevelRun::instance && LevelRun::instance->recordSaved()); ++i)
      e->run(0.5);
    ASSERT_TRUE(LevelRun::instance && LevelRun::instance->recordSaved())
        << "the autopilot did not finish";
    recorded_ = LevelRun::instance->seconds();
    // Without a stored time this gives 0, which the first test then finds far from the recorded
    // time.
    best_ = runs::bestTime(e->store(), kLevel).value_or(0);
    medal_ = e->service<runs::ParTimes>().medal(e->store(), kLevel);
    coins_ = e->store().getInt("TotalCoins");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline double recorded_ = 0, best_ = 0;
  static inline runs::Medal medal_ = runs::Medal::None;
  static inline int coins_ = 0;
};

TEST_F(BestRun, TheBestTimeAndMedalSurviveARestart) {
  // Best times are stored in whole milliseconds, so rounding can shift one by half a millisecond:
  // 61.2347 s is kept as 61235 ms and is 0.0003 s off.
  EXPECT_NEAR(best_, recorded_, 0.0005);
  EXPECT_NE(medal_, runs::Medal::None) << "the autopilot's own time earns a medal";
  EXPECT_TRUE(std::filesystem::exists(runs::ghostPath(dir_->path, kLevel)));

  auto e = engineOn(dir_->path);
  // The fallback of -1 cannot equal a real best time, so a lost record fails here.
  EXPECT_DOUBLE_EQ(runs::bestTime(e->store(), kLevel).value_or(-1), best_);
  EXPECT_EQ(e->service<runs::ParTimes>().medal(e->store(), kLevel), medal_);
}

TEST_F(BestRun, TheGhostReplayMeetsTheFinishWithinOneStep) {
  auto e = engineOn(dir_->path, true);
  // Set before the level loads, so that the attempt starts as a replay.
  e->service<runs::RunSession>().replayBest = true;
  startLevel(*e);
  const runs::RunSession& s = e->service<runs::RunSession>();
  for (int i = 0; i < 600 && !s.finishedSeconds; ++i) e->run(0.5);
  ASSERT_TRUE(s.finishedSeconds) << "the replay never reached the finish";
  ASSERT_TRUE(s.recordedSeconds);
  // Much tighter than the 0.0005 allowed for the stored best time: the replay's recorded time must
  // not have been rounded to milliseconds.
  EXPECT_NEAR(*s.recordedSeconds, recorded_, 1e-9);
  // With a step of 0.02 s, for example, a recorded 60.00 s accepts a finish from 59.98 to 60.02 s.
  // The extra 1e-9 absorbs floating-point error at the limit.
  EXPECT_LE(std::abs(*s.finishedSeconds - recorded_), e->clock().fixedDeltaTime() + 1e-9);
}

// Searches the whole tree below the object and stops at the first hit, because a collider on a
// nested part would count as much as one on the root.
bool touchesAnything(const GameObject& o) {
  if (o.getComponent<Collider>() || o.getComponent<RigidBody>()) return true;
  for (const GameObject* c : o.children())
    if (touchesAnything(*c)) return true;
  return false;
}

// The next attempt at the level races the best run's ghost, which can be hidden.
TEST_F(BestRun, TheGhostDrivesTheBestRunUntilHidden) {
  auto e = engineOn(dir_->path, true);
  startLevel(*e);
  e->tick(1.0 / 60.0);
  GhostCar* ghost = GhostCar::instance.get();
  ASSERT_TRUE(ghost && ghost->hasRun());
  ASSERT_NE(ghost->body(), nullptr);
  EXPECT_FALSE(touchesAnything(*ghost->body())) << "the ghost must not collide or trigger";
  EXPECT_FALSE(ghost->showing()) << "nothing to show before the countdown ends";

  // The player stays at the start; the ghost leaves without them.
  const glm::vec3 start = GameManager::instance->player->transform().position();
  // Eight seconds cover the countdown and leave the ghost time to get more than 10 units from the
  // start.
  e->run(8.0);
  ASSERT_TRUE(LevelRun::instance->running());
  EXPECT_TRUE(ghost->showing());
  EXPECT_GT(glm::distance(ghost->body()->transform().position(), start), 10.0f);

  ghost->ToggleGhost();
  e->run(0.1);
  EXPECT_FALSE(ghost->showing());
  // The choice is written to the store, here the scratch copy, so hiding the ghost does not carry
  // over to other tests on the shared folder.
  EXPECT_EQ(e->store().getInt("GhostHidden"), 1);
  ghost->ToggleGhost();
  e->run(0.1);
  EXPECT_TRUE(ghost->showing());
}

// A damaged ghost file costs the ghost, nothing else.
TEST(GhostFileInPlay, ADamagedFileIsRefusedAndTheLevelPlays) {
  testing::TempDir dir;
  // No level has been played in this new folder, and opening an output file does not create
  // missing directories.
  std::filesystem::create_directories(runs::ghostPath(dir.path, kLevel).parent_path());
  std::ofstream(runs::ghostPath(dir.path, kLevel), std::ios::binary)
      << "SDGH\x01\x00 and then nonsense, long enough";
  auto e = engineOn(dir.path);
  // Recording is switched on before the level loads, so that the refusal is among the lines
  // searched below.
  e->events().setRecording(true);
  startLevel(*e);
  e->run(6.0);
  ASSERT_NE(GhostCar::instance.get(), nullptr);
  EXPECT_FALSE(GhostCar::instance->hasRun());
  ASSERT_TRUE(LevelRun::instance->running()) << "the level goes on";
  bool logged = false;
  for (const auto& line : e->events().linesOfType("log"))
    logged = logged || line.find("refused") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(BestRun, TheReplayCommandPrintsTheTimeAndSavesNothing) {
  std::string level = std::to_string(kLevel);
  std::vector<std::string> args = {"stuntdrive", "--headless", "--level",    level,
                                   "--replay",   "best",       "--data-dir", dir_->path};
  // These pointers lead into the strings of args, which must therefore outlive the call and stay
  // unchanged during it.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  const int code = runGame(static_cast<int>(argv.size()), argv.data());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << out;
  char expected[64];
  // The time is matched as printed, with three decimals: 61.2347 gives "(recorded 61.235 s)".
  std::snprintf(expected, sizeof expected, "(recorded %.3f s)", recorded_);
  EXPECT_NE(out.find("best run replayed in"), std::string::npos) << out;
  EXPECT_NE(out.find(expected), std::string::npos) << out;

  auto e = engineOn(dir_->path);
  EXPECT_EQ(e->store().getInt("TotalCoins"), coins_) << "a replay pays nothing";

  // Index 3 is the value that follows "--level".
  args[3] = "7";  // never finished: nothing to replay
  // Assigning to a string can move its characters, so the pointers are collected again.
  argv.clear();
  for (auto& a : args) argv.push_back(a.data());
  // Closes this engine and its store before the second command opens the same folder.
  e.reset();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(runGame(static_cast<int>(argv.size()), argv.data()), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("level 7: no best run recorded"),
            std::string::npos);
}

// The level grid shows the medal each level's best time earns.
TEST(LevelGridMedals, EachButtonShowsItsMedal) {
  testing::TestEngine eng;
  const runs::ParTimes& pars = eng->service<runs::ParTimes>();
  ASSERT_NE(pars.find(1), nullptr);
  // Converts seconds to the stored whole milliseconds. Rounding matters because a product just
  // below a whole number would lose a millisecond if cut off.
  auto ms = [](double s) { return static_cast<int>(std::lround(s * 1000)); };
  eng->store().setInt("LevelsCompleted", 3);
  eng->store().setInt(runs::bestTimeKey(0), ms(pars.find(0)->gold));          // at the par: gold
  eng->store().setInt(runs::bestTimeKey(1), ms(pars.find(1)->gold + 0.1));    // just over: silver
  eng->store().setInt(runs::bestTimeKey(2), ms(pars.find(2)->bronze + 0.1));  // finished, no medal
  eng->scenes().loadNow("MainMenu");
  eng.frames(1);
  GameObject* panel = eng->world().findByPath("Canvas/LevelPanel");
  ASSERT_NE(panel, nullptr);
  panel->setActive(true);
  eng.run(2.0);  // past the panel's fade-in
  const auto& buttons = panel->getComponent<LevelSelectionHandler>()->levelButtons;
  // The cases below index buttons 0 to 3.
  ASSERT_GE(buttons.size(), 4u);
  // Level 3 has no stored time and level 2 has one beyond bronze; both must end without a medal.
  struct Case {
    int level;
    runs::Medal medal;
  } cases[] = {{0, runs::Medal::Gold},
               {1, runs::Medal::Silver},
               {2, runs::Medal::None},
               {3, runs::Medal::None}};
  for (const Case& c : cases) {
    GameObject* badge = buttons[c.level]->gameObject().find("Medal");
    ASSERT_NE(badge, nullptr) << c.level;
    EXPECT_EQ(badge->activeSelf(), c.medal != runs::Medal::None) << c.level;
    if (c.medal != runs::Medal::None) {
      // Only red, green and blue are compared; alpha is left out.
      EXPECT_EQ(glm::vec3(badge->getComponent<Image>()->color),
                glm::vec3(runs::medalColor(c.medal)))
          << c.level;
    }
  }
}

}  // namespace
}  // namespace sd
