#include "game/frontend/daily_rewards.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

DailyRewards::DailyRewards(const DailyRewards& o) : Component(o), rewards(o.rewards) {}

DailyRewards* DailyRewards::live() {
  DailyRewards* d = _instance.get();
  return d && !d->destroyed() ? d : nullptr;
}

DailyRewards* DailyRewards::instance() {
  if (DailyRewards* d = live()) return d;
  for (DailyRewards* d : engine().world().findAll<DailyRewards>())
    if (!d->destroyed()) {
      _instance.adopt(d);
      return d;
    }
  GameObject& o = engine().world().create("DailyRewards");
  o.setSurvivesLoad(true);
  return &o.addComponent<DailyRewards>();
}

void DailyRewards::onCreate() {
  gameObject().setSurvivesLoad(true);
  if (DailyRewards* d = live(); d && d != this) {
    world().destroy(gameObject());
    return;
  }
  _instance.adopt(this);
}

void DailyRewards::onDestroy() {
  _instance.release(this);
}

void DailyRewards::onFrame() {
  // Real time: the calendar keeps going while the game is paused or slowed.
  t += engine().clock().unscaledDeltaTime();
  if (t + 1e-6 >= 1.0) {
    // Whole seconds only; the rest carries over so the clock does not fall behind.
    const double whole = std::floor(t + 1e-6);
    timer += Ticks(static_cast<int64_t>(whole) * LocalDateTime::kTicksPerSecond);
    t = std::max(0.0, t - whole);
  }
}

void DailyRewards::onAppPause(bool paused) {
  // No frames run while the game is in the background.
  if (!paused && isInitialized) {
    timer = DeviceClock::now();
    t = 0;
  }
}

void DailyRewards::Initialize() {
  timer = DeviceClock::now();
  t = 0;
  isInitialized = true;
}

int DailyRewards::rewardOf(int day) const {
  return day >= 1 && day <= static_cast<int>(rewards.size()) ? rewards[day - 1] : 0;
}

void DailyRewards::CheckRewards() {
  if (!isInitialized) Initialize();
  const std::string text = store().getString(LAST_REWARD_TIME, "");
  lastReward = store().getInt(LAST_REWARD, 0);
  if (text.empty()) {
    availableReward = 1;
    return;
  }
  auto parsed = LocalDateTime::parseRoundTrip(text, timer.offsetMinutes);
  if (!parsed) {
    // A damaged claim time must not lock the calendar: start the streak again.
    logError("Daily rewards: unreadable \"" + std::string(LAST_REWARD_TIME) + "\": " + text);
    availableReward = 1;
    lastReward = 0;
    return;
  }
  lastRewardTime = *parsed;
  const int64_t elapsed = (timer - lastRewardTime).count();
  constexpr int64_t kHour = 60 * LocalDateTime::kTicksPerMinute;
  logInfo("Last claim was " + std::to_string(elapsed / kHour) + " hours ago.");
  const int64_t days = std::llabs(elapsed) / (24 * kHour);
  if (days == 1) {
    // Past the last day (or a calendar made shorter since) the calendar starts again.
    if (lastReward >= static_cast<int>(rewards.size())) {
      availableReward = 1;
      lastReward = 0;
    } else {
      availableReward = lastReward + 1;
      logInfo("Player can claim prize " + std::to_string(availableReward));
    }
  } else if (days == 0) {
    availableReward = 0;
  } else {
    availableReward = 1;
    lastReward = 0;
    logInfo("Prize reset ");
  }
}

void DailyRewards::ClaimPrize(int day) {
  // Day 0 means "nothing to claim"; asking for it claims nothing.
  if (day == availableReward && availableReward > 0) {
    // The listeners' payment and the claim are saved as one: after a kill either
    // the day is claimed and paid, or neither.
    Store::Transaction claim(store());
    onClaimPrize.raise(day);
    logInfo("Reward [" + std::to_string(rewardOf(day)) + "] Claimed!");
    store().setInt(LAST_REWARD, availableReward);
    store().setString(LAST_REWARD_TIME, timer.toRoundTrip());
  } else if (lastReward >= day) {
    onPrizeAlreadyClaimed.raise(day);
    logInfo("Reward already claimed. Try again tomorrow");
  } else {
    logInfo("Cannot Claim this reward! Can only claim reward #" + std::to_string(availableReward));
  }
  CheckRewards();
}

void DailyRewards::Reset() {
  store().remove(LAST_REWARD);
  store().remove(LAST_REWARD_TIME);
}

SD_COMPONENT(DailyRewards) {
  t.field("rewards", &DailyRewards::rewards);
  t.method("Initialize", &DailyRewards::Initialize);
  t.method("CheckRewards", &DailyRewards::CheckRewards);
  t.method("ClaimPrize", &DailyRewards::ClaimPrize);
  t.method("Reset", &DailyRewards::Reset);
}

}  // namespace sd
