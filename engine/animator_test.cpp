// Animator: parameters, transitions, normalised time, and the driver's controller.
#include "engine/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/scene_loader.h"
#include "engine/testing/testing.h"
#include "engine/value.h"

namespace sd {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// A small controller exercising every kind of condition.
const char* kTestController = R"({
  "parameters": [
    {"name": "Status", "type": "float", "default": 0},
    {"name": "Flag", "type": "bool", "default": true},
    {"name": "Go", "type": "trigger"}
  ],
  "layers": [{"name": "Base", "default": "A", "states": [
    {"name": "A", "length": 1.0, "transitions": [
      {"to": "B", "conditions": [{"parameter": "Status", "value": 1}]},
      {"to": "C", "conditions": [{"parameter": "Status", "op": "greater", "value": 0.5}]},
      {"to": "D", "conditions": [{"parameter": "Go"}]}
    ]},
    {"name": "B", "length": 2.0, "transitions": [
      {"to": "Hub", "conditions": [{"parameter": "Flag", "value": false}]}
    ]},
    {"name": "C", "length": 0.5, "loop": true},
    {"name": "D", "length": 1.0, "transitions": [
      {"to": "A", "exitTime": 0.5, "conditions": []}
    ]},
    {"name": "Hub", "length": 1.0, "transitions": [
      {"to": "C", "conditions": [{"parameter": "Status", "value": 1}]}
    ]},
    {"name": "Ping", "length": 1.0, "transitions": [{"to": "Pong"}]},
    {"name": "Pong", "length": 1.0, "transitions": [{"to": "Ping"}]}
  ]}]
})";

struct AnimatorFixture : ::testing::Test {
  testing::TestEngine eng;
  GameObject& obj = eng->world().create("Driver");
  Animator& anim = obj.addComponent<Animator>();
  void SetUp() override {
    anim.setController(AnimatorController::fromValue(parseJson(kTestController), "test"));
  }
};

TEST_F(AnimatorFixture, ParametersStartAtDefaultsAndKeepTheirType) {
  EXPECT_EQ(anim.getFloat("Status"), 0.0f);
  EXPECT_TRUE(anim.getBool("Flag"));
  EXPECT_FALSE(anim.getTrigger("Go"));
  anim.setFloat("Status", 3.5f);
  anim.setBool("Flag", false);
  anim.setTrigger("Go");
  EXPECT_EQ(anim.getFloat("Status"), 3.5f);
  EXPECT_FALSE(anim.getBool("Flag"));
  EXPECT_TRUE(anim.getTrigger("Go"));
  anim.resetTrigger("Go");
  EXPECT_FALSE(anim.getTrigger("Go"));

  // Unknown names and wrong types are refused with an error and change nothing.
  anim.setFloat("Flag", 1);
  anim.setBool("Status", true);
  anim.setFloat("Missing", 1);
  anim.setTrigger("Status");
  EXPECT_EQ(anim.getFloat("Status"), 3.5f);
  EXPECT_FALSE(anim.getBool("Flag"));
  EXPECT_EQ(anim.getFloat("Missing"), 0.0f);
  EXPECT_EQ(eng.logTexts("error").size(), 5u);
  anim.setFloat("Missing", 2);  // the same mistake is reported once
  EXPECT_EQ(eng.logTexts("error").size(), 5u);
}

TEST_F(AnimatorFixture, ParameterWriteShowsAtTheNextUpdateAndFirstListedTransitionWins) {
  anim.setFloat("Status", 1);  // both A->B (== 1) and A->C (> 0.5) hold: B is listed first
  EXPECT_EQ(anim.currentStateName(), "A");
  anim.update(kStep);
  EXPECT_EQ(anim.currentStateName(), "B");
  EXPECT_NEAR(anim.normalizedTime(), kStep / 2.0f, 1e-6);

  anim.play("A");
  anim.setFloat("Status", 0.75f);
  anim.update(kStep);
  EXPECT_EQ(anim.currentStateName(), "C");
}

TEST_F(AnimatorFixture, TriggerIsConsumedByTheTransitionThatTestsIt) {
  anim.setTrigger("Go");
  anim.update(kStep);
  EXPECT_EQ(anim.currentStateName(), "D");
  EXPECT_FALSE(anim.getTrigger("Go"));
  // D returns to A at exit time 0.5; the consumed trigger does not send it back.
  for (int i = 0; i < 40; ++i) anim.update(kStep);
  EXPECT_EQ(anim.currentStateName(), "A");
}

TEST_F(AnimatorFixture, HubForwardsInOneUpdateAndAlwaysTrueCyclesEnd) {
  anim.setFloat("Status", 1);
  anim.update(kStep);
  ASSERT_EQ(anim.currentStateName(), "B");
  anim.setBool("Flag", false);  // B -> Hub -> C within one update
  int before = anim.stateChanges();
  anim.update(kStep);
  EXPECT_EQ(anim.currentStateName(), "C");
  EXPECT_EQ(anim.stateChanges(), before + 2);
  EXPECT_NEAR(anim.normalizedTime(), kStep / 0.5f, 1e-6);

  anim.play("Ping");
  anim.update(kStep);  // must return: bounded hops
  EXPECT_TRUE(anim.isInState("Ping") || anim.isInState("Pong"));
}

TEST_F(AnimatorFixture, NormalizedTimeKeepsGrowingPastOneAndPosePhaseFollowsTheClip) {
  anim.play("B");  // 2 s, not looping
  for (int i = 0; i < 300; ++i) anim.update(kStep);  // 5 s
  EXPECT_NEAR(anim.normalizedTime(), 2.5f, 1e-3);
  EXPECT_FLOAT_EQ(anim.posePhase(), 1.0f);
  anim.play("C", 0, 0.2f);  // 0.5 s, looping
  EXPECT_NEAR(anim.normalizedTime(), 0.2f, 1e-6);
  for (int i = 0; i < 39; ++i) anim.update(kStep);  // +0.65 s = +1.3
  EXPECT_NEAR(anim.normalizedTime(), 1.5f, 1e-3);
  EXPECT_NEAR(anim.posePhase(), 0.5f, 1e-3);
  anim.setNormalizedTime(0);
  EXPECT_EQ(anim.normalizedTime(), 0.0f);
  EXPECT_EQ(anim.currentStateName(), "C");
}

TEST_F(AnimatorFixture, PlayAndSetNormalizedTimeRefuseBadInput) {
  anim.play("B", 0, 0.5f);
  anim.play("Nowhere");
  anim.play("A", 3);
  anim.setNormalizedTime(0.1f, 1);
  EXPECT_EQ(anim.currentStateName(), "B");
  EXPECT_NEAR(anim.normalizedTime(), 0.5f, 1e-6);
  EXPECT_EQ(anim.currentStateName(2), "");
  EXPECT_EQ(eng.logTexts("error").size(), 4u);
}

// In the engine the animator advances once per physics step by game time, so a
// clip of L seconds reaches 1 after L seconds of game time: L real seconds at
// time scale 1, L / 0.3 real seconds at 0.3, never while paused.
TEST_F(AnimatorFixture, ClipReachesOneAfterItsLengthInGameTime) {
  struct Case {
    float timeScale;
    double realToOne;
  };
  for (Case c : {Case{1.0f, 2.0}, Case{0.3f, 2.0 / 0.3}}) {
    SCOPED_TRACE(c.timeScale);
    eng->setTimeScale(c.timeScale);
    anim.play("B");  // 2 s
    eng.run(c.realToOne * 0.95);
    EXPECT_LT(anim.normalizedTime(), 1.0f);
    EXPECT_GT(anim.normalizedTime(), 0.9f);
    eng.run(c.realToOne * 0.06);
    EXPECT_GE(anim.normalizedTime(), 1.0f);
  }
  eng->setTimeScale(0);
  float t = anim.normalizedTime();
  eng.run(1.0);
  EXPECT_EQ(anim.normalizedTime(), t);
}

// A hidden animator resumes where it stopped, unless it restarts on being shown again.
TEST_F(AnimatorFixture, ShownAgainItResumesOrRestartsInTheDefaultState) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    anim.restartOnEnable = restart;
    eng.frames(1);
    anim.play("B", 0, 0.25f);
    anim.setFloat("Status", 0.3f);  // fires nothing from A or B
    const int changes = anim.stateChanges();
    obj.setActive(false);
    obj.setActive(true);
    EXPECT_EQ(anim.currentStateName(), restart ? "A" : "B");
    EXPECT_FLOAT_EQ(anim.normalizedTime(), restart ? 0.0f : 0.25f);
    EXPECT_EQ(anim.stateChanges(), changes + (restart ? 1 : 0));
    EXPECT_FLOAT_EQ(anim.getFloat("Status"), 0.3f);  // parameters are kept
    anim.setFloat("Status", 0);
  }
}

TEST(AnimatorController, BadFilesAreRefusedNamingWhatIsWrong) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"layers": []})", "non-empty"},
      {R"({"layers": [{"states": [{"name": "A"}]}]})", "state 'A': missing \"length\""},
      {R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "\"length\" must be > 0"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1}, {"name": "A", "length": 1}]}]})",
       "declared twice"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1, "transitions": [{"to": "B"}]}]}]})",
       "unknown target state 'B'"},
      {R"({"layers": [{"states": [{"name": "A", "length": 1, "transitions":
          [{"to": "A", "conditions": [{"parameter": "X", "value": 1}]}]}]}]})",
       "condition on 'X': unknown parameter"},
      {R"({"parameters": [{"name": "B", "type": "bool"}], "layers": [{"states": [{"name": "A",
          "length": 1, "transitions": [{"to": "A", "conditions": [{"parameter": "B", "value": 1}]}]}]}]})",
       "must be true or false"},
      {R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"states": [{"name": "A",
          "length": 1, "transitions": [{"to": "A", "conditions": [{"parameter": "F", "op": "near", "value": 1}]}]}]}]})",
       "unknown op \"near\""},
      {R"({"parameters": [{"name": "F", "type": "int"}], "layers": []})", "unknown parameter type"},
      {R"({"layers": [{"default": "Z", "states": [{"name": "A", "length": 1}]}]})",
       "unknown default state 'Z'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      AnimatorController::fromValue(parseJson(c.json), "bad.json");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.json"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(AnimatorController::load(defaultContentDir().string(), "no-such-controller"), std::runtime_error);
  EXPECT_THROW(AnimatorController::load(defaultContentDir().string(), "../scenes/x"), std::runtime_error);
}

// --- the driver's controller ---------------------------------------------------

struct DriverFixture : ::testing::Test {
  testing::TestEngine eng;
  Animator* anim = nullptr;
  void SetUp() override {
    // Built the way a scene builds it: the field names the asset.
    Value scene = parseJson(R"({"objects": [{"name": "Driver", "components": [
        {"type": "Animator", "controller": "driver"}]}]})");
    GameObject& staging = eng->world().create("staging", nullptr, false);
    SceneLoader(eng->world(), eng->contentDir()).build(scene, "test", staging);
    eng->world().adoptStaged(staging);
    anim = eng->world().findByName("Driver")->getComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->controller, nullptr);
  }
  // One physics step of the game: the boarding logic reads, then the animator steps.
  void step() { eng.frames(1); }
};

TEST_F(DriverFixture, HasTheParametersAndStatesTheBoardingUses) {
  const AnimatorController& c = *anim->controller;
  ASSERT_GE(c.findParameter("CarStatus"), 0);
  ASSERT_GE(c.findParameter("DriveCar"), 0);
  EXPECT_EQ(c.parameters[c.findParameter("CarStatus")].type, AnimatorParamType::Float);
  EXPECT_EQ(c.parameters[c.findParameter("DriveCar")].type, AnimatorParamType::Bool);
  for (const char* s : {"Idle", "Walk", "Drive Car", "Open Door", "Get In", "Close Door Inside",
                        "Sit", "Get Out", "Close Door Outside"})
    EXPECT_GE(c.layers[0].findState(s), 0) << s;
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_TRUE(eng.logTexts("error").empty());
}

// Walks the whole boarding cycle the way the driver's state machine drives it:
// each phase sets CarStatus, forces the time to 0, and waits for t >= 1.
TEST_F(DriverFixture, BoardingCycleEntersEachPhaseAtZeroAndEachClipReachesOne) {
  anim->setFloat("CarStatus", 1);
  anim->setBool("DriveCar", true);
  anim->play("Drive Car");
  step();
  EXPECT_EQ(anim->currentStateName(), "Open Door");

  const std::vector<std::pair<int, std::string>> phases = {
      {2, "Get In"}, {3, "Close Door Inside"}, {4, "Sit"}, {5, "Get Out"},
      {6, "Close Door Outside"}};
  for (const auto& [value, state] : phases) {
    SCOPED_TRACE(state);
    int steps = 0;
    while (anim->normalizedTime() < 1 && steps < 600) {
      step();
      ++steps;
    }
    ASSERT_LT(steps, 600) << "clip never reached 1";
    // Clips between 1 and 1.6 s: the phase takes at most 1.6 s of game time.
    EXPECT_LE(steps, 1.6 * 60 + 1);
    anim->setFloat("CarStatus", static_cast<float>(value));
    anim->setNormalizedTime(0);
    step();
    EXPECT_EQ(anim->currentStateName(), state);
    EXPECT_LT(anim->normalizedTime(), 0.05f);
  }
  // Stepping out: DriveCar false; the closing clip finishes before going idle.
  eng.run(0.5);
  anim->setBool("DriveCar", false);
  step();
  EXPECT_EQ(anim->currentStateName(), "Close Door Outside");
  eng.run(1.0);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

}  // namespace
}  // namespace sd
