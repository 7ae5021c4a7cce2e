/*
 * Checks UiAnimation inside a test engine, and the easing curves on their own. The fixture builds
 * a canvas, and panel() adds a hidden element whose two phases are linear and last half a second,
 * so a test can change fields first and then start the play-in by activating the object. Tests
 * step time with te.run and compare phase, pose, alpha, callback counts and activity with expected
 * values. Their run lengths stop clearly before or after a phase end, so that frame granularity
 * does not decide the result.
 */
#include "platform/uianim/ui_animation.h"

#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace sd {
namespace {

using testing::TestEngine;

// A 1280x720 screen with a canvas designed for 1920x1080: the canvas is
// 1920x1080 units, which is how far a slide travels.
class UiAnim : public ::testing::Test {
 protected:
  void SetUp() override {
    GameObject& c = te->world().create("Canvas");
    c.addComponent<Canvas>();
    auto& scaler = c.addComponent<CanvasScaler>();
    scaler.referenceResolution = {1920, 1080};
    // Both axes scale alike here (1280/1920 = 720/1080 = 2/3), so any match value yields the same
    // 1920x1080 unit canvas.
    scaler.matchWidthOrHeight = 0.5f;
    canvas = &c;
  }
  // An inactive panel at (10, 20) with an Image of alpha 0.8.
  UiAnimation& panel(UiEffect in, UiEffect out) {
    // Created inactive because activation starts the play-in, which must not happen before the
    // effects and durations are set.
    GameObject& p = te->world().create("Panel", canvas, false);
    p.addComponent<RectTransform>();
    p.transform().setLocalPosition({10, 20, 0});
    p.addComponent<Image>().color = {1, 1, 1, 0.8f};
    auto& a = p.addComponent<UiAnimation>();
    a.inEffect = in;
    a.outEffect = out;
    a.inEasing = a.outEasing = Ease::Linear;
    a.inDuration = 0.5f;
    a.outDuration = 0.5f;
    return a;
  }
  static float alpha(UiAnimation& a) { return a.getComponent<Image>()->color.a; }
  TestEngine te;
  GameObject* canvas = nullptr;
};

TEST_F(UiAnim, EachEffectStartsAwayEndsAtRestAndPlayOutHidesTheObject) {
  struct Case {
    UiEffect effect;
    glm::vec3 awayPos;
    float awayScale, awayAlpha;
  };
  // Expected poses at the first instant of the play-in. A slide is offset by the whole canvas size
  // from the rest position, so SlideLeft starts at x = 10 - 1920 = -1910. Top is the negative y
  // direction.
  const Case cases[] = {
      {UiEffect::SlideLeft, {10 - 1920, 20, 0}, 1, 0.8f},
      {UiEffect::SlideRight, {10 + 1920, 20, 0}, 1, 0.8f},
      {UiEffect::SlideTop, {10, 20 - 1080, 0}, 1, 0.8f},
      {UiEffect::SlideBottom, {10, 20 + 1080, 0}, 1, 0.8f},
      {UiEffect::Scale, {10, 20, 0}, 0, 0.8f},
      {UiEffect::Fade, {10, 20, 0}, 1, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.effect));
    UiAnimation& a = panel(c.effect, c.effect);
    GameObject& o = a.gameObject();
    o.setActive(true);  // plays in on enable
    ASSERT_EQ(a.phase(), UiAnimation::Phase::In);
    EXPECT_NEAR(glm::distance(o.transform().localPosition(), c.awayPos), 0, 1e-3);
    EXPECT_NEAR(o.transform().localScale().x, c.awayScale, 1e-6);
    EXPECT_NEAR(alpha(a), c.awayAlpha, 1e-6);
    te.run(0.25);
    EXPECT_NEAR(a.progress(), 0.5f, 0.05f);
    // 0.25 + 0.3 = 0.55 s passes the 0.5 s duration. The rest pose is then compared exactly, as
    // the element must not drift by a rounding error each time it is shown.
    te.run(0.3);
    EXPECT_EQ(a.phase(), UiAnimation::Phase::Idle);
    EXPECT_EQ(o.transform().localPosition(), glm::vec3(10, 20, 0));
    EXPECT_EQ(o.transform().localScale(), glm::vec3(1));
    EXPECT_FLOAT_EQ(alpha(a), 0.8f);

    int done = 0;
    a.playOut([&] { ++done; });
    // At 0.4 s of 0.5 the object must still be active; the next 0.15 s carries it past the end.
    te.run(0.4);
    EXPECT_TRUE(o.activeSelf());
    te.run(0.15);
    EXPECT_FALSE(o.activeSelf());
    EXPECT_EQ(done, 1);
    // Hidden at rest, so the next showing starts clean.
    EXPECT_EQ(o.transform().localPosition(), glm::vec3(10, 20, 0));
    EXPECT_EQ(o.transform().localScale(), glm::vec3(1));
    EXPECT_FLOAT_EQ(alpha(a), 0.8f);
    te->world().destroy(o);
    te.frames(1);
  }
}

// With the time scale at 0, 0.6 s of real time completes the 0.5 s play-in of one panel, while the
// other stays in its In phase at progress 0.
TEST_F(UiAnim, RunsOnRealTimeUnlessAskedForGameTime) {
  UiAnimation& real = panel(UiEffect::Scale, UiEffect::Scale);
  UiAnimation& game = panel(UiEffect::Scale, UiEffect::Scale);
  game.unscaledTime = false;
  te->setTimeScale(0);
  real.gameObject().setActive(true);
  game.gameObject().setActive(true);
  te.run(0.6);
  EXPECT_EQ(real.phase(), UiAnimation::Phase::Idle);
  EXPECT_EQ(game.phase(), UiAnimation::Phase::In);
  EXPECT_EQ(game.progress(), 0.0f);
}

TEST_F(UiAnim, DelayHoldsTheStartPoseAndPlayOutKeepsTheObjectWhenAsked) {
  UiAnimation& a = panel(UiEffect::Fade, UiEffect::Fade);
  a.inDelay = 0.3f;
  a.deactivateOnPlayOut = false;
  a.gameObject().setActive(true);
  te.run(0.25);
  EXPECT_FLOAT_EQ(alpha(a), 0.0f);
  // 0.85 s in total, beyond the 0.3 s delay plus the 0.5 s fade.
  te.run(0.6);
  EXPECT_FLOAT_EQ(alpha(a), 0.8f);
  a.playOut();
  te.run(0.6);
  EXPECT_TRUE(a.gameObject().activeSelf());
  EXPECT_FLOAT_EQ(alpha(a), 0.0f);
  // Faded out, then back in: "fully visible" is still the element's own 0.8.
  a.playIn();
  // The delay applies again, so this needs more than 0.8 s. An implementation that took the
  // current alpha of 0 as the base would stay invisible here.
  te.run(0.9);
  EXPECT_FLOAT_EQ(alpha(a), 0.8f);
}

TEST_F(UiAnim, DisabledComponentHidesAtOnceAndRestsInsteadOfLooping) {
  UiAnimation& a = panel(UiEffect::Scale, UiEffect::Scale);
  a.playInOnEnable = false;
  a.loopEffect = UiLoop::Pulse;
  a.loopPeriod = 1.0f;
  a.loopAmount = 0.1f;
  a.gameObject().setActive(true);
  te.run(0.25);
  // The pulse peaks at 1 + 0.1 = 1.1; the bound of 1.05 leaves room for frame timing.
  EXPECT_GT(a.transform().localScale().x, 1.05f);  // a quarter cycle: at the top of the pulse
  a.setEnabled(false);
  EXPECT_EQ(a.transform().localScale(), glm::vec3(1));

  int done = 0;
  a.playOut([&] { ++done; });
  // No time is run after playOut: for a disabled component the callback and the deactivation must
  // happen inside the call itself.
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(a.gameObject().activeSelf());
}

TEST_F(UiAnim, HidingMidPlayOutFinishesItButMidPlayInDoesNot) {
  UiAnimation& a = panel(UiEffect::SlideLeft, UiEffect::SlideLeft);
  int inDone = 0, outDone = 0;
  a.gameObject().setActive(true);
  // Activation already started a play-in; this call restarts it with a callback to count.
  a.playIn([&] { ++inDone; });
  te.run(0.2);
  a.gameObject().setActive(false);
  EXPECT_EQ(inDone, 0);
  EXPECT_EQ(a.transform().localPosition(), glm::vec3(10, 20, 0));

  a.gameObject().setActive(true);
  te.run(0.6);
  a.playOut([&] { ++outDone; });
  te.run(0.2);
  canvas->setActive(false);  // the whole canvas goes
  EXPECT_EQ(outDone, 1);
  // Only the canvas was hidden, yet the panel's own flag must be cleared too, or the notice would
  // reappear with the canvas.
  EXPECT_FALSE(a.gameObject().activeSelf());
}

// The rest pose must be taken anew when a phase starts from rest, not kept from the first showing.
// After the move to x = 300, the next play-in starts at 300 - 1920 = -1620 and ends at 300.
TEST_F(UiAnim, AnElementMovedWhileAtRestRestsWhereItWasMoved) {
  UiAnimation& a = panel(UiEffect::SlideLeft, UiEffect::Scale);
  a.gameObject().setActive(true);
  te.run(0.6);
  a.transform().setLocalPosition({300, 40, 0});  // a tween or layout code moved it
  a.setEnabled(false);                             // not snapped back to (10, 20)
  EXPECT_EQ(a.transform().localPosition(), glm::vec3(300, 40, 0));
  a.setEnabled(true);  // plays in again, towards where it is now
  EXPECT_NEAR(a.transform().localPosition().x, 300 - 1920, 1e-3);
  te.run(0.6);
  EXPECT_EQ(a.transform().localPosition(), glm::vec3(300, 40, 0));
}

// Walks the enumerators by number up to Spring, so a curve declared after Spring would not be
// covered. Inputs outside 0..1 must clamp to the end values, while results between the ends may
// leave that range.
TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i <= static_cast<int>(Ease::Spring); ++i) {
    SCOPED_TRACE(i);
    Ease e = static_cast<Ease>(i);
    EXPECT_EQ(ease(e, 0), 0.0f);
    EXPECT_EQ(ease(e, 1), 1.0f);
    EXPECT_EQ(ease(e, -3), 0.0f);
    EXPECT_EQ(ease(e, 7), 1.0f);
  }
  EXPECT_GT(ease(Ease::EaseOutBack, 0.7f), 1.0f);  // the pop overshoots
  EXPECT_LT(ease(Ease::EaseInBack, 0.2f), 0.0f);
}

}  // namespace
}  // namespace sd
