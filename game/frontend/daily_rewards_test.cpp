// The daily reward calendar: which day may be claimed after how long, what a
// claim pays and saves, the countdown, the double reward, and the bookkeeping
// object that outlives the menu scene.
#include <gtest/gtest.h>

#include "engine/ui/graphics.h"
#include "game/frontend/daily_rewards.h"
#include "game/frontend/daily_rewards_interface.h"
#include "game/frontend/menu_test_support.h"
#include "platform/uianim/ui_animation.h"

namespace sd {
namespace {

constexpr int64_t kSecond = LocalDateTime::kTicksPerSecond;
constexpr int64_t kHourTicks = 3600 * kSecond;

// 10:00 local time at UTC+01:00.
LocalDateTime base() {
  return *LocalDateTime::fromParts(2026, 12, 22, 10, 0, 0, 60);
}
Ticks hours(double h) {
  return Ticks(static_cast<int64_t>(h * kHourTicks));
}

struct Calendar : testing::MenuHarness {
  // Opens the menu with the device clock at `now`; a saved streak is set first.
  explicit Calendar(LocalDateTime now = base()) : now_(now) {}
  void open() {
    testing::loadMenuScene(*eng);
    DeviceClock::startAt(now_);
    DailyRewards::instance()->Initialize();  // the calendar's clock reads exactly `now`
    eng.frames(1);
  }
  void saveStreak(int lastReward, double hoursAgo) {
    store().setInt("LastReward", lastReward);
    store().setString("LastRewardTime", (now_ - hours(hoursAgo)).toRoundTrip());
  }
  DailyRewards& book() { return *DailyRewards::instance(); }
  DailyRewardsInterface& ui() { return get<DailyRewardsInterface>("Canvas/Daily"); }
  // Paths of the calendar's parts, from the panel's own references.
  std::string calendar() { return ui().dailyRewardsPanel->path(); }
  std::string claim() { return ui().btnClaim->path(); }
  std::string timeDue() { return ui().txtTimeDue->gameObject().path(); }
  std::string buttonCountdown() { return ui().DailyRewardBtnText->gameObject().path(); }
  std::string reward() { return ui().panelReward->path(); }
  std::string rewardCoins() { return ui().txtReward->gameObject().path(); }
  std::string doubleButton() { return ui().doubleRewardBtn->path(); }
  std::string rewardMessage() { return reward() + "/Card/Message"; }  // the first label
  std::string day(int d) { return ui().dailyRewardEntries.at(d - 1)->path(); }
  std::string nextMark(int d) { return day(d) + "/" + find(day(d))->child(2)->name(); }
  std::string claimedMark(int d) { return get<DailyRewardUI>(day(d)).claimedSprit->path(); }
  bool pulsing(int d) { return get<UiAnimation>(day(d)).enabled(); }

  LocalDateTime now_;
};

struct DailyRewardsTest : ::testing::Test, Calendar {};

TEST_F(DailyRewardsTest, FirstLaunchOffersDayOneAndShowsTheCalendar) {
  open();
  EXPECT_EQ(book().availableReward, 1);
  EXPECT_EQ(book().lastReward, 0);
  EXPECT_TRUE(active(calendar()));
  EXPECT_TRUE(active(claim()));
  EXPECT_FALSE(active(timeDue()));
  EXPECT_TRUE(pulsing(1));
  EXPECT_TRUE(find(nextMark(1))->activeSelf());
  EXPECT_FALSE(pulsing(2));
  auto& first = get<DailyRewardUI>(day(1));
  EXPECT_TRUE(first.isAvailable);
  EXPECT_FALSE(first.isClaimed);
  EXPECT_EQ(get<DailyRewardUI>(day(7)).day, 7);

  // It shows itself again 4 s later.
  find(calendar())->setActive(false);
  eng.run(3.9);
  EXPECT_FALSE(active(calendar()));
  eng.run(0.2);
  EXPECT_TRUE(active(calendar()));
}

TEST_F(DailyRewardsTest, ClaimSavesTheStreakPaysAndCountsDownTheNextDay) {
  open();
  ui().OnClaimClick();
  EXPECT_EQ(store().getInt("LastReward"), 1);
  EXPECT_EQ(store().getString("LastRewardTime"), "2026-12-22T10:00:00.0000000+01:00");
  EXPECT_EQ(store().getInt("Day"), 1);
  EXPECT_EQ(store().getInt("TotalCoins"), 500);
  EXPECT_EQ(coins(), "500");
  EXPECT_TRUE(active(reward()));
  EXPECT_EQ(text(rewardCoins()), "500 Coins Rewarded");
  EXPECT_TRUE(active(doubleButton()));
  EXPECT_TRUE(eng.logged("Reward [500] Claimed!"));

  // Nothing more today; the day after carries the highlight.
  EXPECT_EQ(book().availableReward, 0);
  EXPECT_FALSE(active(claim()));
  EXPECT_TRUE(active(timeDue()));
  EXPECT_TRUE(find(claimedMark(1))->activeSelf());
  EXPECT_FALSE(find(nextMark(1))->activeSelf());
  EXPECT_FALSE(pulsing(1));
  EXPECT_TRUE(find(nextMark(2))->activeSelf());
  EXPECT_TRUE(pulsing(2));

  eng.run(1.0);
  EXPECT_EQ(text(timeDue()), "Return in 23:59:59 to claim your reward");
  EXPECT_EQ(text(buttonCountdown()), "23:59:59");

  // Asking again, or for another day, claims nothing.
  book().ClaimPrize(1);
  EXPECT_TRUE(eng.logged("Reward already claimed. Try again tomorrow"));
  book().ClaimPrize(3);
  EXPECT_TRUE(eng.logged("Cannot Claim this reward! Can only claim reward #0"));
  book().ClaimPrize(0);
  EXPECT_EQ(store().getInt("LastReward"), 1);
  EXPECT_EQ(store().getString("LastRewardTime"), "2026-12-22T10:00:00.0000000+01:00");
  EXPECT_EQ(store().getInt("TotalCoins"), 500);

  // When the countdown runs out the next day becomes claimable by itself.
  book().timer += hours(24) - Ticks(2 * kSecond);
  eng.run(1.0);
  EXPECT_EQ(text(timeDue()), "Return in 00:00:01 to claim your reward");
  eng.run(1.1);
  EXPECT_EQ(book().availableReward, 2);
  EXPECT_TRUE(active(claim()));
  EXPECT_FALSE(active(timeDue()));
}

TEST(DailyStreak, TheTimeSinceTheLastClaimDecidesTheDay) {
  struct Case {
    int lastReward;
    double hoursAgo;
    int available;
    const char* log;  // a line expected in the debug log, or nullptr
  } cases[] = {
      {1, 23.99, 0, nullptr},
      {1, 24, 2, "Player can claim prize 2"},
      {1, 30, 2, "Last claim was 30 hours ago."},
      {3, 47.99, 4, "Player can claim prize 4"},
      {1, 48, 1, "Prize reset "},
      {3, 50, 1, "Prize reset "},
      {7, 30, 1, nullptr},   // after the last day: day 1 again
      {9, 30, 1, nullptr},   // a streak past a calendar made shorter since
      {2, -30, 3, nullptr},  // the clock was put back a day: counted like a day ahead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lastReward << " claimed " << c.hoursAgo << " h ago");
    Calendar cal;
    cal.saveStreak(c.lastReward, c.hoursAgo);
    cal.open();
    EXPECT_EQ(cal.book().availableReward, c.available);
    EXPECT_EQ(cal.active(cal.claim()), c.available > 0);
    if (c.log) {
      EXPECT_TRUE(cal.eng.logged(c.log));
    }
  }
}

TEST(DailyStreak, AnUnreadableClaimTimeStartsTheStreakAgain) {
  Calendar cal;
  cal.store().setInt("LastReward", 4);
  cal.store().setString("LastRewardTime", "22/12/2026 10:00");
  cal.open();
  EXPECT_EQ(cal.book().availableReward, 1);
  EXPECT_EQ(cal.book().lastReward, 0);
  EXPECT_FALSE(cal.eng.logTexts("error").empty());
  cal.ui().OnClaimClick();
  EXPECT_EQ(cal.store().getInt("LastReward"), 1);
}

TEST(DailyStreak, VehicleDaysGiveTheVehicleAndNoCoins) {
  struct Case {
    int day;
    const char* key;
    const char* message;
    int coins;
  } cases[] = {
      {2, "UnlockPlayer11", "You are Rewarded by Firebrand", 0},
      {4, "UnlockPlayer1", "You are Rewarded by Dam Hoover", 0},
      {6, "UnlockPlayer6", "You are Rewarded by  Hannibal", 0},
      {3, nullptr, nullptr, 1000},
      {7, nullptr, nullptr, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    Calendar cal;
    cal.saveStreak(c.day - 1, 30);
    cal.open();
    ASSERT_EQ(cal.book().availableReward, c.day);
    cal.find(cal.doubleButton())->setActive(true);  // left over from a coin day
    cal.ui().OnClaimClick();
    EXPECT_EQ(cal.store().getInt("TotalCoins"), c.coins);
    EXPECT_EQ(cal.store().getInt("Day"), c.day);
    EXPECT_EQ(cal.store().getInt("LastReward"), c.day);
    EXPECT_TRUE(cal.active(cal.reward()));
    if (c.key) {
      EXPECT_EQ(cal.store().getInt(c.key), 1);
      EXPECT_EQ(cal.text(cal.rewardMessage()), c.message);
      EXPECT_FALSE(cal.active(cal.doubleButton()));
    } else {
      EXPECT_EQ(cal.text(cal.rewardCoins()), std::to_string(c.coins) + " Coins Rewarded");
      EXPECT_TRUE(cal.active(cal.doubleButton()));
    }
  }
}

TEST_F(DailyRewardsTest, EachVideoFromTheDoubleButtonPaysTheDayAgain) {
  open();
  ui().OnClaimClick();
  ASSERT_EQ(store().getInt("TotalCoins"), 500);

  ui().DoubleRewardOnClick();  // no video available: nothing happens
  ads().completeRewardedVideo();
  EXPECT_EQ(store().getInt("TotalCoins"), 500);

  ads().setRewardedAvailable(0, true);
  ui().DoubleRewardOnClick();
  ui().DoubleRewardOnClick();  // pressed twice before the video ends: still one payment
  ads().completeRewardedVideo();
  EXPECT_EQ(store().getInt("TotalCoins"), 1000);
  ads().completeRewardedVideo();  // a video not started from here
  EXPECT_EQ(store().getInt("TotalCoins"), 1000);
  ui().DoubleRewardOnClick();
  ads().completeRewardedVideo();
  EXPECT_EQ(store().getInt("TotalCoins"), 1500);
  EXPECT_EQ(coins(), "1500");

  ui().OnCloseRewardsClick();
  EXPECT_FALSE(active(reward()));
}

TEST_F(DailyRewardsTest, TestControlsMoveTheClockAndForgetTheStreak) {
  open();
  ui().OnClaimClick();
  ui().OnAdvanceHourClick();
  EXPECT_EQ(book().availableReward, 0);
  ui().OnAdvanceDayClick();  // 25 h after the claim
  EXPECT_EQ(book().availableReward, 2);
  EXPECT_TRUE(active(claim()));

  ui().OnResetClick();
  EXPECT_FALSE(store().has("LastReward"));
  EXPECT_FALSE(store().has("LastRewardTime"));
  EXPECT_EQ(book().availableReward, 1);
  EXPECT_EQ(book().lastRewardTime, LocalDateTime::minValue());
}

TEST_F(DailyRewardsTest, TheBookkeepingOutlivesTheMenuAndKeepsRealTime) {
  open();
  DailyRewards* first = &book();
  EXPECT_TRUE(first->gameObject().survivesLoad());
  eng->setTimeScale(0);  // a paused game does not stop the calendar
  eng.run(3.0);
  EXPECT_EQ((first->timer - base()).count() / kSecond, 3);

  // The menu loads again: its own copy of the bookkeeping removes itself.
  testing::loadMenuScene(*eng);
  eng.frames(1);
  EXPECT_EQ(&book(), first);
  EXPECT_EQ(eng->world().findAll<DailyRewards>().size(), 1u);
  EXPECT_EQ((first->timer - base()).count() / kSecond, 3);

  // Back from the background, the calendar reads the device clock again.
  first->timer += hours(5);
  eng->setAppPaused(true);
  eng->setAppPaused(false);
  EXPECT_EQ(first->timer, DeviceClock::now());
}

TEST(DailyBookkeeping, MakesItselfWhenNoSceneHasOne) {
  testing::TestEngine eng;
  DailyRewards* d = DailyRewards::instance();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(DailyRewards::instance(), d);
  EXPECT_TRUE(d->gameObject().survivesLoad());
  d->CheckRewards();  // an empty calendar: day 1, never out of range
  EXPECT_EQ(d->availableReward, 1);
  d->ClaimPrize(1);
  EXPECT_EQ(eng->store().getInt("LastReward"), 1);
}

}  // namespace
}  // namespace sd
