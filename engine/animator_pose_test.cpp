// AnimatorPose: the transform follows the Animator's state, eased over its clip.
#include "engine/animator_pose.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/animator.h"
#include "engine/scene_loader.h"
#include "engine/testing/testing.h"
#include "engine/transform.h"
#include "engine/value.h"

namespace sd {
namespace {

// No state has transitions, so after the default only play() changes the state and each test
// controls when a move begins.
const char* kController = R"({"parameters": [], "layers": [{"name": "Base", "default": "Rest", "states": [
  {"name": "Rest", "length": 1.0, "loop": true},
  {"name": "Rise", "length": 0.5},
  {"name": "Drop", "length": 1.0},
  {"name": "Free", "length": 1.0}]}]})";

// Rest and Rise have poses, Drop starts 3 m up, Free has none.
const char* kScene = R"({"objects": [{"name": "Slot", "position": [1, 0, 0], "components": [
  {"type": "Animator", "controller": null},
  {"type": "AnimatorPose", "poses": [
    {"state": "Rise", "position": [1, 2, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
    {"state": "Drop", "position": [0, 0, 5], "rotation": [0, 0, 0], "from": {"position": [0, 3, 5]}},
    {"state": "Rest", "position": [1, 0, 0], "rotation": [0, 0, 0]}]}]}]})";

// Gives each test a slot whose Animator has just entered Rest. The scene leaves the controller
// null, and apply() does nothing until SetUp installs one.
struct PoseFixture : ::testing::Test {
  testing::TestEngine eng;
  GameObject* slot = nullptr;
  Animator* anim = nullptr;
  void SetUp() override {
    GameObject& staging = eng->world().create("staging", nullptr, false);
    SceneLoader(eng->world(), eng->contentDir()).build(parseJson(kScene), "test", staging);
    eng->world().adoptStaged(staging);
    slot = eng->world().findByName("Slot");
    ASSERT_NE(slot, nullptr);
    anim = slot->getComponent<Animator>();
    anim->setController(AnimatorController::fromValue(parseJson(kController), "test"));
    // Lets apply() see Rest first. Its target equals the slot's initial position, so the tests
    // still start from (1, 0, 0).
    eng.frames(1);
  }
  Transform& tr() { return slot->transform(); }
};

TEST_F(PoseFixture, MovesEasedWithTheClipAndLandsExactlyOnTheTarget) {
  anim->play("Rise");
  float lastY = 0;
  int frames = 0;
  // The frame limit ends the loop if the clip never advances.
  while (anim->isInState("Rise") && anim->normalizedTime() < 1 && frames < 100) {
    eng.frames(1);
    ++frames;
    const float t = std::min(anim->normalizedTime(), 1.0f);
    const float s = t * t * (3 - 2 * t);
    // The pose is applied after the Animator advances, so the time read here is the one the
    // transform used. Height runs from 0 to 2 and scale from 1 to 2: at t = 0.5, s is 0.5, the
    // height 1 and the scale 1.5.
    EXPECT_NEAR(tr().localPosition().y, 2 * s, 1e-4f) << "frame " << frames;
    EXPECT_NEAR(tr().localScale().x, 1 + s, 1e-4f);
    EXPECT_GE(tr().localPosition().y, lastY);
    lastY = tr().localPosition().y;
  }
  // A half-second clip at 60 steps a second.
  EXPECT_EQ(frames, 30);
  // Exact comparison holds because landing assigns the target itself, not a blend that could be
  // off by rounding.
  EXPECT_EQ(tr().localPosition(), glm::vec3(1, 2, 0));
  EXPECT_EQ(tr().localScale(), glm::vec3(2));
  EXPECT_LT(angleBetween(tr().localRotation(), Transform::fromEuler({0, 90, 0})), 1e-3f);

  // Landed, it is left to others.
  tr().setLocalPosition({7, 7, 7});
  eng.frames(5);
  EXPECT_EQ(tr().localPosition(), glm::vec3(7, 7, 7));
}

TEST_F(PoseFixture, FollowsGameTimeAndStandsStillWhenItIsFrozen) {
  anim->play("Rise");
  eng.frames(10);
  const float y = tr().localPosition().y;
  EXPECT_GT(y, 0);
  eng->setTimeScale(0);
  eng.frames(30);
  // Exact equality is right here: an unchanged phase blends the same start and target to the same
  // result.
  EXPECT_EQ(tr().localPosition().y, y);
  eng->setTimeScale(1);
  // With the 10 frames before the freeze this makes 40, past the 30 that Rise needs.
  eng.frames(30);
  EXPECT_EQ(tr().localPosition(), glm::vec3(1, 2, 0));
}

TEST_F(PoseFixture, AStateWithoutAPoseLeavesTheTransformWhereItIs) {
  anim->play("Rise");
  eng.frames(10);
  const glm::vec3 mid = tr().localPosition();
  const glm::quat rot = tr().localRotation();
  anim->play("Free");
  // 90 frames outlast the one-second clip, so reaching phase 1 in a state without a pose must not
  // move anything either.
  eng.frames(90);
  EXPECT_EQ(tr().localPosition(), mid);
  EXPECT_EQ(tr().localRotation(), rot);
  // Back to a posed state: the move starts from where it stopped.
  anim->play("Rest");
  eng.frames(1);
  // Rise stopped at t = 1/3, a height of about 0.52. One frame into Rest s is about 0.0008, so the
  // height has barely changed; a start from any other pose would show.
  EXPECT_NEAR(tr().localPosition().y, mid.y, 0.01f);
  eng.frames(60);
  EXPECT_EQ(tr().localPosition(), glm::vec3(1, 0, 0));
}

TEST_F(PoseFixture, AFromPoseStartsThereAndReplayingRestartsTheMove) {
  // Set before play() so that entering Drop captures this yaw as the start rotation.
  tr().setLocalEulerAngles({0, 45, 0});
  anim->play("Drop");
  eng.frames(1);
  // One step into the clip: all but at the start pose; the rotation had no "from".
  EXPECT_NEAR(tr().localPosition().y, 3, 0.01f);
  EXPECT_NEAR(tr().localPosition().z, 5, 1e-4f);
  EXPECT_NEAR(angleBetween(tr().localRotation(), Transform::fromEuler({0, 45, 0})), 0, 0.1f);
  eng.frames(60);
  EXPECT_EQ(tr().localPosition(), glm::vec3(0, 0, 5));
  EXPECT_LT(angleBetween(tr().localRotation(), glm::quat(1, 0, 0, 0)), 1e-3f);

  anim->play("Drop");  // the same state again starts over
  // The slot has landed at height 0, so a height near 3 shows that the replay was noticed through
  // the change count and took the "from" position again.
  eng.frames(1);
  EXPECT_NEAR(tr().localPosition().y, 3, 0.01f);
}

TEST_F(PoseFixture, APoseForAStateTheControllerLacksIsReported) {
  // Added directly to the vector, which bypasses the codec and its demand for a position and a
  // rotation.
  slot->getComponent<AnimatorPose>()->poses.push_back({.state = "Nowhere"});
  // The fixture's frame already checked the names against the first controller, so a new
  // controller object is needed to have them checked again.
  anim->setController(AnimatorController::fromValue(parseJson(kController), "test"));
  // The second frame would log a duplicate if the check ran on every apply().
  eng.frames(2);
  ASSERT_EQ(eng.logTexts("error").size(), 1u);
  EXPECT_NE(eng.logTexts("error")[0].find("Nowhere"), std::string::npos);
}

TEST(AnimatorPoseField, RefusesBadRecords) {
  struct Case {
    const char* pose;
    const char* message;
  };
  // Each message is a fragment the error must contain. For unknown or malformed members it is the
  // key, which readMembers puts in front of the error; the last case is no object at all.
  const Case cases[] = {
      {R"({"position": [0, 0, 0], "rotation": [0, 0, 0]})", "state"},
      {R"({"state": "A", "rotation": [0, 0, 0]})", "position"},
      {R"({"state": "A", "position": [0, 0, 0]})", "rotation"},
      {R"({"state": "A", "position": [0, 0], "rotation": [0, 0, 0]})", "position"},
      {R"({"state": "A", "position": [0, 0, 0], "rotation": [0, 0, 0], "speed": 2})", "speed"},
      {R"({"state": "A", "position": [0, 0, 0], "rotation": [0, 0, 0], "from": {"heading": 1}})", "heading"},
      {R"({"state": "A", "position": [0, 0, 0], "rotation": [0, 0, 0], "from": {"scale": [0, 0, 0]}})",
       "scale"},
      {R"("A")", "object"},
  };
  for (const auto& c : cases) {
    // A new engine for each case keeps a half-built scene from reaching the next one.
    testing::TestEngine eng;
    // The record is spliced in as raw JSON, so it goes through the same scene loading as a real
    // file.
    const std::string scene = std::string(R"({"objects": [{"name": "S", "components": [
        {"type": "AnimatorPose", "poses": [)") + c.pose + "]}]}]}";
    GameObject& staging = eng->world().create("staging", nullptr, false);
    try {
      SceneLoader(eng->world(), eng->contentDir()).build(parseJson(scene), "bad", staging);
      // Reached only if build() did not throw, meaning the bad record was accepted.
      ADD_FAILURE() << "accepted " << c.pose;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace sd
