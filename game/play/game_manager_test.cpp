// The level manager: setting the level up from the menu's choices, the cameras,
// putting the vehicle back after a crash, and the end of the level.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/graphics.h"
#include "engine/ui/widgets.h"
#include "game/play/level_controller.h"
#include "game/play/testing/runner_level.h"
#include "platform/character/ragdoll.h"
#include "platform/vehiclephysics/follow_camera.h"

namespace sd {
namespace {

using testing::RunnerLevel;

std::string text(RunnerLevel& lv, const std::string& path) {
  return lv.obj(path).getComponent<Text>()->text;
}
int storeInt(RunnerLevel& lv, const char* key) { return lv.engine().store().getInt(key, 0); }
bool anyCinematic(RunnerLevel& lv) {
  GameManager& gm = lv.gm();
  return gm.cinematicCamera1->activeSelf() || gm.cinematicCamera2->activeSelf() ||
         gm.cinematicCamera3->activeSelf();
}
void pressK(RunnerLevel& lv) {
  lv.engine().input().setKey(Key::K, true);
  lv.frames(1);
  lv.engine().input().setKey(Key::K, false);
}

TEST(GameManager, SetsUpTheLevelFromTheMenuChoices) {
  struct Case {
    const char* name;
    int level, vehicle, character;
    std::string managerFields;
    int playedLevel, playedVehicle;
  } cases[] = {
      {"menu choice", 7, 3, 2, "", 7, 3},
      {"level index one past the last wraps to 0", testing::kLevelCount, 1, 0, "", 0, 1},
      {"test mode overrides the menu", 7, 3, 1,
       R"(, "TestMode": true, "levelno": 4, "playerno": 1)", 4, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunnerLevel lv(k.managerFields);
    MainMenuHandler::levelIndex = k.level;
    PlayerSelection::selectedPlayerIndex = k.vehicle;
    CharacterSelection::selectedCharacterIndex = k.character;
    lv.load();
    GameManager& gm = lv.gm();

    EXPECT_EQ(MainMenuHandler::levelIndex, k.playedLevel);
    EXPECT_EQ(PlayerSelection::selectedPlayerIndex, k.playedVehicle);
    for (int i = 0; i < testing::kLevelCount; ++i)
      EXPECT_EQ(lv.active("Level" + std::to_string(i)), i == k.playedLevel) << "level " << i;
    for (int i = 0; i < testing::kCarCount; ++i)
      EXPECT_EQ(lv.active("Car" + std::to_string(i)), i == k.playedVehicle) << "car " << i;
    GameObject& car = lv.obj("Car" + std::to_string(k.playedVehicle));
    ASSERT_EQ(gm.player.get(), &car);
    GameObject& start = *lv.obj("Level" + std::to_string(k.playedLevel)).find("Start");
    EXPECT_LT(glm::length(car.transform().position() - start.transform().position()), 1e-3f);
    EXPECT_LT(angleBetween(car.transform().rotation(), start.transform().rotation()), 0.01f);
    EXPECT_TRUE(lv.driverObject().activeSelf());
    EXPECT_LT(glm::length(testing::flat(lv.driverObject().transform().position() -
                                        car.find("Handle")->transform().position())),
              1e-3f);
    GameObject& body = *lv.driverObject().find("Body");
    EXPECT_EQ(body.getComponent<MeshRenderer>()->sharedMaterial(0)->name,
              "test_driver" + std::to_string(k.character));
    // The body's parts, made at the first frame, wear the same outfit.
    EXPECT_EQ(body.find("Torso/Shape")->getComponent<MeshRenderer>()->sharedMaterial(0)->name,
              "test_driver" + std::to_string(k.character));
    EXPECT_EQ(gm.cinematicCamera1.get(), car.child(5));
    EXPECT_EQ(gm.cinematicCamera2.get(), car.child(6));
    EXPECT_EQ(gm.cinematicCamera3.get(), car.child(7));
    EXPECT_EQ(gm.sitCamera.get(), car.child(8));
    EXPECT_EQ(lv.analytics("start"), std::vector<std::string>{"Level " + std::to_string(k.playedLevel)});
    EXPECT_EQ(lv.engine().clock().timeScale(), 1.0f);
    auto* music = lv.obj("Music").getComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->clip && music->clip->name().rfind("music", 0) == 0);
    // The accepted get-in request shows the seat camera for 3 s.
    EXPECT_TRUE(gm.sitCamera->activeSelf());
    lv.run(2.9);
    EXPECT_TRUE(gm.sitCamera->activeSelf());
    lv.run(0.2);
    EXPECT_FALSE(gm.sitCamera->activeSelf());
  }
}

TEST(GameManager, KTwiceCutsToCinematicCamerasAndTheFirstReturnRestoresTheFollowCamera) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  GameObject& follow = lv.obj("VehicleCamera");
  const double t0 = lv.engine().clock().time();
  pressK(lv);
  lv.frames(2);
  pressK(lv);
  EXPECT_TRUE(anyCinematic(lv));
  EXPECT_FALSE(follow.activeSelf());
  EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), 0.3f);
  // The return is 3 s of game time: 10 s of real time at 0.3.
  ASSERT_TRUE(lv.runUntil([&] { return !anyCinematic(lv); }, 12));
  EXPECT_NEAR(lv.engine().clock().time() - t0, 3.0, 0.05);
  EXPECT_TRUE(follow.activeSelf());
  EXPECT_EQ(follow.getComponent<FollowCamera>()->mode, 0);
  EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), 1.0f);
  lv.run(1);  // the second return changes nothing more
  EXPECT_FALSE(anyCinematic(lv));
  EXPECT_TRUE(follow.activeSelf());
  EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), 1.0f);
}

TEST(GameManager, PauseHoldsTheCinematicReturnAndResumesAtNormalSpeed) {
  RunnerLevel lv;
  lv.load();
  pressK(lv);
  ASSERT_TRUE(anyCinematic(lv));
  lv.ui().onPaused();
  EXPECT_EQ(lv.engine().clock().timeScale(), 0.0f);
  pressK(lv);  // the debug key does not unpause the game behind the panel
  EXPECT_EQ(lv.engine().clock().timeScale(), 0.0f);
  lv.run(20);
  EXPECT_TRUE(anyCinematic(lv));
  lv.ui().onResume();
  EXPECT_EQ(lv.engine().clock().timeScale(), 1.0f);
  lv.run(0.5);
  EXPECT_TRUE(anyCinematic(lv));  // stays until its return fires
  ASSERT_TRUE(lv.runUntil([&] { return !anyCinematic(lv); }, 4));
  EXPECT_TRUE(lv.active("VehicleCamera"));
}

TEST(GameManager, RespawnStandsTheVehicleUprightAboveTheSavePointOnItsHeading) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  GameObject& save = lv.engine().world().create("Save");
  save.transform().setPosition({12, 4, -7});
  save.transform().setEulerAngles({25, 70, -15});
  lv.gm().checkPoint = &save.transform();
  lv.gm().Respawn();
  Transform& car = lv.car().transform();
  EXPECT_LT(glm::length(car.position() - glm::vec3(12, 7, -7)), 1e-4f);
  EXPECT_GT(car.up().y, 0.9999f);
  EXPECT_GT(glm::dot(car.forward(), glm::normalize(testing::flat(save.transform().forward()))),
            0.9999f);
  EXPECT_FALSE(lv.car().getComponent<RigidBody>()->isKinematic);
  EXPECT_FALSE(lv.gm().checkPoint);
  EXPECT_TRUE(lv.active("Canvas/HUD/Restored"));
  // Nothing to go back to a second time: the vehicle stays where it is.
  car.setPosition({0, 1, 0});
  lv.gm().Respawn();
  EXPECT_LT(glm::length(car.position() - glm::vec3(0, 1, 0)), 1e-4f);
}

TEST(GameManager, VideoRespawnGoesBackToTheSameSavePointEveryTime) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  GameObject& save = lv.engine().world().create("Save");
  save.transform().setPosition({3, 0, 30});
  save.transform().setEulerAngles({0, -40, 10});
  lv.gm().VideoSavePosition = &save.transform();
  for (int i = 0; i < 2; ++i) {
    lv.car().transform().setPosition({50, 2, 50});
    lv.gm().RespawnReward();
    EXPECT_LT(glm::length(lv.car().transform().position() - glm::vec3(3, 3, 30)), 1e-4f) << i;
    EXPECT_GT(lv.car().transform().up().y, 0.9999f);
    EXPECT_TRUE(lv.car().activeSelf());
    EXPECT_FALSE(lv.car().getComponent<RigidBody>()->isKinematic);
    EXPECT_TRUE(lv.gm().VideoSavePosition);
  }
}

TEST(GameManager, CompletionTimelinePaysUnlocksAndReports) {
  struct Case {
    int level;
    int completedBefore;  // -1: absent
    int completedAfter;
  } cases[] = {{0, -1, 1}, {3, 10, 10}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.level);
    RunnerLevel lv;
    MainMenuHandler::levelIndex = k.level;
    if (k.completedBefore >= 0) lv.engine().store().setInt("LevelsCompleted", k.completedBefore);
    lv.engine().store().setInt("TotalCoins", 200);
    lv.engine().store().setInt("TotalHealth", 3);
    lv.load();
    lv.boardAtStart();
    lv.ui().EnableControls();
    FollowCamera& cam = *lv.obj("VehicleCamera").getComponent<FollowCamera>();
    lv.gm().LevelCompleted();
    EXPECT_TRUE(lv.gm().isCompleted());
    EXPECT_TRUE(lv.active("Fireworks"));
    EXPECT_FALSE(lv.active("Canvas/HUD/CarControls"));
    EXPECT_EQ(cam.targetCar(), nullptr);
    EXPECT_EQ(cam.gameObject().parent(), nullptr);

    lv.run(1.95);
    EXPECT_FALSE(lv.active("CutScene"));
    EXPECT_FALSE(lv.obj("Music").getComponent<AudioSource>()->mute);
    lv.run(0.1);
    EXPECT_TRUE(lv.active("CutScene"));
    EXPECT_TRUE(lv.obj("Music").getComponent<AudioSource>()->mute);
    EXPECT_TRUE(lv.obj("Water").getComponent<AudioSource>()->mute);
    EXPECT_FALSE(cam.gameObject().activeSelf());

    lv.run(4.9);
    EXPECT_TRUE(lv.active("CutScene"));
    EXPECT_EQ(storeInt(lv, "TotalCoins"), 200);
    EXPECT_TRUE(lv.analytics("complete").empty());
    lv.run(0.1);
    EXPECT_FALSE(lv.active("CutScene"));
    EXPECT_TRUE(lv.active("Canvas/Complete"));
    EXPECT_FALSE(lv.active("Canvas/HUD"));
    EXPECT_EQ(storeInt(lv, "LevelsCompleted"), k.completedAfter);
    const int t = lv.ui().timerewardcustom;
    const std::vector<int> draws{500, 600, 700, 800, 900, 1000};
    EXPECT_NE(std::find(draws.begin(), draws.end(), t), draws.end()) << t;
    EXPECT_EQ(storeInt(lv, "TotalCoins"), 200 + t + 1000);
    EXPECT_EQ(storeInt(lv, "TotalHealth"), 3 + 5);
    EXPECT_EQ(text(lv, "Canvas/Complete/Mission"), "1000");
    EXPECT_EQ(text(lv, "Canvas/Complete/Time"), std::to_string(t));
    EXPECT_EQ(text(lv, "Canvas/Complete/Total"), std::to_string(t + 1000));
    EXPECT_EQ(text(lv, "Canvas/HUD/Coins"), std::to_string(200 + t + 1000));
    EXPECT_EQ(lv.analytics("complete"), std::vector<std::string>{"Level " + std::to_string(k.level)});
    lv.run(2);
    EXPECT_EQ(lv.analytics("complete").size(), 1u);
  }
}

TEST(GameManager, TheTimeRewardDrawCoversEveryAmount) {
  RunnerLevel lv;
  lv.load();
  std::vector<int> seen;
  for (int i = 0; i < 200; ++i) {
    lv.ui().rewarded();
    if (std::find(seen.begin(), seen.end(), lv.ui().timerewardcustom) == seen.end())
      seen.push_back(lv.ui().timerewardcustom);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{500, 600, 700, 800, 900, 1000}));
}

// The crash fails a seated driver: ragdoll, death sound and effect, on-foot camera
// off; the fail panel comes 3 s after the timer or the drowning, whichever first.
TEST(GameManager, FailureTimelines) {
  struct Case {
    const char* name;
    std::vector<double> drownings;  // game seconds after the crash
    bool videoAvailable;
    double panelAt;
    size_t failEvents;
  } cases[] = {
      {"dry ground", {}, false, 8.0, 1},
      {"dry ground, video available", {}, true, 8.0, 1},
      {"drowned at 1.5 s", {1.5}, false, 4.5, 1},
      {"drowned twice before the timer", {1.0, 2.0}, false, 4.0, 2},
      {"drowned after the timer fired", {6.0}, false, 8.0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunnerLevel lv;
    lv.load();
    lv.boardAtStart();
    lv.ads().setRewardedAvailable(0, k.videoAvailable);
    GameObject& d = lv.driverObject();
    const int dieBefore = lv.soundsOf("die");
    const double t0 = lv.engine().clock().time();
    lv.gm().LevelFailed();
    EXPECT_TRUE(d.getComponent<Ragdoll>()->active());
    EXPECT_EQ(lv.soundsOf("die"), dieBefore + 1);
    EXPECT_TRUE(d.child(3)->activeSelf());
    EXPECT_FALSE(lv.active("PlayerCamera"));
    EXPECT_FALSE(GetIn_OutController::driving);

    std::vector<double> drown = k.drownings;
    double panelSeen = -1;
    while (lv.engine().clock().time() - t0 < 12) {
      const double t = lv.engine().clock().time() - t0;
      if (!drown.empty() && t >= drown.front()) {
        lv.gm().failbyDrowninwater();
        drown.erase(drown.begin());
      }
      if (panelSeen < 0 && lv.active("Canvas/HUD/Failed")) panelSeen = t;
      lv.frames(1);
    }
    EXPECT_NEAR(panelSeen, k.panelAt, 0.05);
    EXPECT_EQ(lv.analytics("fail").size(), k.failEvents);
    EXPECT_EQ(lv.analytics("fail").front(), "Level 0");
    EXPECT_TRUE(lv.obj("Water").getComponent<AudioSource>()->mute);
    EXPECT_FALSE(lv.obj("Music").getComponent<AudioSource>()->mute);
    EXPECT_EQ(lv.obj("Canvas/HUD/Failed/Skip").getComponent<Button>()->interactable, k.videoAvailable);
    // The limp driver is left to the physics: no exit walk, the car keeps moving freely.
    EXPECT_EQ(lv.driver().playerCarStatus, PlayerCarStatus::Sit);
    EXPECT_FALSE(lv.car().getComponent<RigidBody>()->isKinematic);
  }
}

TEST(GameManager, DriverOutOfTheCarDrownsWithoutRagdoll) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  lv.controller().GetOutVehicle();
  ASSERT_TRUE(lv.runUntil([&] { return !lv.driver().gettingOnCar; }, 10));
  const int dieBefore = lv.soundsOf("die");
  lv.gm().failbyDrowninwater();
  lv.run(2.95);
  EXPECT_FALSE(lv.active("Canvas/HUD/Failed"));
  lv.run(0.1);
  EXPECT_TRUE(lv.active("Canvas/HUD/Failed"));
  EXPECT_FALSE(lv.driverObject().getComponent<Ragdoll>()->active());
  EXPECT_EQ(lv.soundsOf("die"), dieBefore);
}

TEST(GameManager, FailingWithNoDriverInTheSeatStillEndsTheLevel) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  lv.controller().GetOutVehicle();
  ASSERT_TRUE(lv.runUntil([&] { return !lv.driver().gettingOnCar; }, 10));
  lv.gm().LevelFailed();
  EXPECT_FALSE(lv.driverObject().getComponent<Ragdoll>()->active());
  lv.run(8.1);
  EXPECT_TRUE(lv.active("Canvas/HUD/Failed"));
  EXPECT_EQ(lv.analytics("fail").size(), 1u);
}

// A level ends one way. The driverless car rolling over the finish after the
// driver was thrown out pays nothing; a crash, a declined offer or a drowning
// after the finish shows no fail panel over the reward and throws nobody out.
TEST(GameManager, ALevelThatHasEndedCannotEndTheOtherWay) {
  enum class First { Crash, Drown, Finish };
  enum class Then { Finish, Crash, Drown };
  struct Case {
    const char* name;
    First first;
    Then then;
  } cases[] = {
      {"crash, then the car rolls over the finish", First::Crash, Then::Finish},
      {"drowned, then the finish", First::Drown, Then::Finish},
      {"finish, then a crash", First::Finish, Then::Crash},
      {"finish, then the body in water", First::Finish, Then::Drown},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunnerLevel lv;
    lv.engine().store().setInt("TotalCoins", 200);
    lv.load();
    lv.boardAtStart();
    GameManager& gm = lv.gm();
    if (k.first == First::Crash) gm.LevelFailed();
    if (k.first == First::Drown) gm.failbyDrowninwater();
    if (k.first == First::Finish) gm.LevelCompleted();
    const LevelPhase ended = gm.phase();
    const int diesBefore = lv.soundsOf("die");
    lv.run(1);
    if (k.then == Then::Finish) gm.LevelCompleted();
    if (k.then == Then::Crash) gm.LevelFailed();
    if (k.then == Then::Drown) gm.failbyDrowninwater();
    EXPECT_EQ(gm.phase(), ended);
    lv.run(10);
    const bool completed = k.first == First::Finish;
    EXPECT_EQ(gm.isCompleted(), completed);
    EXPECT_EQ(lv.active("Canvas/Complete"), completed);
    EXPECT_EQ(lv.active("Canvas/HUD/Failed"), !completed);
    EXPECT_EQ(lv.analytics("complete").size(), completed ? 1u : 0u);
    EXPECT_EQ(lv.analytics("fail").size(), completed ? 0u : 1u);
    EXPECT_EQ(storeInt(lv, "TotalCoins") > 200, completed);
    EXPECT_EQ(lv.soundsOf("die"), diesBefore);
    if (completed) {
      EXPECT_FALSE(lv.driverObject().getComponent<Ragdoll>()->active());
    }
  }
}

// A restart loads the level afresh: a pause and a fail of the last attempt are
// gone, and the new attempt can fail again.
TEST(GameManager, RestartStartsTheLevelAfresh) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  lv.gm().LevelFailed();
  lv.run(6);
  lv.ui().onPaused();
  ASSERT_EQ(lv.gm().phase(), LevelPhase::FailedByTimer);
  ASSERT_TRUE(lv.gm().isPaused());
  lv.ui().onRestart();
  lv.run(0.5);
  GameManager& fresh = lv.gm();
  EXPECT_EQ(fresh.phase(), LevelPhase::Playing);
  EXPECT_FALSE(fresh.isPaused());
  EXPECT_FALSE(fresh.holdsDrivingControls());
  EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), 1.0f);
  lv.boardAtStart();
  const size_t fails = lv.analytics("fail").size();
  fresh.LevelFailed();
  EXPECT_EQ(fresh.phase(), LevelPhase::Crashed);
  lv.run(8.1);
  EXPECT_TRUE(lv.active("Canvas/HUD/Failed"));
  EXPECT_EQ(lv.analytics("fail").size(), fails + 1);
}

TEST(GameManager, PickupRewardsPayAndRefreshTheCounters) {
  RunnerLevel lv;
  lv.load();
  lv.engine().store().setInt("TotalCoins", 7);
  lv.engine().store().setInt("TotalHealth", 2);
  lv.gm().RewardStars(10);
  EXPECT_EQ(storeInt(lv, "TotalCoins"), 17);
  EXPECT_EQ(text(lv, "Canvas/HUD/Coins"), "17");
  EXPECT_TRUE(lv.active("Canvas/HUD/StarNotice"));
  lv.gm().RewardHealth(1);  // refresh and notice only
  EXPECT_EQ(storeInt(lv, "TotalHealth"), 2);
  EXPECT_EQ(text(lv, "Canvas/HUD/Hearts"), "2");
  EXPECT_TRUE(lv.active("Canvas/HUD/HeartNotice"));
  lv.gm().RewardCoins(40);
  EXPECT_EQ(storeInt(lv, "TotalCoins"), 57);
  EXPECT_EQ(storeInt(lv, "TotalHealth"), 7);
  EXPECT_EQ(text(lv, "Canvas/HUD/Hearts"), "7");
}

}  // namespace
}  // namespace sd
