// The menu flow: panels forward and back, the hand-over to the gameplay scenes,
// the coin and heart labels, the video offer and the heart conversion.
#include <gtest/gtest.h>

#include "engine/animator.h"
#include "engine/ui/widgets.h"
#include "game/frontend/level_selection_handler.h"
#include "game/frontend/loading_bar_script.h"
#include "game/frontend/menu_test_support.h"
#include "game/progress/progress.h"
#include "platform/uianim/ui_animation.h"

namespace sd {
namespace {

using testing::MenuFixture;

// Loads the menu scene before each test and makes interstitials available, so a test can count the
// ones the menu steps show.
struct MainMenuTest : MenuFixture {
  MainMenuTest() {
    load();
    ads().setInterstitialAvailable(0, true);
  }
  // The camera rig's current animator state: "In" after the "Incamera" trigger, "Out" once the
  // vehicle panel has changed its display. Triggers take effect as frames run, so tests step the
  // engine before reading it.
  std::string rigState() { return get<Animator>("CameraRig").currentStateName(); }
};

TEST_F(MainMenuTest, StartsOnTheMainMenuWithTheLabelsFilledAndTimeRunning) {
  EXPECT_TRUE(active("Canvas/MainMenu"));
  EXPECT_FALSE(active("Canvas/CharacterPanel"));
  EXPECT_EQ(MainMenuHandler::instance.get(), &menu());
  EXPECT_EQ(coins(), "0");
  EXPECT_EQ(hearts(), "0");
}

// Uses the harness directly instead of the fixture, because the time scale and the saved totals
// must be set before the scene loads: onCreate is what resets the one and reads the others.
TEST(MainMenuStart, EndsAPauseAndShowsTheSavedBalance) {
  testing::MenuHarness h;
  h.eng->setTimeScale(0);  // a pause carried over from a level
  h.store().setInt("TotalCoins", 77);
  h.store().setInt("TotalHealth", 4);
  testing::loadMenuScene(*h.eng);
  EXPECT_EQ(h.eng->clock().timeScale(), 1.0f);
  EXPECT_EQ(h.coins(), "77");
  EXPECT_EQ(h.hearts(), "4");
}

// One continuous walk, in which each step relies on the panels the previous one left open. It goes
// forward to the level grid, back to the vehicles, then forward again and into level 0. The counts
// at the end cover the whole walk.
TEST_F(MainMenuTest, WalksForwardToTheLevelGridBackToTheVehiclesAndIntoALevel) {
  menu().OnPlayClicked();
  eng.frames(2);
  EXPECT_FALSE(active("Canvas/MainMenu"));
  EXPECT_TRUE(active("Canvas/CharacterPanel"));
  EXPECT_EQ(rigState(), "In");

  menu().onCharacterNext();
  EXPECT_TRUE(active("Canvas/CarPanel"));
  EXPECT_FALSE(active("Canvas/CharacterPanel"));
  EXPECT_FALSE(active("Drivers/Driver0"));  // the character models leave with the panel

  menu().onCarNext();
  EXPECT_TRUE(active("Canvas/ModePanel"));
  EXPECT_FALSE(active("Canvas/CarPanel"));
  EXPECT_EQ(MainMenuHandler::ModeSelection, 0);  // the mode panel opens on single player

  menu().OnModeSelectionNext();
  EXPECT_TRUE(active("Canvas/LevelPanel"));
  EXPECT_FALSE(active("Canvas/SubModePanel"));
  // The first interstitial comes from the mode step; the second, below, from going back out of the
  // level grid.
  EXPECT_EQ(interstitials(), 1);

  menu().onLevelBack();
  EXPECT_TRUE(active("Canvas/CarPanel"));
  EXPECT_FALSE(active("Canvas/ModePanel"));
  EXPECT_FALSE(active("Canvas/LevelPanel"));
  EXPECT_EQ(interstitials(), 2);

  menu().onCarNext();
  menu().OnModeSelectionNext();
  eng.frames(1);  // the grid unlocks its buttons when it starts
  get<LevelSelectionHandler>("Canvas/LevelPanel").levelButtons[0]->performClick();  // onSelectLevel(0)
  EXPECT_EQ(MainMenuHandler::levelIndex, 0);
  EXPECT_TRUE(active("Canvas/Loading"));
  EXPECT_FALSE(active("Canvas/LevelPanel"));

  // The character step and both vehicle steps send the same text, hence three in a row. The mode
  // steps and the step back send nothing.
  EXPECT_EQ(analyticsTexts(),
            (std::vector<std::string>{"onPlayClicked", "onCarNextClicked", "onCarNextClicked",
                                      "onCarNextClicked", "Level 0Selected"}));
  // Play, character, vehicle, mode, vehicle, mode and level make seven forward clicks; leaving the
  // grid makes the single back click.
  EXPECT_EQ(forwardClicks(), 7);
  EXPECT_EQ(backClicks(), 1);
}

// The 0-based index is reported without adding one, so the third level reads "Level 2Selected".
// The scene name is still the configured one, since choosing a level does not write it.
TEST_F(MainMenuTest, LevelSelectedSendsTheRawIndex) {
  menu().onSelectLevel(2);
  EXPECT_EQ(MainMenuHandler::levelIndex, 2);
  EXPECT_EQ(analyticsTexts().back(), "Level 2Selected");
  EXPECT_EQ(get<LoadingBarScript>("Canvas/Loading").LoadingSceneName, "RunnerScene");
}

// Calls each back handler on its own, with only its starting panel open, rather than by walking
// there. The way back from the level grid is checked in the walk above.
TEST_F(MainMenuTest, BackStepsShowThePreviousPanel) {
  struct Case {
    void (MainMenuHandler::*back)();
    const char* from;
    const char* to;
    int interstitials;
  } cases[] = {
      {&MainMenuHandler::onCharcterSelectBack, "Canvas/CharacterPanel", "Canvas/MainMenu", 0},
      {&MainMenuHandler::onCarSelectBack, "Canvas/CarPanel", "Canvas/CharacterPanel", 0},
      {&MainMenuHandler::OnModeSelectionBack, "Canvas/ModePanel", "Canvas/CarPanel", 0},
      {&MainMenuHandler::OnSubModeSelectionBack, "Canvas/SubModePanel", "Canvas/ModePanel", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    // The main menu is open after loading; hidden here, it can only become active again through
    // the handler under test.
    find("Canvas/MainMenu")->setActive(false);
    find(c.from)->setActive(true);
    // The counters keep running across the rows, so each row compares against its own starting
    // values.
    const int before = interstitials(), clicks = backClicks();
    (menu().*c.back)();
    EXPECT_FALSE(active(c.from));
    EXPECT_TRUE(active(c.to));
    EXPECT_EQ(interstitials() - before, c.interstitials);
    EXPECT_EQ(backClicks() - clicks, 1);
    // Closes the panel this row opened, so that it does not stay open into the next row.
    find(c.to)->setActive(false);
  }
}

// Going back from the vehicles has to undo what that panel did outside itself: the car in the
// showcase and the camera position.
TEST_F(MainMenuTest, BackFromTheVehiclesClearsTheShowcaseAndReplaysTheMenu) {
  menu().OnPlayClicked();
  menu().onCharacterNext();
  eng.frames(2);
  EXPECT_TRUE(active("Showcase/Slots/Car00"));
  EXPECT_EQ(rigState(), "Out");  // the panel's display change
  // Stopped by hand, so that finding it playing later proves the step back restarted it.
  get<UiAnimation>("Canvas/MainMenu/Logo").stop();

  menu().onCarSelectBack();
  eng.frames(2);
  EXPECT_FALSE(active("Showcase/Slots/Car00"));
  // Hiding the slot would not be enough: the car placed in its holder must be gone too.
  EXPECT_EQ(find("Showcase/Slots/Car00/Holder")->children().size(), 1u);  // only the marker
  EXPECT_TRUE(get<UiAnimation>("Canvas/MainMenu/Logo").isPlaying());
  EXPECT_EQ(rigState(), "In");
}

// Each row starts a fresh menu with "Elimination" stored, so a row that should write no race type
// can be told by the old value surviving. Rows with mode 0 differ only in SingleSubModes: 0 loads
// at once, 1 opens the level grid and 5 stands for an unknown choice.
TEST(MainMenuRaces, SubModeNextHandsOverTheRaceOrTheSinglePlayerChoice) {
  struct Case {
    int mode, multi, single;
    const char* raceType;  // "RaceType" afterwards (it was "Elimination")
    const char* shown;     // panel shown, or nullptr
    const char* scene;     // loading screen's scene name
    const char* analytics;
    bool invalid;
  } cases[] = {
      {1, 0, 0, "Circuit", "Canvas/Loading", "MultiplayerScene", "Multiplayer mode started", false},
      {1, 1, 0, "Elimination", "Canvas/Loading", "MultiplayerScene", "Multiplayer mode started",
       false},
      {1, 2, 0, "Checkpoints", "Canvas/Loading", "MultiplayerScene", "Multiplayer mode started",
       false},
      {1, 3, 0, "LapKnockout", "Canvas/Loading", "MultiplayerScene", "Multiplayer mode started",
       false},
      // Outside 0-3 the previous race type stays; the race scene still loads.
      {1, 7, 0, "Elimination", "Canvas/Loading", "MultiplayerScene", "Multiplayer mode started",
       false},
      {0, 0, 0, "Elimination", "Canvas/Loading", "RunnerScene", "Free mode started", false},
      {0, 0, 1, "Elimination", "Canvas/LevelPanel", "RunnerScene", nullptr, false},
      {0, 0, 5, "Elimination", nullptr, "RunnerScene", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << "/" << c.multi << "/" << c.single);
    testing::MenuHarness t;
    t.load();
    t.store().setString("RaceType", "Elimination");
    t.find("Canvas/MainMenu")->setActive(false);
    t.find("Canvas/SubModePanel")->setActive(true);
    // These fields are static and outlive each row's harness, so every row sets all three. They
    // are set after the scene has loaded and the panel has opened, right before the call that
    // reads them.
    MainMenuHandler::ModeSelection = c.mode;
    MainMenuHandler::MultiplayerSubModes = c.multi;
    MainMenuHandler::SingleSubModes = c.single;
    const int clicks = t.forwardClicks();

    t.menu().OnSubModeSelectionNext();
    EXPECT_FALSE(t.active("Canvas/SubModePanel"));
    EXPECT_EQ(t.store().getString("RaceType"), c.raceType);
    EXPECT_EQ(t.get<LoadingBarScript>("Canvas/Loading").LoadingSceneName, c.scene);
    // The null check comes first because a std::string must not be built from a null pointer, and
    // the invalid row shows no panel.
    EXPECT_EQ(t.active("Canvas/Loading"), c.shown && std::string(c.shown) == "Canvas/Loading");
    EXPECT_EQ(t.active("Canvas/LevelPanel"),
              c.shown && std::string(c.shown) == "Canvas/LevelPanel");
    auto texts = t.analyticsTexts();
    // The level grid and the invalid choice report nothing, and a fresh harness has no earlier
    // texts, so the list must be empty.
    if (c.analytics)
      EXPECT_EQ(texts.back(), c.analytics);
    else
      EXPECT_TRUE(texts.empty());
    EXPECT_EQ(t.eng.logged("invalid"), c.invalid);
    EXPECT_GE(t.forwardClicks() - clicks, 1);
  }
}

// With 7 hearts and 50 coins, 7 * 100 = 700 is announced and 50 + 700 = 750 is stored. The row
// without hearts checks that the panel still opens and the balance stays at 0.
TEST_F(MainMenuTest, HeartsBecomeCoins) {
  struct Case {
    int hearts, coins;
    const char* message;
    int coinsAfter;
  } cases[] = {{0, 0, "You have Got 0 Coins!", 0}, {7, 50, "You have Got 700 Coins!", 750}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hearts);
    store().setInt("TotalHealth", c.hearts);
    store().setInt("TotalCoins", c.coins);
    // Closed before each row, since the previous one left it open and would hide a failure to show
    // it.
    find("Canvas/HeartToCoins")->setActive(false);
    menu().HeartToCoins();
    EXPECT_TRUE(active("Canvas/HeartToCoins"));
    EXPECT_EQ(text("Canvas/HeartToCoins/Label"), c.message);
    EXPECT_EQ(store().getInt("TotalCoins"), c.coinsAfter);
    EXPECT_EQ(store().getInt("TotalHealth"), 0);
    EXPECT_EQ(coins(), std::to_string(c.coinsAfter));
    EXPECT_EQ(hearts(), "0");
  }
}

// Two rounds of 300 coins give 600. Completing a video stands in for the player watching it to the
// end, and the coins arrive only then, not when the button is pressed.
TEST_F(MainMenuTest, EachWatchedMenuVideoPaysOnce) {
  ads().setRewardedAvailable(0, true);
  for (int i = 0; i < 2; ++i) {
    menu().onWatchVideo();
    EXPECT_TRUE(active("Canvas/WatchVideo"));
    menu().onWatchVideoYes();
    menu().onWatchVideoYes();  // a second press before the video ends adds nothing
    EXPECT_FALSE(active("Canvas/WatchVideo"));
    ads().completeRewardedVideo();
  }
  EXPECT_EQ(store().getInt("TotalCoins"), 600);
  EXPECT_EQ(coins(), "600");
  // A video that was not offered from here pays nothing.
  ads().completeRewardedVideo();
  EXPECT_EQ(store().getInt("TotalCoins"), 600);

  // Without a video the question just closes.
  ads().setRewardedAvailable(0, false);
  const int shown = ads().rewardedShown;
  menu().onWatchVideo();
  menu().onWatchVideoYes();
  // Nothing was registered while no video was available, so this completion finds no listener and
  // the balance stays at 600.
  ads().completeRewardedVideo();
  EXPECT_FALSE(active("Canvas/WatchVideo"));
  EXPECT_EQ(ads().rewardedShown, shown);
  EXPECT_EQ(store().getInt("TotalCoins"), 600);

  menu().onWatchVideo();
  menu().onWatchVideoNo();
  EXPECT_FALSE(active("Canvas/WatchVideo"));
}

// The two counters are raised alternately to show they stay apart: 250 + 50 = 300 coins, and 3
// hearts untouched by the second coin reward.
TEST_F(MainMenuTest, RewardControlsAddCoinsAndHearts) {
  menu().AdCash(250);
  menu().Addiamonds(3);
  menu().AdCash(50);
  EXPECT_EQ(store().getInt("TotalCoins"), 300);
  EXPECT_EQ(store().getInt("TotalHealth"), 3);
  EXPECT_EQ(coins(), "300");
  EXPECT_EQ(hearts(), "3");
}

}  // namespace
}  // namespace sd
