// The course volumes as the player's vehicle meets them: pickups, save points,
// landing ramps, camera zones, crashes and the finish.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/ui/graphics.h"
#include "game/play/check_point_handler.h"
#include "game/play/level_complete_script.h"
#include "game/play/stars_collecter.h"
#include "game/play/testing/runner_level.h"
#include "platform/character/ragdoll.h"
#include "platform/vehiclephysics/vehicle_controller.h"

namespace sd {
namespace {

using testing::RunnerLevel;

int storeInt(RunnerLevel& lv, const char* key) { return lv.engine().store().getInt(key, 0); }

// A tagged trigger volume far from everything (hooks are called directly), or at
// `at` when the physics should find it.
Collider& zone(RunnerLevel& lv, const std::string& tag, glm::vec3 at = {900, 50, 900},
               glm::vec3 euler = {0, 0, 0}) {
  GameObject& o = lv.engine().world().create(tag + "Zone");
  o.setTag(tag);
  o.transform().setPosition(at);
  o.transform().setEulerAngles(euler);
  auto& c = o.addComponent<Collider>();
  c.isTrigger = true;
  c.size = {4, 4, 4};
  return c;
}

CheckPointHandler& handler(RunnerLevel& lv) { return *lv.car().getComponent<CheckPointHandler>(); }
LevelCompleteScript& finishLine(RunnerLevel& lv) {
  return *lv.car().getComponent<LevelCompleteScript>();
}
// Copies of an effect template made at a pickup: active roots with its name.
int effectCopiesAt(RunnerLevel& lv, const std::string& name, glm::vec3 at) {
  int n = 0;
  for (GameObject* r : lv.engine().world().roots())
    if (r->name() == name && r->activeSelf() &&
        glm::length(r->transform().position() - at) < 1e-4f &&
        angleBetween(r->transform().rotation(), glm::quat(1, 0, 0, 0)) < 1e-3f)
      ++n;
  return n;
}

TEST(CourseTriggers, PickupsPayOnceAndLeaveTheirEffect) {
  struct Case {
    const char* tag;
    bool collector;  // through StarsCollecter instead of CheckPointHandler
    int coins, hearts;
    const char* effect;  // template name, "" for none
  } cases[] = {
      {"Hearth", false, 0, 1, "HeartFx"},
      {"Star", false, 10, 0, "StarFx"},
      {"Nitro", false, 0, 0, "NitroFx"},
      {"Star", true, 1, 0, "StarFx"},
      {"Hearth", true, 0, 1, "HeartFx"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.tag) + (k.collector ? " by the collector" : " by the vehicle"));
    RunnerLevel lv;
    lv.load();
    lv.engine().store().setInt("TotalCoins", 50);
    lv.engine().store().setInt("TotalHealth", 4);
    Collider& pickup = zone(lv, k.tag);
    const glm::vec3 at = pickup.transform().position();
    pickup.transform().setEulerAngles({0, 33, 0});  // the copy is unrotated all the same
    const int nitroSounds = lv.soundsOf("chime_nitro");
    if (k.collector) {
      auto& collector = lv.car().addComponent<StarsCollecter>();
      collector.StarPickUpParticles = &lv.obj("Effects/StarFx");
      collector.heartPickUpParticles = &lv.obj("Effects/HeartFx");
      collector.onTriggerEnter(pickup);
    } else {
      handler(lv).onTriggerEnter(pickup);
    }
    EXPECT_EQ(storeInt(lv, "TotalCoins"), 50 + k.coins);
    EXPECT_EQ(storeInt(lv, "TotalHealth"), 4 + k.hearts);
    EXPECT_FALSE(pickup.gameObject().activeSelf());
    EXPECT_EQ(effectCopiesAt(lv, k.effect, at), 1);
    EXPECT_FALSE(lv.active(std::string("Effects/") + k.effect));  // the template stays put
    // Only the vehicle's handler refreshes the counters and shows the notices.
    const bool shown = !k.collector;
    if (k.coins) {
      EXPECT_EQ(lv.obj("Canvas/HUD/Coins").getComponent<Text>()->text == std::to_string(50 + k.coins), shown);
      EXPECT_EQ(lv.active("Canvas/HUD/StarNotice"), shown);
    }
    if (k.hearts) {
      EXPECT_EQ(lv.obj("Canvas/HUD/Hearts").getComponent<Text>()->text == std::to_string(4 + k.hearts), shown);
      EXPECT_EQ(lv.active("Canvas/HUD/HeartNotice"), shown);
    }
    EXPECT_EQ(lv.soundsOf("chime_nitro") - nitroSounds, std::string(k.tag) == "Nitro" ? 1 : 0);
  }
}

TEST(CourseTriggers, TheVehicleTakesAStarThroughThePhysics) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  const int coins = storeInt(lv, "TotalCoins");
  Collider& star = zone(lv, "Star", lv.car().transform().position() + glm::vec3(0, 1, 0));
  lv.frames(2);
  EXPECT_EQ(storeInt(lv, "TotalCoins"), coins + 10);
  EXPECT_FALSE(star.gameObject().activeSelf());
}

TEST(CourseTriggers, SavePointIsTakenOnceAndRecorded) {
  RunnerLevel lv;
  lv.load();
  Collider& save = zone(lv, "Savepoint");
  handler(lv).onTriggerEnter(save);
  EXPECT_EQ(lv.gm().checkPoint.get(), &save.transform());
  EXPECT_EQ(lv.gm().VideoSavePosition.get(), &save.transform());
  EXPECT_FALSE(save.gameObject().activeSelf());
  EXPECT_TRUE(lv.active("Canvas/HUD/Saved"));
  EXPECT_EQ(lv.soundsOf("checkpoint"), 1);
}

TEST(CourseTriggers, LandingRampSnapsTheVehiclesRotationOnly) {
  RunnerLevel lv;
  lv.load();
  Collider& ramp = zone(lv, "SmoothLanding", {900, 50, 900}, {-20, 45, 5});
  const glm::vec3 pos = lv.car().transform().position();
  handler(lv).onTriggerEnter(ramp);
  EXPECT_LT(angleBetween(lv.car().transform().rotation(), ramp.transform().rotation()), 1e-3f);
  EXPECT_LT(glm::length(lv.car().transform().position() - pos), 1e-5f);
  EXPECT_TRUE(ramp.gameObject().activeSelf());
}

TEST(CourseTriggers, OnlyTheFirstCameraZoneCuts) {
  RunnerLevel lv;
  lv.load();
  Collider& first = zone(lv, "ChangeCamera");
  Collider& second = zone(lv, "ChangeCamera", {950, 50, 950});
  handler(lv).onTriggerEnter(first);
  EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), 0.3f);
  EXPECT_FALSE(first.gameObject().activeSelf());
  EXPECT_TRUE(handler(lv).collide_again);
  lv.run(11);  // the cut returns after 3 s of game time
  ASSERT_FLOAT_EQ(lv.engine().clock().timeScale(), 1.0f);
  handler(lv).onTriggerEnter(second);
  EXPECT_FLOAT_EQ(lv.engine().clock().timeScale(), 1.0f);
  EXPECT_TRUE(second.gameObject().activeSelf());
}

TEST(CourseTriggers, SpeedLabelShowsTheTruncatedSpeed) {
  RunnerLevel lv;
  lv.load();
  GameObject& label = lv.engine().world().create("Speed");
  handler(lv).PlayerSpeed = &label.addComponent<Text>();
  lv.car().getComponent<VehicleController>()->setCurrentSpeed(87.9f);
  handler(lv).onFrame();
  EXPECT_EQ(label.getComponent<Text>()->text, "87 ");
}

// Crash after crash: the save point once for free, then the video offer, then
// failure, then nothing.
TEST(CourseTriggers, CrashesRespawnThenOfferTheVideoThenFail) {
  struct Case {
    const char* name;
    bool video, network;
    bool offered;  // the second crash offers the video (else it fails)
  } cases[] = {
      {"video and network", true, true, true},
      {"no video", false, true, false},
      {"no network", true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RunnerLevel lv;
    lv.load();
    lv.boardAtStart();
    lv.ads().setRewardedAvailable(0, k.video);
    lv.engine().setInternetReachable(k.network);
    Collider& save = zone(lv, "Savepoint", {900, 50, 900}, {10, 30, 0});
    Collider& crash = zone(lv, "Crash", {950, 50, 950});
    handler(lv).onTriggerEnter(save);

    finishLine(lv).onTriggerEnter(crash);
    EXPECT_LT(glm::length(lv.car().transform().position() - glm::vec3(900, 53, 900)), 1e-3f);
    EXPECT_FALSE(lv.gm().checkPoint);
    EXPECT_FALSE(lv.active("Canvas/HUD/WatchVideo"));

    Ragdoll& body = *lv.driverObject().getComponent<Ragdoll>();
    finishLine(lv).onTriggerEnter(crash);
    EXPECT_EQ(lv.active("Canvas/HUD/WatchVideo"), k.offered);
    EXPECT_EQ(body.active(), !k.offered);
    if (k.offered) {  // declined: the level fails
      lv.ui().OnWatchVideoResetNo();
      EXPECT_FALSE(lv.active("Canvas/HUD/WatchVideo"));
      EXPECT_TRUE(body.active());
    }
    const int deaths = lv.soundsOf("die");
    lv.ads().setRewardedAvailable(0, false);
    finishLine(lv).onTriggerEnter(crash);
    finishLine(lv).onTriggerEnter(crash);
    EXPECT_EQ(lv.soundsOf("die"), deaths);  // the level has failed already
    lv.run(9);
    EXPECT_TRUE(lv.active("Canvas/HUD/Failed"));
    EXPECT_EQ(lv.analytics("fail").size(), 1u);
  }
}

TEST(CourseTriggers, CrashBeforeAnySavePointFailsAtOnce) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  lv.ads().setRewardedAvailable(0, true);  // no saved position: no offer all the same
  finishLine(lv).onTriggerEnter(zone(lv, "Crash"));
  EXPECT_TRUE(lv.driverObject().getComponent<Ragdoll>()->active());
  EXPECT_FALSE(lv.active("Canvas/HUD/WatchVideo"));
  EXPECT_FALSE(GetIn_OutController::driving);
}

TEST(CourseTriggers, AfterTheFinishNothingActs) {
  RunnerLevel lv;
  lv.load();
  lv.boardAtStart();
  Collider& save = zone(lv, "Savepoint");
  Collider& finish = zone(lv, "Finishcam", {950, 50, 950});
  Collider& crash = zone(lv, "Crash", {990, 50, 990});
  handler(lv).onTriggerEnter(save);
  finishLine(lv).onTriggerEnter(finish);
  EXPECT_TRUE(lv.gm().isCompleted());
  const glm::vec3 pos = lv.car().transform().position();
  finishLine(lv).onTriggerEnter(crash);
  finishLine(lv).onTriggerEnter(finish);
  EXPECT_LT(glm::length(lv.car().transform().position() - pos), 1e-5f);
  EXPECT_TRUE(lv.gm().checkPoint);
  EXPECT_FALSE(lv.driverObject().getComponent<Ragdoll>()->active());
  lv.run(8);
  EXPECT_EQ(lv.analytics("complete").size(), 1u);
}

}  // namespace
}  // namespace sd
