// The real MainMenu scene played through from a fresh save: the paths into the
// game, buying from the showroom, the daily calendar, and the race path into
// the race scene and back to the menu.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/testing.h"
#include "tests/scene_player.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "engine/value.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/player_selection.h"
#include "game/frontend/selection.h"
#include "game/progress/progress.h"

namespace sd {
namespace {

struct Menu : testing::ScenePlayer {
  void load(const std::string& scene = "MainMenu") { ScenePlayer::load(scene); }
  // Clicks like a player would (a dead or hidden button does nothing), then lets
  // the menu settle.
  void click(const std::string& path) {
    GameObject* o = find(path);
    ASSERT_TRUE(o && o->activeInHierarchy()) << path << " is not on screen";
    Button* b = o->getComponent<Button>();
    ASSERT_TRUE(b && b->interactable) << path << " cannot be pressed";
    ASSERT_TRUE(clickAt(*eng, path)) << path;
    eng.frames(10);
  }
  // Runs until `scene` is the active one; false after `seconds`.
  bool runUntilScene(const std::string& scene, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (eng->scenes().activeScene() == scene && !eng->scenes().loading()) return true;
      eng.frames(1);
    }
    return eng->scenes().activeScene() == scene;
  }
  std::vector<std::string> analytics() { return fields("analytics", "text"); }
  Store& store() { return eng->store(); }
};

struct Flow {
  const char* name;
  // Each click and the panel it must bring up (the last one starts the loading screen).
  std::vector<std::pair<std::string, std::string>> steps;
  std::string scene;
  std::vector<std::string> analytics;  // the menu's, before the scene's own
  int levelIndex;                      // the level the menu hands on
  std::string raceType;                // "RaceType" in the store
};

void PrintTo(const Flow& f, std::ostream* os) { *os << f.name; }

class MenuFlow : public ::testing::TestWithParam<Flow> {};

TEST_P(MenuFlow, ReachesItsSceneFromAFreshSave) {
  const Flow& f = GetParam();
  Menu m;
  MainMenuSelection::levelIndex = 7;  // left over from an earlier visit
  m.load();
  ASSERT_TRUE(m.active("Canvas/MainMenu"));
  for (size_t i = 0; i + 1 < f.steps.size(); ++i) {
    auto& [button, panel] = f.steps[i];
    m.click(button);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(m.active(panel)) << "after " << button << ", " << panel << " is not shown";
  }
  // The last click brings up the loading screen, which at once starts the load.
  m.click(f.steps.back().first);
  if (HasFatalFailure()) return;
  const std::string shown = "\"path\":\"" + f.steps.back().second + "\",\"active\":true";
  bool loadingShown = false;
  for (auto& line : m.eng->events().linesOfType("active"))
    loadingShown = loadingShown || line.find(shown) != std::string::npos;
  EXPECT_TRUE(loadingShown) << f.steps.back().second << " never showed";
  ASSERT_TRUE(m.runUntilScene(f.scene, 10)) << f.scene << " never loaded";

  std::vector<std::string> menuTexts = m.analytics();
  if (menuTexts.size() > f.analytics.size()) menuTexts.resize(f.analytics.size());
  EXPECT_EQ(menuTexts, f.analytics);
  EXPECT_EQ(MainMenuSelection::levelIndex, f.levelIndex);
  EXPECT_EQ(m.store().getString(progress::kPlayerVehicle), "Car00");
  EXPECT_EQ(m.store().getString(progress::kRaceType), f.raceType);
}

const Flow kSinglePlayer{
    "SinglePlayerLevel1",
    {{"Canvas/MainMenu/Play", "Canvas/CharacterPanel"},
     {"Canvas/CharacterPanel/Next", "Canvas/CarPanel"},
     {"Canvas/CarPanel/Next", "Canvas/ModePanel"},
     {"Canvas/ModePanel/Next", "Canvas/LevelPanel/Card/Page1"},
     {"Canvas/LevelPanel/Card/Page1/Level1", "Canvas/Loading"}},
    "RunnerScene",
    {"onPlayClicked", "onCarNextClicked", "onCarNextClicked", "Level 0Selected"},
    0,
    ""};

const Flow kRace{"EliminationRace",
                 {{"Canvas/MainMenu/Play", "Canvas/CharacterPanel"},
                  {"Canvas/CharacterPanel/Next", "Canvas/CarPanel"},
                  {"Canvas/CarPanel/Next", "Canvas/ModePanel"},
                  {"Canvas/ModePanel/Multi", "Canvas/ModePanel/Multi/Glow"},
                  {"Canvas/ModePanel/Next", "Canvas/SubModePanel/MultiPart"},
                  {"Canvas/SubModePanel/MultiPart/Race1", "Canvas/SubModePanel/MultiPart/Race1/Glow"},
                  {"Canvas/SubModePanel/Next", "Canvas/Loading"}},
                 "MultiplayerScene",
                 {"onPlayClicked", "onCarNextClicked", "onCarNextClicked",
                  "Multiplayer mode started"},
                 0,  // the race scene has one start record: a level index beyond it wraps to 0
                 "Elimination"};

INSTANTIATE_TEST_SUITE_P(MainMenu, MenuFlow, ::testing::Values(kSinglePlayer, kRace),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MenuFlow, TheRaceRemembersItsTypeAndTheBackButtonsRetraceTheWay) {
  Menu m;
  m.load();
  for (auto& [button, panel] : kRace.steps) {
    if (button == "Canvas/SubModePanel/Next") break;
    m.click(button);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(MainMenuSelection::MultiplayerSubModes, 1);
  EXPECT_EQ(m.text("Canvas/SubModePanel/Description").substr(0, 8), "Every 25");
  // Back, one panel at a time, to the main menu.
  for (auto [back, panel] : std::vector<std::pair<std::string, std::string>>{
           {"Canvas/SubModePanel/Back", "Canvas/ModePanel"},
           {"Canvas/ModePanel/Back", "Canvas/CarPanel"},
           {"Canvas/CarPanel/Back", "Canvas/CharacterPanel"},
           {"Canvas/CharacterPanel/Back", "Canvas/MainMenu"}}) {
    m.click(back);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(m.active(panel)) << "after " << back;
  }
  EXPECT_FALSE(m.active("Canvas/CarPanel"));
  EXPECT_FALSE(m.active("Canvas/SubModePanel"));
}

TEST(MenuShowroom, BuysTheNextVehicleAndShowsItOnTheTurntable) {
  Menu m;
  m.store().setInt(progress::kTotalCoins, 3000);
  m.load();
  m.click("Canvas/MainMenu/Play");
  m.click("Canvas/CharacterPanel/Next");
  m.click("Canvas/CarPanel/Right");
  if (HasFatalFailure()) return;
  EXPECT_EQ(m.text("Canvas/CarPanel/Stats/Name"), "Dam Hoover");
  EXPECT_EQ(m.text("Canvas/CarPanel/Buy/Price"), "2500");
  EXPECT_FALSE(m.active("Canvas/CarPanel/Next"));
  auto* grip = m.find("Canvas/CarPanel/Stats/Grip/Track/Fill")->getComponent<Image>();
  EXPECT_NEAR(grip->fillAmount, 0.55f, 1e-4);

  // The display model drops onto the turntable: a mesh-only copy that turns with it.
  m.eng.run(1.5);
  PlayerSelection* panel = PlayerSelection::_instance.get();
  ASSERT_TRUE(panel && panel->currentplayer);
  GameObject& shown = *panel->currentplayer;
  EXPECT_EQ(shown.parent(), m.find("Showroom/Turntable"));
  EXPECT_NE(shown.getComponentInChildren<MeshRenderer>(), nullptr);
  EXPECT_EQ(shown.getComponentInChildren<RigidBody>(true), nullptr);

  m.click("Canvas/CarPanel/Buy");
  EXPECT_EQ(m.store().getInt("UnlockPlayer1"), 1);
  EXPECT_EQ(m.store().getInt(progress::kTotalCoins), 500);
  EXPECT_EQ(m.text("Canvas/TopBar/Coins/Value"), "500");
  EXPECT_TRUE(m.active("Canvas/Notices/Bought"));
  EXPECT_TRUE(m.active("Canvas/CarPanel/Next"));
  EXPECT_EQ(m.store().getString(progress::kPlayerVehicle), "Car01");
  // Not enough for the next one: the other notice, and both go by themselves.
  m.click("Canvas/CarPanel/Right");
  m.click("Canvas/CarPanel/Buy");
  EXPECT_TRUE(m.active("Canvas/Notices/NoCoins"));
  EXPECT_EQ(m.store().getInt("UnlockPlayer2"), 0);
  m.eng.run(3.0);
  EXPECT_FALSE(m.active("Canvas/Notices/Bought"));
  EXPECT_FALSE(m.active("Canvas/Notices/NoCoins"));
}

TEST(MenuDaily, AFreshSaveClaimsDayOneAndTheCalendarCloses) {
  Menu m;
  m.load();
  ASSERT_TRUE(m.active("Canvas/Daily/Calendar"));
  EXPECT_EQ(m.text("Canvas/Daily/Calendar/Card/Day2/Reward/Amount"), "Firebrand");
  EXPECT_EQ(m.text("Canvas/Daily/Calendar/Card/Day7/Reward/Amount"), "3000");
  m.click("Canvas/Daily/Calendar/Card/Claim");
  if (HasFatalFailure()) return;
  EXPECT_EQ(m.store().getInt(progress::kTotalCoins), 500);
  EXPECT_EQ(m.text("Canvas/TopBar/Coins/Value"), "500");
  EXPECT_TRUE(m.active("Canvas/Daily/Reward"));
  EXPECT_EQ(m.text("Canvas/Daily/Reward/Card/Coins"), "500 Coins Rewarded");
  EXPECT_TRUE(m.active("Canvas/Daily/Calendar/Card/Day1/Claimed"));
  EXPECT_TRUE(m.active("Canvas/Daily/Calendar/Card/Day2/Next"));
  EXPECT_FALSE(m.active("Canvas/Daily/Calendar/Card/Claim"));
  EXPECT_TRUE(m.active("Canvas/Daily/Calendar/Card/TimeDue"));
  m.click("Canvas/Daily/Reward/Card/Close");
  m.click("Canvas/Daily/Calendar/Card/Close");
  m.eng.run(1.0);
  EXPECT_FALSE(m.active("Canvas/Daily/Reward"));
  EXPECT_FALSE(m.active("Canvas/Daily/Calendar"));
  // The main menu's button opens it again.
  m.click("Canvas/MainMenu/DailyButton");
  EXPECT_TRUE(m.active("Canvas/Daily/Calendar"));
}

TEST(MenuRace, TheTrackChosenIsRacedAndMenuLeadsBack) {
  Menu m;
  m.store().setInt("UnlockPlayer2", 1);  // track 2 is owned
  m.load();
  for (auto& [button, panel] : kRace.steps) {
    if (button == "Canvas/SubModePanel/Next") m.click("Canvas/SubModePanel/Tracks/Track2");
    m.click(button);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(m.runUntilScene("MultiplayerScene", 10));
  EXPECT_EQ(m.store().getInt(progress::kTrackIndex), 2);
  EXPECT_TRUE(m.active("Tracks/Track2"));
  EXPECT_FALSE(m.active("Tracks/Track0"));
  m.eng.run(10);  // the start's interstitial, the grid and the countdown
  EXPECT_TRUE(m.active("Canvas/HUD")) << "the race is on after its countdown";
  EXPECT_TRUE(m.active("Canvas/Controls"));
  m.click("Canvas/HUD/Pause");
  EXPECT_TRUE(m.active("Canvas/PausePanel"));
  EXPECT_FALSE(m.active("Canvas/Controls"));
  m.click("Canvas/PausePanel/Card/Menu");
  EXPECT_TRUE(m.runUntilScene("MainMenu", 5));
}

}  // namespace
}  // namespace sd
