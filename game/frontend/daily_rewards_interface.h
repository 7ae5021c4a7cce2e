// The daily reward calendar panel of the menu (DailyRewardsInterface) and its day
// entries (DailyRewardUI). The bookkeeping is DailyRewards (daily_rewards.h).
//
// At start it asks the bookkeeping which day may be claimed, listens to its claim
// events and draws the calendar: claimed days carry their claimed mark, the entry
// after the last claimed day carries the "next day" highlight (its child 2) and
// pulses, the claimable day pulses, and either the claim button (something to
// claim; the calendar panel shows at once and again 4 s later) or the countdown
// "Return in HH:MM:SS to claim your reward" is shown. When the countdown runs out
// the calendar is worked out again.
//
// Rewards paid on a claim: a day whose entry names a vehicle (the menu scene gives
// vehicles 11, 1 and 6 on days 2, 4 and 6) makes it owned (its ownership key,
// shared with vehicle buying) and shows the entry's message; every other day pays
// its coins from the calendar through MainMenuHandler.RewardStars and offers to
// double them for a rewarded video. "Day" keeps the day claimed last, which the
// double reward pays.
//
// The component must sit on an object that stays active (it runs the countdown);
// the entries are addressed by the index of DailyRewards.rewards.
#pragma once

#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace sd {

class Button;
class DailyRewards;
class Text;

// One day of the calendar.
class DailyRewardUI : public Component {
 public:
  Ref<GameObject> claimedSprit;  // shown once the day has been claimed
  int day = 0;                   // 1-based
  int reward = 0;
  bool isClaimed = false;
  bool isAvailable = false;
  bool isNextDay = false;  // kept for the scenes; the calendar does not use it
  // A vehicle day: the vehicle index given instead of coins (-1: a coin day) and
  // the message the reward notice shows for it.
  int rewardVehicle = -1;
  std::string rewardMessage;

  // Pulses a claimable day and shows the claimed mark of a claimed one.
  void Refresh();
};

class DailyRewardsInterface : public Component {
 public:
  std::vector<Ref<GameObject>> dailyRewardEntries;  // day entries (DailyRewardUI), day order
  Ref<GameObject> dailyRewardsPanel;                // the calendar
  Ref<GameObject> doubleRewardBtn;                  // "double your reward" on the notice
  Ref<GameObject> panelReward;                      // the reward notice
  Ref<Text> txtReward;                              // coin reward text on the notice
  Ref<GameObject> btnClaim;                         // the claim button
  Ref<Text> txtTimeDue;                             // countdown while nothing can be claimed
  Ref<Text> DailyRewardBtnText;                     // a second countdown (bare HH:MM:SS)

  // Delay of the second showing of the calendar when a day is claimable.
  static constexpr double kPanelReshowDelay = 4.0;

  void onStart() override;
  void onFrame() override;
  void onDestroy() override;

  void UpdateUI();
  void OnClaimClick();
  void OnCloseRewardsClick();
  void DoubleRewardOnClick();
  void showDailyRewardsPanel();
  // Test controls.
  void OnResetClick();
  void OnAdvanceDayClick();
  void OnAdvanceHourClick();

  // Handlers of the bookkeeping's events.
  void OnClaimPrize(int day);
  void OnPrizeAlreadyClaimed(int day);

 private:
  void doubleReward();
  void recheck();
  GameObject* entry(int i) const;
};

}  // namespace sd
