// The mode panel and the race type / track panel: highlights, the statics they
// write, track lock states shared with the vehicles, track buying.
#include <gtest/gtest.h>

#include "engine/ui/widgets.h"
#include "game/frontend/menu_test_support.h"
#include "game/frontend/mode_selection.h"
#include "game/frontend/player_selection.h"
#include "platform/uianim/ui_animation.h"

namespace sd {
namespace {

using testing::MenuFixture;

// Every test here starts with the menu scene loaded and the main menu hidden, so only the panel it
// activates itself is in play.
struct ModeTest : MenuFixture {
  ModeTest() {
    load();
    find("Canvas/MainMenu")->setActive(false);
  }
  // An entry signals its highlight twice, by its active first child and by its enabled
  // UiAnimation. If the two disagree, the expectation fails with the path and the result is false.
  // The path must therefore name an object that has both.
  bool highlighted(const std::string& path) {
    GameObject* b = find(path);
    bool glow = b->child(0)->activeSelf();
    bool pulse = b->getComponent<UiAnimation>()->enabled();
    EXPECT_EQ(glow, pulse) << path;
    return glow && pulse;
  }
  // Which entries of a group are highlighted, as a string of 0/1.
  std::string highlights(const std::string& prefix, int n) {
    // Position i stands for entry i, so "1000" means that entry 0 alone is highlighted. One
    // comparison thus also proves that the other entries are off.
    std::string s;
    for (int i = 0; i < n; ++i) s += highlighted(prefix + std::to_string(i)) ? '1' : '0';
    return s;
  }
  // Activating the panel runs its opening logic, so a test must set the statics and the store
  // before its first call here.
  SubModeSelection& subModes() {
    find("Canvas/SubModePanel")->setActive(true);
    return get<SubModeSelection>("Canvas/SubModePanel");
  }
  std::string locks() {
    std::string s;
    // Builds one letter per track from its Lock object: "-L-L" reads as tracks 0 and 2 open, 1 and
    // 3 locked.
    for (int i = 0; i < 4; ++i)
      s += find("Canvas/SubModePanel/Tracks/Track" + std::to_string(i) + "/Lock")->activeSelf()
               ? 'L'
               : '-';
    return s;
  }
};

TEST_F(ModeTest, ModePanelOpensOnSinglePlayerAndHighlightsTheChoice) {
  // Starts at 1 so that the 0 expected below can only come from opening the panel.
  MainMenuHandler::ModeSelection = 1;
  find("Canvas/ModePanel")->setActive(true);
  auto& modes = get<ModeSelectionScript>("Canvas/ModePanel");
  EXPECT_EQ(MainMenuHandler::ModeSelection, 0);
  EXPECT_TRUE(highlighted("Canvas/ModePanel/Single"));
  EXPECT_FALSE(highlighted("Canvas/ModePanel/Multi"));

  // A leftover sub-mode, there to show that it is back at 0 once the mode has been switched to
  // multi and back to single.
  MainMenuHandler::SingleSubModes = 1;
  modes.selectMode(1);
  EXPECT_EQ(MainMenuHandler::ModeSelection, 1);
  EXPECT_FALSE(highlighted("Canvas/ModePanel/Single"));
  EXPECT_TRUE(highlighted("Canvas/ModePanel/Multi"));
  modes.selectMode(0);
  EXPECT_EQ(MainMenuHandler::ModeSelection, 0);
  EXPECT_EQ(MainMenuHandler::SingleSubModes, 0);
  EXPECT_TRUE(highlighted("Canvas/ModePanel/Single"));
  EXPECT_FALSE(highlighted("Canvas/ModePanel/Multi"));
  // One click for each selectMode call; opening the panel adds none.
  EXPECT_EQ(forwardClicks(), 2);
}

TEST_F(ModeTest, RacePanelResetsTheChoiceAndShowsWhatTheRaceWillUse) {
  store().setInt("UnlockPlayer0", 1);
  store().setInt("UnlockPlayer2", 1);  // vehicle 2 owned: track 2 unlocked too
  store().setInt("TrackIndex", 3);     // from an earlier visit
  // Mode 1 together with nonzero sub-modes of both kinds: opening must keep the mode but clear
  // both sub-modes.
  MainMenuHandler::ModeSelection = 1;
  MainMenuHandler::MultiplayerSubModes = 3;
  MainMenuHandler::SingleSubModes = 1;
  SubModeSelection& panel = subModes();

  EXPECT_FALSE(active("Canvas/SubModePanel/SinglePart"));
  EXPECT_TRUE(active("Canvas/SubModePanel/MultiPart"));
  EXPECT_EQ(text("Canvas/SubModePanel/Description"), panel.DescriptionsMultiMode[0]);
  EXPECT_EQ(highlights("Canvas/SubModePanel/MultiPart/Race", 4), "1000");
  EXPECT_EQ(highlights("Canvas/SubModePanel/Frames/Frame", 4), "1000");
  EXPECT_EQ(MainMenuHandler::MultiplayerSubModes, 0);
  EXPECT_EQ(MainMenuHandler::SingleSubModes, 0);
  // Track i shares the key "UnlockPlayer" + i with vehicle i. Keys 0 and 2 are set, so tracks 1
  // and 3 keep their locks.
  EXPECT_EQ(locks(), "-L-L");
  // Highlight, buttons and saved track agree on track 0.
  EXPECT_EQ(panel.trackindex, 0);
  EXPECT_EQ(store().getInt("TrackIndex"), 0);
  EXPECT_TRUE(active("Canvas/SubModePanel/Next"));
  EXPECT_FALSE(active("Canvas/SubModePanel/Buy"));

  // In mode 1 the choice goes to MultiplayerSubModes, and the highlight moves rather than adding a
  // second one.
  panel.selectMode(3);
  EXPECT_EQ(MainMenuHandler::MultiplayerSubModes, 3);
  EXPECT_EQ(text("Canvas/SubModePanel/Description"), panel.DescriptionsMultiMode[3]);
  EXPECT_EQ(highlights("Canvas/SubModePanel/MultiPart/Race", 4), "0001");
}

TEST_F(ModeTest, PressingATrackSavesItAndShowsItsState) {
  store().setInt("UnlockPlayer0", 1);
  store().setInt("UnlockPlayer2", 1);
  MainMenuHandler::ModeSelection = 1;
  SubModeSelection& panel = subModes();
  // The order alternates locked and owned tracks, so Buy, Next and the price tag have to flip at
  // each step and a stale state cannot pass.
  struct Case {
    int track;
    bool owned;
  } cases[] = {{1, false}, {2, true}, {3, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    // Disabled first, so that the check at the end of the loop proves that TrackSelect made the
    // button interactable again.
    get<Button>("Canvas/SubModePanel/Tracks/Track" + std::to_string(c.track))
        .setInteractable(false);
    panel.TrackSelect(c.track);
    EXPECT_EQ(store().getInt("TrackIndex"), c.track);  // locked or not
    // The odd spelling is part of the expected log text and must match what the panel logs.
    EXPECT_TRUE(eng.logged("Trachbeforeindex" + std::to_string(c.track)));
    // For track 2 this gives "0010": only the frame of the pressed track is lit.
    std::string frames = "0000";
    frames[c.track] = '1';
    EXPECT_EQ(highlights("Canvas/SubModePanel/Frames/Frame", 4), frames);
    EXPECT_EQ(active("Canvas/SubModePanel/Buy"), !c.owned);
    EXPECT_EQ(active("Canvas/SubModePanel/Next"), c.owned);
    EXPECT_EQ(active("Canvas/SubModePanel/PriceTag"), !c.owned);
    EXPECT_EQ(text("Canvas/SubModePanel/PriceTag/Price"),
              c.owned ? "Unlocked" : std::to_string(panel.TrackPrice[c.track]));
    EXPECT_TRUE(
        get<Button>("Canvas/SubModePanel/Tracks/Track" + std::to_string(c.track)).interactable);
  }
}

TEST_F(ModeTest, BuyingATrackOwnsTheVehicleOfTheSameIndex) {
  // Only index 0 is owned at the start, so tracks 1, 2 and 3 are locked until the purchase.
  store().setInt("UnlockPlayer0", 1);
  MainMenuHandler::ModeSelection = 1;
  SubModeSelection& panel = subModes();
  panel.TrackSelect(3);
  const int price = panel.TrackPrice[3];

  // One coin short: the purchase must be refused, with the coins untouched and the unlock key not
  // even created.
  store().setInt("TotalCoins", price - 1);
  panel.Buy();
  EXPECT_TRUE(noCoinsShown());
  EXPECT_FALSE(store().has("UnlockPlayer3"));
  EXPECT_EQ(store().getInt("TotalCoins"), price - 1);

  // Exactly the price is enough, and it leaves 0 coins.
  store().setInt("TotalCoins", price);
  panel.Buy();
  EXPECT_EQ(store().getInt("TotalCoins"), 0);
  EXPECT_EQ(store().getInt("UnlockPlayer3"), 1);
  EXPECT_TRUE(boughtShown());
  // Only the lock of the bought track goes; tracks 1 and 2 stay locked.
  EXPECT_EQ(locks(), "-LL-");
  EXPECT_TRUE(active("Canvas/SubModePanel/Next"));
  EXPECT_EQ(text("Canvas/SubModePanel/PriceTag/Price"), "Unlocked");
  EXPECT_EQ(coins(), "0");
  // Buying a track sends no analytics text, unlike buying a vehicle in its own panel.
  EXPECT_TRUE(analyticsTexts().empty());

  // The vehicle panel shows vehicle 3 owned and selects it.
  find("Canvas/CarPanel")->setActive(true);
  auto& cars = get<PlayerSelection>("Canvas/CarPanel");
  // The panel starts on vehicle 0, so three steps reach 3. Vehicles 1 and 2 are locked and leave
  // the choice at 0 on the way, so a selected index of 3 shows that the track purchase made the
  // vehicle owned.
  for (int i = 0; i < 3; ++i) cars.Right();
  EXPECT_EQ(PlayerSelectionFields::selectedPlayerIndex, 3);
  EXPECT_TRUE(active("Canvas/CarPanel/Next"));
}

TEST_F(ModeTest, SinglePlayerSubModesHighlightWhatTheyChoose) {
  MainMenuHandler::ModeSelection = 0;
  // A leftover choice that opening the panel must reset to 0, with the Free entry highlighted.
  MainMenuHandler::SingleSubModes = 1;
  SubModeSelection& panel = subModes();
  EXPECT_TRUE(active("Canvas/SubModePanel/MultiPart"));  // the second part always shows
  EXPECT_EQ(text("Canvas/SubModePanel/Description"), panel.descriptionsSingleMode[0]);
  EXPECT_EQ(MainMenuHandler::SingleSubModes, 0);
  EXPECT_TRUE(highlighted("Canvas/SubModePanel/SinglePart/Free"));
  EXPECT_FALSE(highlighted("Canvas/SubModePanel/SinglePart/Grid"));

  panel.selectMode(1);
  EXPECT_EQ(MainMenuHandler::SingleSubModes, 1);
  EXPECT_EQ(text("Canvas/SubModePanel/Description"), panel.descriptionsSingleMode[1]);
  EXPECT_FALSE(highlighted("Canvas/SubModePanel/SinglePart/Free"));
  EXPECT_TRUE(highlighted("Canvas/SubModePanel/SinglePart/Grid"));
  // In mode 0 the choice goes to SingleSubModes alone, so the multiplayer value stays 0.
  EXPECT_EQ(MainMenuHandler::MultiplayerSubModes, 0);
}

}  // namespace
}  // namespace sd
