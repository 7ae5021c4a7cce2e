// Routines, delayed calls and the clock at different time scales.
#include <gtest/gtest.h>

#include "engine/registry.h"
#include "engine/testing/testing.h"

namespace sd {
namespace {

class Waiter : public Component {
 public:
  double finishedAt = -1;  // real time at which the wait ended
  int ticks = 0;
  int calls = 0;
  Routine waitGame(double s) {
    co_await seconds(s);
    finishedAt = engine().clock().realTime();
  }
  Routine waitReal(double s) {
    co_await realSeconds(s);
    finishedAt = engine().clock().realTime();
  }
  Routine counter() {
    for (;;) {
      ++ticks;
      co_await nextFrame();
    }
  }
  Routine zeroLoop() {
    for (;;) {
      ++ticks;
      co_await seconds(0);
    }
  }
  void Ping() {
    ++calls;
    ++totalPings;
  }
  static inline int totalPings = 0;
};
SD_COMPONENT(Waiter) { t.method("Ping", &Waiter::Ping); }

struct ScaleCase {
  float scale;
  double wait;
  double expectRealEnd;  // < 0: never ends
};

class RoutineScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RoutineScale, GameTimeWaitFollowsTheScaleRealTimeDoesNot) {
  const ScaleCase c = GetParam();
  testing::TestEngine eng;
  auto& w = eng->world().create("W").addComponent<Waiter>();
  auto& r = eng->world().create("R").addComponent<Waiter>();
  eng->setTimeScale(c.scale);
  w.startRoutine(w.waitGame(c.wait));
  r.startRoutine(r.waitReal(2.0));
  eng.run(20);
  if (c.expectRealEnd < 0)
    EXPECT_LT(w.finishedAt, 0);
  else
    EXPECT_NEAR(w.finishedAt, c.expectRealEnd, 1.0 / 60.0 + 1e-6);
  EXPECT_NEAR(r.finishedAt, 2.0, 1.0 / 60.0 + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Scales, RoutineScale,
                         ::testing::Values(ScaleCase{1.0f, 5.0, 5.0},
                                           ScaleCase{0.3f, 5.0, 5.0 / 0.3},
                                           ScaleCase{0.0f, 5.0, -1}));

TEST(Routines, EndWithDeactivationAndDestructionOfTheirOwner) {
  testing::TestEngine eng;
  GameObject& o = eng->world().create("O");
  auto& w = o.addComponent<Waiter>();
  w.startRoutine(w.counter());
  eng.frames(3);
  int before = w.ticks;
  o.setActive(false);
  eng.frames(3);
  EXPECT_EQ(w.ticks, before);
  o.setActive(true);  // a deactivated routine does not come back
  eng.frames(3);
  EXPECT_EQ(w.ticks, before);
  w.startRoutine(w.counter());
  eng->world().destroy(o);
  eng.frames(3);
  EXPECT_EQ(eng->scheduler().routineCount(), 0u);
}

TEST(Routines, AZeroWaitLoopAdvancesOncePerFrame) {
  testing::TestEngine eng;
  auto& w = eng->world().create("O").addComponent<Waiter>();
  w.startRoutine(w.zeroLoop());
  EXPECT_EQ(w.ticks, 1);  // runs up to its first wait at once
  eng.frames(5);
  EXPECT_EQ(w.ticks, 6);
}

TEST(DelayedCalls, RunAfterTheirDelayInGameTimeAndDieWithTheirOwner) {
  testing::TestEngine eng;
  GameObject& o = eng->world().create("O");
  auto& w = o.addComponent<Waiter>();
  w.invoke(&Waiter::Ping, 1.0);
  w.invoke("Ping", 2.0);  // by name, as scenes do
  eng.run(0.95);
  EXPECT_EQ(w.calls, 0);
  eng.run(0.1);
  EXPECT_EQ(w.calls, 1);
  eng->setTimeScale(0);
  eng.run(5);
  EXPECT_EQ(w.calls, 1);  // frozen while paused
  eng->setTimeScale(1);
  eng.run(1.1);
  EXPECT_EQ(w.calls, 2);
  w.invoke(&Waiter::Ping, 0.5);
  EXPECT_TRUE(w.isInvoking(&Waiter::Ping));
  o.setActive(false);  // deactivation keeps delayed calls...
  eng.run(1);
  EXPECT_EQ(w.calls, 3);
  w.invoke(&Waiter::Ping, 0.5);
  int before = Waiter::totalPings;
  eng->world().destroy(o);  // ...destruction drops them
  eng.run(1);
  EXPECT_EQ(Waiter::totalPings, before) << "a destroyed owner's call never runs";
}

TEST(DelayedCalls, OneQueueKeepsTimeOrderAcrossClocks) {
  testing::TestEngine eng;
  auto& w = eng->world().create("O").addComponent<Waiter>();
  std::vector<std::string> order;
  auto& s = eng->scheduler();
  double t0 = eng->clock().time(), r0 = eng->clock().realTime();
  s.schedule(TimeBase::Game, t0 + 0.02, w.handleId(), [&] { order.push_back("game 0.02"); });
  s.schedule(TimeBase::Real, r0 + 0.01, w.handleId(), [&] { order.push_back("real 0.01"); });
  s.schedule(TimeBase::Game, t0 + 0.005, w.handleId(), [&] { order.push_back("game 0.005"); });
  eng->tick(0.05);  // one long frame: all three are due
  EXPECT_EQ(order, (std::vector<std::string>{"game 0.005", "real 0.01", "game 0.02"}));
}

TEST(Clock, FixedStepsFromAnAccumulatorClampedAndNotCarriedAcrossAPause) {
  Clock c;
  EXPECT_EQ(c.beginFrame(1.0 / 60.0), 1);
  EXPECT_EQ(c.beginFrame(1.0 / 120.0), 0);
  EXPECT_EQ(c.beginFrame(1.0 / 120.0), 1);
  EXPECT_EQ(c.beginFrame(2.0), 6);  // clamped to 0.1 s of game time
  c.beginFrame(1.0 / 120.0);        // half a step left over...
  c.setTimeScale(0);
  EXPECT_EQ(c.beginFrame(1.0), 0);
  c.setTimeScale(1);
  EXPECT_EQ(c.beginFrame(1.0 / 120.0), 0) << "the leftover was dropped by the pause";
  c.setTimeScale(0.3f);
  int steps = 0;
  for (int i = 0; i < 600; ++i) steps += c.beginFrame(1.0 / 60.0);
  EXPECT_NEAR(steps, 180, 1);  // 10 s real at 0.3 = 3 s of game time
}

}  // namespace
}  // namespace sd
