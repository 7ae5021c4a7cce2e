// DailyRewards: the bookkeeping of the daily reward calendar, one live object for
// the whole run of the game (it survives scene loads; a copy that a later load of
// the menu scene brings along removes itself).
//
// The streak lives in the store: "LastReward" (the day number claimed last) and
// "LastRewardTime" (when, in the round-trip text of device_clock.h). From them and
// its own clock `timer` it works out which day may be claimed now:
//   no claim yet                       -> day 1
//   less than 24 h since the last claim -> nothing (availableReward 0)
//   24 h to under 48 h                 -> the next day, or day 1 after the last day
//   48 h or more                       -> the streak is lost: day 1 again
// `timer` is set from the DeviceClock when first needed and then counts whole
// seconds of real frame time (a paused game does not stop the calendar); when the
// application comes back from the background it is set from the device clock
// again, since frames do not run while it is away.
//
// The panel (DailyRewardsInterface) listens to onClaimPrize to pay the rewards.
#pragma once

#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "game/frontend/device_clock.h"

namespace sd {

class DailyRewards : public Component {
 public:
  static constexpr std::string_view LAST_REWARD_TIME = "LastRewardTime";
  static constexpr std::string_view LAST_REWARD = "LastReward";
  // The standard round-trip format the claim time is written in.
  static constexpr std::string_view FMT = "O";

  // Coins of each day, index 0 = day 1; its length is the number of days.
  std::vector<int> rewards;

  // Now, as this component counts it.
  LocalDateTime timer;
  // Time of the last claim (from the store).
  LocalDateTime lastRewardTime;
  // The day number that may be claimed now; 0 = nothing to claim.
  int availableReward = 0;
  // The day number claimed last; 0 = none.
  int lastReward = 0;
  // Raised with the day when a claim succeeds, before the claim is stored.
  Event<int> onClaimPrize;
  // Raised with the day when a day already claimed is requested.
  Event<int> onPrizeAlreadyClaimed;
  // Seconds of frame time not yet counted into `timer`.
  double t = 0;
  bool isInitialized = false;

  DailyRewards() = default;
  // Copies carry the calendar, not the listeners or the running state.
  DailyRewards(const DailyRewards& o);

  // The live object; without one, an existing DailyRewards in the world, or a new
  // one on an object of its own.
  static DailyRewards* instance();
  // The live object, or nullptr; never makes one.
  static DailyRewards* live();

  void Initialize();
  void CheckRewards();
  void ClaimPrize(int day);
  // Forgets the streak (deletes "LastReward" and "LastRewardTime").
  void Reset();

  void onCreate() override;
  void onFrame() override;
  void onDestroy() override;
  void onAppPause(bool paused) override;

 private:
  static constexpr Instance<DailyRewards, InstanceRule::FirstLive> _instance{};
  int rewardOf(int day) const;
};

}  // namespace sd
