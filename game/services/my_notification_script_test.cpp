// Notifications scheduled when the game goes to the background and cancelled
// when it comes back, through the recording backend and a clock the test moves.
#include "game/services/my_notification_script.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/testing/testing.h"
#include "platform/notifications/notifications.h"

namespace sd {
namespace {

struct Fixture {
  testing::TestEngine te;
  int64_t nowMs = 1'766'656'800'000;  // 2025-12-25 10:00 UTC
  // Members are initialised in declaration order, so te has to stay above this reference into it.
  Notifications& n = te->service<Notifications>();
  MyNotificationScript* script = nullptr;

  explicit Fixture(std::vector<NotifParam> list, bool testing) {
    n.setBackend(NotificationBackend::recording());
    // The clock reads nowMs through this, so a test moves time by changing the member, and the
    // fixture must stay at one address while the engine lives.
    n.setClock([this] { return nowMs; });
    script = &te->world().create("Notifications").addComponent<MyNotificationScript>();
    script->notification = std::move(list);
    script->testing = testing;
    te.frames(1);
  }
  // Moves the clock on, a frame at a time (the game keeps ticking in the background).
  void wait(double seconds) {
    // One frame stands for 100 ms and the cast drops the rest: 4.9 s runs 49 frames, and a wait
    // shorter than 0.1 s runs none.
    const int frames = static_cast<int>(seconds * 10);
    for (int i = 0; i < frames; ++i) {
      nowMs += 100;
      te.frames(1);
    }
  }
  // Reads the log from the start on each call, so counts add up over a test: after the second
  // firing "fired" yields 2 entries, not 1. An empty action returns every notification event.
  std::vector<Value> events(const std::string& action = "") {
    std::vector<Value> out;
    for (auto& line : te->events().linesOfType("notification")) {
      Value v = parseJson(line);
      if (action.empty() || v.get("action")->asString() == action) out.push_back(v);
    }
    return out;
  }
};

TEST(MyNotificationScript, TestingModeFiresAfterTheDelayInSecondsThenEvery16sUntilTheGameReturns) {
  Fixture f({{"Come back", "Your car is waiting", 5}}, true);
  f.te->setAppPaused(true);
  auto scheduled = f.events("scheduled");
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].get("channel")->asString(), "channel_id");
  EXPECT_EQ(scheduled[0].get("title")->asString(), "Come back");
  EXPECT_EQ(scheduled[0].get("text")->asString(), "Your car is waiting");
  EXPECT_DOUBLE_EQ(scheduled[0].get("delay")->asNumber(), 5);
  EXPECT_DOUBLE_EQ(scheduled[0].get("repeat")->asNumber(), 16);
  EXPECT_EQ(scheduled[0].get("backend")->asString(), "recording");
  const NotificationChannel* ch = f.n.channel("channel_id");
  ASSERT_TRUE(ch);
  EXPECT_EQ(ch->name, "Default Channel");
  EXPECT_EQ(ch->importance, 4);
  EXPECT_EQ(ch->description, "Generic notifications");

  // Stops at 4.9 s, one frame short of the delay; the next wait reaches 5.1 s and so passes it.
  f.wait(4.9);
  EXPECT_TRUE(f.events("fired").empty()) << "not before 5 s";
  f.wait(0.2);
  EXPECT_EQ(f.events("fired").size(), 1u);
  f.wait(15.7);  // 20.8 s
  EXPECT_EQ(f.events("fired").size(), 1u);
  f.wait(0.3);  // 21.1 s: 5 + 16
  EXPECT_EQ(f.events("fired").size(), 2u);

  f.te->setAppPaused(false);
  // One cancel logs a single event that carries both counts. At 21.1 s the firings at 5 s and 21 s
  // are shown, and the repeat due at 37 s is pending.
  auto cancelled = f.events("cancelled");
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_EQ(cancelled[0].get("pending")->asNumber(), 1) << "the repeat still booked";
  EXPECT_EQ(cancelled[0].get("shown")->asNumber(), 2) << "and both that were shown";
  EXPECT_TRUE(f.n.pending().empty());
  // Runs to 61.1 s, past the repeats that would have been due at 37 s and 53 s.
  f.wait(40);
  EXPECT_EQ(f.events("fired").size(), 2u) << "nothing fires once the game is back";
}

TEST(MyNotificationScript, OutsideTestingModeHoursAreHoursAndTheRepeatIsADay) {
  Fixture f({{"Daily", "A new reward is ready", 24}}, false);
  f.te->setAppPaused(true);
  auto scheduled = f.events("scheduled");
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_DOUBLE_EQ(scheduled[0].get("delay")->asNumber(), 24 * 3600);
  EXPECT_DOUBLE_EQ(scheduled[0].get("repeat")->asNumber(), 24 * 3600);
  ASSERT_EQ(f.n.pending().size(), 1u);
  EXPECT_EQ(f.n.pending()[0].n.fireAtMs, f.nowMs + 86'400'000) << "10:00 the next day";

  // A machine asleep for three days fires once on waking, then keeps the 10:00 beat.
  f.nowMs += 3 * 86'400'000LL + 3'600'000;  // 11:00, three days on
  // The clock jumps 73 hours in one step, past the due times at 24, 48 and 72 hours, yet this one
  // frame may fire only once.
  f.te.frames(1);
  EXPECT_EQ(f.events("fired").size(), 1u);
  // Comparing remainders of a day checks the time of day without fixing the date. One hour before
  // now is 10:00, so both sides are 36,000,000 ms.
  EXPECT_EQ(f.n.pending()[0].n.fireAtMs % 86'400'000, (f.nowMs - 3'600'000) % 86'400'000);
}

TEST(MyNotificationScript, EachPauseSchedulesOneEntryAtRandomAndAnEmptyListNothing) {
  {
    // The inner block destroys this engine before the second fixture builds its own.
    Fixture f({}, true);
    f.te->setAppPaused(true);
    f.te->setAppPaused(false);
    EXPECT_TRUE(f.events("scheduled").empty());
    EXPECT_EQ(f.events("cancelled").size(), 1u) << "coming back still clears everything";
  }
  Fixture f({{"A", "a", 1}, {"B", "b", 2}, {"C", "c", 3}}, true);
  std::set<std::string> seen;
  // With even, independent draws, 40 rounds miss a given title with a chance of (2/3)^40, about
  // one in eleven million, so the check for all three titles below is dependable without a fixed
  // seed.
  for (int i = 0; i < 40; ++i) {
    f.te->setAppPaused(true);
    EXPECT_EQ(f.n.pending().size(), 1u) << "exactly one pending while the player is away";
    f.te->setAppPaused(false);
  }
  for (auto& e : f.events("scheduled")) seen.insert(e.get("title")->asString());
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));
}

TEST(Notifications, AnUnknownChannelIsRefusedWithALogLine) {
  testing::TestEngine te;
  auto& n = te->service<Notifications>();
  n.setBackend(NotificationBackend::recording());
  // No registerChannel call comes before this, so the channel is unknown; the returned 0 goes with
  // nothing being booked.
  EXPECT_EQ(n.schedule({"nope", "T", "x", n.now(), 0}), 0);
  EXPECT_TRUE(n.pending().empty());
  EXPECT_FALSE(te.logTexts("error").empty());
}

}  // namespace
}  // namespace sd
