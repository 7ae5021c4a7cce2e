/*
 * Runs tweens in a test engine for set stretches of time and compares the object's Transform with
 * values worked out by hand. Checks partway through a movement use Ease::Linear, which makes the
 * expected value a plain proportion of the time. Handles and logged errors are used to check
 * replacement and refused tables.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include "engine/testing/testing.h"

namespace sd {
namespace {

using testing::TestEngine;

constexpr float kTol = 1e-3f;

bool near(glm::vec3 a, glm::vec3 b) { return glm::distance(a, b) < kTol; }

// gtest builds a fresh fixture, and so a fresh engine, for each test. The parent sits at x = 100
// to tell the spaces apart: obj is at (1, 2, 3) locally and at (101, 2, 3) in the world.
class Tweens : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& parent = te->world().create("Parent");
    parent.transform().setLocalPosition({100, 0, 0});
    obj = &te->world().create("Obj", &parent);
    obj->transform().setLocalPosition({1, 2, 3});
  }
  TestEngine te;
  GameObject* obj = nullptr;
};

TEST_F(Tweens, MoveAndScaleReachTheirTargetsInTheirTime) {
  struct Case {
    TweenKind kind;
    TweenOptions options;
    glm::vec3 half, end;  // local position (or scale) halfway and at the end
  };
  // half and end are local even for the world case, where x = 103 less the parent's 100 gives 3.
  // The ScaleTo cases start from scale 1, so halfway to 3 is 2.
  const Case cases[] = {
      {TweenKind::MoveTo, {{"position", glm::vec3(3, 2, 3)}, {"islocal", true}}, {2, 2, 3}, {3, 2, 3}},
      {TweenKind::MoveTo, {{"position", glm::vec3(103, 2, 3)}}, {2, 2, 3}, {3, 2, 3}},  // world
      {TweenKind::MoveTo, {{"y", 6.0f}, {"islocal", true}}, {1, 4, 3}, {1, 6, 3}},
      {TweenKind::ScaleTo, {{"scale", glm::vec3(3)}}, {2, 2, 2}, {3, 3, 3}},
      {TweenKind::ScaleTo, {{"x", 0.0f}}, {0.5f, 1, 1}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    obj->transform().setLocalPosition({1, 2, 3});
    obj->transform().setLocalScale(glm::vec3(1));
    TweenOptions o = c.options;
    o.push_back({"time", 1.0f});
    o.push_back({"easetype", Ease::Linear});
    TweenHandle h = Tween::start(c.kind, *obj, o);
    ASSERT_TRUE(h);
    auto value = [&] {
      return c.kind == TweenKind::ScaleTo ? obj->transform().localScale()
                                          : obj->transform().localPosition();
    };
    te.run(0.5);
    EXPECT_TRUE(near(value(), c.half));
    // Runs to 1.05 s, slightly past the end, so the check does not hang on which frame crosses 1
    // s.
    te.run(0.55);
    EXPECT_TRUE(near(value(), c.end));
    EXPECT_FALSE(Tween::isRunning(*obj, h));
  }
}

TEST_F(Tweens, RotationsTurnByAnglesOrToATarget) {
  Tween::rotateBy(*obj, {{"y", 360.0f}, {"time", 2.0f}, {"easetype", Ease::Linear},
                         {"islocal", true}, {"looptype", TweenLoop::Loop}});
  te.run(0.5);  // a quarter of a full turn: a slerp to "360" would not move at all
  EXPECT_NEAR(obj->transform().localEulerAngles().y, 90, 0.5);
  // 2 s more is one whole cycle, so a looping tween shows the same 90 degrees again.
  te.run(2);
  EXPECT_NEAR(obj->transform().localEulerAngles().y, 90, 0.5);  // still spinning
  Tween::stopAll(*obj);

  obj->transform().setLocalRotation(glm::quat(1, 0, 0, 0));
  Tween::rotateTo(*obj, {{"rotation", glm::vec3(0, 0, 40)}, {"time", 1.0f}, {"islocal", true}});
  te.run(1.05);
  EXPECT_NEAR(obj->transform().localEulerAngles().z, 40, 0.5);
}

TEST_F(Tweens, DelayLoopsAndTimeBase) {
  // Ping-pong between x = 1 and x = 3, starting after 0.5 s, on real time while paused.
  te->setTimeScale(0);
  Tween::moveTo(*obj, {{"x", 3.0f}, {"islocal", true}, {"time", 1.0f}, {"delay", 0.5f},
                       {"easetype", Ease::Linear}, {"looptype", TweenLoop::PingPong},
                       {"ignoretimescale", true}});
  // Still within the 0.5 s delay, so x has not moved.
  te.run(0.45);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 1);
  te.run(1.05);  // 1 s into the cycles: at the far end
  EXPECT_NEAR(obj->transform().localPosition().x, 3, 0.05);
  // 1.5 s into the cycles: the second one runs backwards and is half done, so x is 2.
  te.run(0.5);  // coming back
  EXPECT_NEAR(obj->transform().localPosition().x, 2, 0.05);

  // Game time stands still at time scale 0.
  GameObject& other = te->world().create("Other");
  TweenHandle h = Tween::moveTo(other, {{"x", 5.0f}, {"time", 0.5f}});
  // Without ignoretimescale the tween's elapsed time does not grow here, so it stays at its start
  // and keeps running.
  te.run(1);
  EXPECT_FLOAT_EQ(other.transform().localPosition().x, 0);
  EXPECT_TRUE(Tween::isRunning(other, h));
}

TEST_F(Tweens, SameKindReplacesAndBadTablesAreRefused) {
  TweenHandle first = Tween::moveTo(*obj, {{"x", 10.0f}, {"islocal", true}});
  TweenHandle scale = Tween::scaleTo(*obj, {{"scale", glm::vec3(2)}});
  TweenHandle second = Tween::moveTo(*obj, {{"x", -10.0f}, {"islocal", true}, {"time", 0.5f}});
  EXPECT_FALSE(Tween::isRunning(*obj, first));
  EXPECT_TRUE(Tween::isRunning(*obj, scale));
  EXPECT_TRUE(Tween::isRunning(*obj, second));
  // Long enough for the scale tween too, which uses the default time of 1 s.
  te.run(1.1);
  EXPECT_FLOAT_EQ(obj->transform().localPosition().x, -10);
  EXPECT_TRUE(near(obj->transform().localScale(), glm::vec3(2)));

  const TweenOptions bad[] = {
      {{"time", 1.0f}},                             // no target
      {{"position", glm::vec3(1)}, {"speed", 2.0f}},  // unknown key
      {{"position", 3.0f}},                         // wrong type
      {{"x", 1.0f}, {"time", -1.0f}},
      {{"x", 1.0f}, {"easetype", true}},
  };
  for (const TweenOptions& o : bad) EXPECT_FALSE(Tween::moveTo(*obj, o));
  // One error per refused table, and none from the valid tweens above.
  EXPECT_EQ(te.logTexts("error").size(), std::size(bad));
}

}  // namespace
}  // namespace sd
