// The in-level interface: label and counters, the countdown, pause, the leaving
// buttons, and the rewarded-video offers (respawn, double reward, skip level).
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/frontend/loading_bar_script.h"
#include "game/play/testing/runner_level.h"
#include "platform/character/ragdoll.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {
namespace {

using testing::RunnerLevel;

// Both the object and its Text must exist, since neither is checked. The text is returned as a
// copy, so it keeps its value if the label changes later.
std::string text(RunnerLevel& lv, const std::string& path) {
  return lv.obj(path).getComponent<Text>()->text;
}
int storeInt(RunnerLevel& lv, const char* key) { return lv.engine().store().getInt(key, 0); }
// Gives the scene the loading screen was asked for, which can be read before that load has
// finished.
std::string loadingScene(RunnerLevel& lv) {
  return lv.obj("Canvas/Loading").getComponent<LoadingBarScript>()->LoadingSceneName;
}
GameObject& saveAt(RunnerLevel& lv, glm::vec3 p) {
  GameObject& s = lv.engine().world().create("Save");
  s.transform().setPosition(p);
  return s;
}

// The mode and index are set before load() because the label is written once, in onStart. The
// third case expects the scene's own "Levels" text to survive in a sub mode other than 0.
TEST(UIManager, LevelLabelAndCountersAtStart) {
  struct Case {
    int subMode, level;
    const char* label;
  } cases[] = {{0, 0, "Level: 1"}, {0, 6, "Level: 7"}, {1, 0, "Levels"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    RunnerLevel lv;
    MainMenuHandler::SingleSubModes = k.subMode;
    MainMenuHandler::levelIndex = k.level;
    lv.load();
    EXPECT_EQ(text(lv, "Canvas/HUD/LevelNo/Label"), k.label);
    EXPECT_EQ(text(lv, "Canvas/HUD/Coins"), "0");  // first launch: nothing stored
    EXPECT_EQ(text(lv, "Canvas/HUD/Hearts"), "0");
  }
}

// The scene starts the countdown at its first frame; a pause freezes it.
TEST(UIManager, CountdownShowsTheControlsAfterFourGameSeconds) {
  // The cases are no pause, a pause between the second and third beeps, and a pause while GO is
  // showing.
  struct Case {
    double pauseAt, pauseFor;  // real seconds; 0 for: no pause
  } cases[] = {{0, 0}, {1.5, 5}, {3.5, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "pause at " << k.pauseAt << " for " << k.pauseFor);
    RunnerLevel lv;
    lv.load();
    const double t0 = lv.engine().clock().realTime();  // the first frame started it
    // Turns a countdown time into the expected real time. With a pause at 1.5 for 5 s, 1 stays 1,
    // while 2, 3 and 4 become 7, 8 and 9. With a pause at 3.5 for 2 s, only 4 moves, to 6.
    auto later = [&](double t) { return k.pauseFor > 0 && t > k.pauseAt ? t + k.pauseFor : t; };
    // The first beep sounded during load(), before the loop can see it, so it is entered by hand
    // at 0.
    std::vector<double> beeps{0};
    double controlsAt = -1;
    EXPECT_EQ(lv.soundsOf("beep"), 1);
    EXPECT_TRUE(lv.active("Canvas/HUD/Three"));
    bool paused = false, resumed = false;
    const VehicleController& car = *lv.car().getComponent<VehicleController>();
    EXPECT_TRUE(car.held()) << "the car is free while the countdown runs";
    // Twelve seconds outlasts the longest case, which ends at 9, so a surplus beep or a car held
    // again afterwards would still be noticed.
    while (lv.engine().clock().realTime() - t0 < 12) {
      const double t = lv.engine().clock().realTime() - t0;
      // The flags make each call happen once, on the first frame at or past its time.
      if (k.pauseFor > 0 && !paused && t >= k.pauseAt) {
        lv.ui().onPaused();
        paused = true;
      }
      if (paused && !resumed && t >= k.pauseAt + k.pauseFor) {
        lv.ui().onResume();
        resumed = true;
      }
      // Sounds are only counted, so a beep is dated by comparing the count before and after a
      // single frame.
      const int before = lv.soundsOf("beep");
      lv.frames(1);
      const double now = lv.engine().clock().realTime() - t0;
      if (lv.soundsOf("beep") > before) beeps.push_back(now);
      // The car is let go with the controls, not a frame before or after.
      EXPECT_EQ(car.held(), !lv.active("Canvas/HUD/CarControls")) << "at " << now << " s";
      // Only the first frame with controls is recorded; by then the countdown images must be gone.
      if (controlsAt < 0 && lv.active("Canvas/HUD/CarControls")) {
        controlsAt = now;
        EXPECT_FALSE(lv.active("Canvas/HUD/Go"));
        EXPECT_FALSE(lv.active("Canvas/HUD/One"));
      }
    }
    // Stops the test here on a wrong count, since the next loop indexes beeps up to 3.
    ASSERT_EQ(beeps.size(), 4u);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(beeps[i], later(i), 0.03) << "beep " << i;
    EXPECT_NEAR(controlsAt, later(4.0), 0.03);
  }
}

TEST(UIManager, ACountdownCutShortLetsTheCarGo) {
  RunnerLevel lv;
  lv.load();
  const VehicleController& car = *lv.car().getComponent<VehicleController>();
  // The countdown has to be still running at this point. The assertion below proves it, otherwise
  // a car already let go would pass the final check.
  lv.frames(60);
  ASSERT_TRUE(car.held());
  lv.obj("Canvas/HUD").setActive(false);  // the countdown's routine ends with its object
  EXPECT_FALSE(car.held());
}

TEST(UIManager, PauseAndResume) {
  RunnerLevel lv;
  lv.load();
  auto* music = lv.obj("Music").getComponent<AudioSource>();
  auto* water = lv.obj("Water").getComponent<AudioSource>();
  lv.ui().onPaused();
  EXPECT_EQ(lv.engine().clock().timeScale(), 0.0f);
  EXPECT_TRUE(lv.active("Canvas/HUD/Pause"));
  EXPECT_TRUE(lv.gm().isPaused());
  EXPECT_TRUE(music->mute);
  EXPECT_TRUE(water->mute);
  lv.ui().onResume();
  EXPECT_EQ(lv.engine().clock().timeScale(), 1.0f);
  EXPECT_FALSE(lv.active("Canvas/HUD/Pause"));
  EXPECT_FALSE(lv.gm().isPaused());
  EXPECT_FALSE(music->mute);
  EXPECT_FALSE(water->mute);
  // The HUD coming back (after the completion screen) clears a stale pause flag.
  lv.gm().advance(LevelEvent::Pause);
  // onEnable runs on a change from inactive to active, so the HUD must be switched off first.
  lv.obj("Canvas/HUD").setActive(false);
  lv.obj("Canvas/HUD").setActive(true);
  EXPECT_FALSE(lv.gm().isPaused());
}

// Presses each leaving button of both sets from the same state. Starting at index 2 leaves room to
// tell a step of 1 from none.
TEST(UIManager, LeavingButtonsGoThroughTheLoadingScreen) {
  struct Case {
    const char* button;
    bool levelButtons;  // LevelCompleteBtns instead of the HUD's own
    const char* scene;
    int levelStep;
  } cases[] = {
      {"onRestart", false, "RunnerScene", 0}, {"onNext", false, "RunnerScene", 1},
      {"onHome", false, "MainMenu", 0},       {"onRestart", true, "RunnerScene", 0},
      {"onNext", true, "RunnerScene", 1},     {"onHome", true, "MainMenu", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.button) + (k.levelButtons ? " (level buttons)" : " (HUD)"));
    RunnerLevel lv;
    MainMenuHandler::levelIndex = 2;
    lv.load();
    // As on the completion screen: the HUD hidden, the screen shown, time slowed.
    lv.obj("Canvas/HUD").setActive(false);
    lv.obj("Canvas/Complete").setActive(true);
    lv.engine().setTimeScale(0.3f);
    // The level buttons are reached as the first component of Canvas/Buttons, so that object's
    // component order matters here. Calling by name also checks the registered method names.
    Component& target = k.levelButtons
                            ? static_cast<Component&>(*lv.obj("Canvas/Buttons").components()[0])
                            : static_cast<Component&>(lv.ui());
    Registry::call(target, k.button);
    EXPECT_TRUE(lv.active("Canvas/Loading"));
    EXPECT_EQ(loadingScene(lv), k.scene);
    EXPECT_EQ(MainMenuHandler::levelIndex, 2 + k.levelStep);
    // The HUD's own buttons bring the HUD back and hide the completion screen; the level buttons
    // touch neither.
    EXPECT_EQ(lv.active("Canvas/HUD"), !k.levelButtons);
    EXPECT_EQ(lv.active("Canvas/Complete"), k.levelButtons);
    // Only the HUD's restart resets time. The other five presses must leave the slowed 0.3
    // untouched.
    const bool restarts = !k.levelButtons && std::string(k.button) == "onRestart";
    EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), restarts ? 1.0f : 0.3f);
    lv.run(0.5);
    EXPECT_EQ(lv.engine().scenes().activeScene(), k.scene);
  }
}

// onNext itself does not wrap, so the index first equals kLevelCount. It becomes 0 only once the
// scene has loaded again.
TEST(UIManager, NextOnTheLastLevelPlaysTheFirstAgain) {
  RunnerLevel lv;
  MainMenuHandler::levelIndex = testing::kLevelCount - 1;
  lv.load();
  lv.ui().onNext();
  EXPECT_EQ(MainMenuHandler::levelIndex, testing::kLevelCount);
  lv.run(0.5);
  EXPECT_EQ(MainMenuHandler::levelIndex, 0);
  EXPECT_TRUE(lv.active("Level0"));
  EXPECT_EQ(lv.analytics("start").back(), "Level 0");
}

TEST(UIManager, DoubleRewardPaysOncePerVideo) {
  RunnerLevel lv;
  lv.load();
  // Written after load(), so the HUD still shows the old totals; the 1100 expected below can only
  // come from the refresh that follows the payment.
  lv.engine().store().setInt("TotalCoins", 100);
  lv.engine().store().setInt("TotalHealth", 1);
  lv.ui().DoubleRewardFunction();  // no video: nothing happens
  EXPECT_EQ(lv.ads().rewardedShown, 0);
  lv.ads().setRewardedAvailable(0, true);
  lv.ui().DoubleRewardFunction();
  // Both presses pass the availability check, yet the handler is added once, so a single
  // completion pays 100 + 1000 = 1100 and not 2100. Hearts go from 1 to 6 in the same payment.
  lv.ui().DoubleRewardFunction();  // a second press before the video ends
  lv.ads().completeRewardedVideo();
  EXPECT_EQ(storeInt(lv, "TotalCoins"), 1100);
  EXPECT_EQ(storeInt(lv, "TotalHealth"), 6);
  EXPECT_EQ(text(lv, "Canvas/Complete/Mission"), " 1000 Coins");
  EXPECT_EQ(text(lv, "Canvas/HUD/Coins"), "1100");
  EXPECT_TRUE(lv.active("Canvas/Complete/Doubled"));
  lv.ads().completeRewardedVideo();  // a later video for something else pays nothing here
  EXPECT_EQ(storeInt(lv, "TotalCoins"), 1100);
}

// Takes the whole path from a failed level to the skip. The second completion must not move the
// index from 4 to 5.
TEST(UIManager, SkipLevelLoadsTheNextLevelOnce) {
  RunnerLevel lv;
  MainMenuHandler::levelIndex = 3;
  lv.load();
  lv.boardAtStart();
  lv.ads().setRewardedAvailable(0, true);
  lv.gm().LevelFailed();
  // The failed panel opens about 8 s after the failure, so 8.1 s is just past it and the skip
  // button should be live.
  lv.run(8.1);
  auto* skip = lv.obj("Canvas/HUD/Failed/Skip").getComponent<Button>();
  ASSERT_TRUE(skip->interactable);
  lv.ui().SkipLevel();
  lv.ui().SkipLevel();  // pressed twice before the video ends
  // Each press does ask for a video; it is the handler, not the request, that is limited to one.
  EXPECT_EQ(lv.ads().rewardedShown, 2);
  lv.ads().completeRewardedVideo();
  EXPECT_EQ(MainMenuHandler::levelIndex, 4);
  EXPECT_FALSE(skip->interactable);
  EXPECT_EQ(loadingScene(lv), "RunnerScene");
  lv.ads().completeRewardedVideo();
  EXPECT_EQ(MainMenuHandler::levelIndex, 4);
  lv.run(0.5);
  EXPECT_EQ(lv.events("scene").size(), 2u);  // the first load and one reload
  EXPECT_TRUE(lv.active("Level4"));
}

TEST(UIManager, SkipButtonIsMadeInteractableOnRequest) {
  RunnerLevel lv;
  lv.load();
  auto* skip = lv.obj("Canvas/HUD/Failed/Skip").getComponent<Button>();
  ASSERT_FALSE(skip->interactable);
  lv.ui().SkipLevelbtn_Activator();
  EXPECT_TRUE(skip->interactable);
}

// The "no" case has a video available on purpose: nothing happening on completion then shows that
// declining added no handler.
TEST(UIManager, RespawnOffer) {
  struct Case {
    const char* name;
    bool yes, video;
    bool respawned;
  } cases[] = {
      {"yes, video watched", true, true, true},
      {"yes, but no video", true, false, false},
      {"no", false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunnerLevel lv;
    lv.load();
    lv.boardAtStart();
    // The save point is at height 0 and the car is expected at (5, 3, 60), so the respawn sets it
    // down 3 units above the saved position.
    lv.gm().VideoSavePosition = &saveAt(lv, {5, 0, 60}).transform();
    lv.ui().OnWatchVideoReset();
    EXPECT_TRUE(lv.active("Canvas/HUD/WatchVideo"));
    lv.ads().setRewardedAvailable(0, k.video);
    if (k.yes)
      lv.ui().OnWatchVideoResetYes();
    else
      lv.ui().OnWatchVideoResetNo();
    EXPECT_FALSE(lv.active("Canvas/HUD/WatchVideo"));
    EXPECT_EQ(lv.active("Canvas/HUD/NoVideo"), k.yes && !k.video);
    // Fired in all three cases; only the accepted offer with a video has a handler waiting for it.
    lv.ads().completeRewardedVideo();
    Ragdoll& body = *lv.driverObject().getComponent<Ragdoll>();
    // An active ragdoll marks the failed outcome, so it must be off exactly when the respawn went
    // through.
    EXPECT_EQ(body.active(), !k.respawned);
    if (k.respawned) {
      EXPECT_LT(glm::length(lv.car().transform().position() - glm::vec3(5, 3, 60)), 1e-3f);
      EXPECT_TRUE(lv.active("Canvas/HUD/Restored"));
      // The handler removed itself: a later video moves nothing.
      lv.car().transform().setPosition({0, 1, 0});
      lv.ads().completeRewardedVideo();
      EXPECT_LT(glm::length(lv.car().transform().position() - glm::vec3(0, 1, 0)), 1e-3f);
    } else {
      // Brackets the delay of the failed panel: still closed at 7.95 s, open by 8.05 s.
      lv.run(7.95);
      EXPECT_FALSE(lv.active("Canvas/HUD/Failed"));
      lv.run(0.1);
      EXPECT_TRUE(lv.active("Canvas/HUD/Failed"));
    }
  }
}

}  // namespace
}  // namespace sd
