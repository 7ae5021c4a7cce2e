/*
 * Draws the calendar from the state held by DailyRewards and pays out when a claim succeeds.
 * OnClaimClick calls ClaimPrize, which raises onClaimPrize; OnClaimPrize pays and opens the
 * notice, and UpdateUI redraws once ClaimPrize has returned. UpdateUI only copies availableReward
 * and lastReward, so CheckRewards must have run before it. The claimed day reaches doubleReward
 * through the store under progress::kDay.
 */
#include "game/frontend/daily_rewards_interface.h"

#include <string>

#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/ui/graphics.h"
#include "game/frontend/daily_rewards.h"
#include "game/frontend/main_menu_handler.h"
#include "game/frontend/menu_helpers.h"
#include "game/progress/progress.h"
#include "game/services/rewarded_video.h"
#include "platform/ads/ad_mediation.h"

namespace sd {

namespace {

constexpr Ticks kDay = Ticks(LocalDateTime::kTicksPerDay);
constexpr Ticks kHour = Ticks(60 * LocalDateTime::kTicksPerMinute);

// Days count from 1, so day 3 reads rewards[2]; a day outside the calendar is worth 0.
int coinsOf(const DailyRewards& d, int day) {
  return day >= 1 && day <= static_cast<int>(d.rewards.size()) ? d.rewards[day - 1] : 0;
}

// Pays nothing when there is no MainMenuHandler instance.
void payCoins(int coins) {
  if (MainMenuHandler* m = MainMenuHandler::instance.get()) m->RewardStars(coins);
}

}  // namespace

// --- a day entry -------------------------------------------------------------------

void DailyRewardUI::Refresh() {
  logInfo("refresh_");
  // Refresh only switches things on; the pulse is switched off in OnClaimPrize.
  if (isAvailable) menu::setAnimationEnabled(&gameObject(), true);
  if (isClaimed) menu::show(claimedSprit);
}

// --- the panel ---------------------------------------------------------------------

GameObject* DailyRewardsInterface::entry(int i) const {
  return menu::objectAt(dailyRewardEntries, i);
}

void DailyRewardsInterface::onStart() {
  DailyRewards* d = DailyRewards::instance();
  // Works out the claimable day before the first UpdateUI reads it.
  d->CheckRewards();
  d->onClaimPrize.add(this, &DailyRewardsInterface::OnClaimPrize);
  d->onPrizeAlreadyClaimed.add(this, &DailyRewardsInterface::OnPrizeAlreadyClaimed);
  UpdateUI();
}

void DailyRewardsInterface::onDestroy() {
  // live() and not instance(), which would create a new DailyRewards during teardown. The
  // bookkeeping outlives this panel, so the handlers have to be taken off its events.
  if (DailyRewards* d = DailyRewards::live()) {
    d->onClaimPrize.remove(this, &DailyRewardsInterface::OnClaimPrize);
    d->onPrizeAlreadyClaimed.remove(this, &DailyRewardsInterface::OnPrizeAlreadyClaimed);
  }
  // A video may still be pending from DoubleRewardOnClick when the panel goes away.
  if (AdMediation* ads = AdMediation::instance())
    ads->onRewardedVideoCompleted.remove(this, &DailyRewardsInterface::doubleReward);
}

// With lastReward 1 and availableReward 2, day 1 is marked claimed and day 2 is both claimable and
// highlighted. Once day 2 is claimed, availableReward is 0, the highlight moves to day 3 and the
// countdown replaces the button.
void DailyRewardsInterface::UpdateUI() {
  DailyRewards* d = DailyRewards::instance();
  bool claimable = false;
  for (int i = 0; i < static_cast<int>(d->rewards.size()); ++i) {
    GameObject* e = entry(i);
    DailyRewardUI* ui = e ? e->getComponent<DailyRewardUI>() : nullptr;
    // A day without an entry is skipped, and then cannot bring up the claim button either.
    if (!ui) continue;
    ui->day = i + 1;
    ui->reward = d->rewards[i];
    ui->isAvailable = ui->day == d->availableReward;
    ui->isClaimed = ui->day <= d->lastReward;
    if (ui->isAvailable) {
      invoke(&DailyRewardsInterface::showDailyRewardsPanel, kPanelReshowDelay);
      menu::show(dailyRewardsPanel);
      claimable = true;
    }
    logInfo("Last Reward: " + std::to_string(d->lastReward));
    // Index i stands for day i + 1. When the last day has been claimed, lastReward equals the
    // number of days and no entry matches.
    if (i == d->lastReward) {
      // The day after the last one claimed.
      menu::setAnimationEnabled(e, true);
      menu::setActive(e->child(2), true);
    }
    ui->Refresh();
  }
  menu::setActive(btnClaim, claimable);
  if (txtTimeDue) menu::setActive(&txtTimeDue->gameObject(), !claimable);
}

void DailyRewardsInterface::onFrame() {
  DailyRewards* d = DailyRewards::live();
  // Runs every frame, so it must not create the bookkeeping as instance() would.
  if (!d) return;
  // Time left until 24 hours after the last claim: claimed at 10:00 and now 11:00 gives 23 hours.
  // Zero or less means the wait is over.
  const Ticks remaining = (d->lastRewardTime - d->timer) + kDay;
  if (txtTimeDue && txtTimeDue->gameObject().activeInHierarchy()) {
    if (remaining.count() > 0) {
      txtTimeDue->setText("Return in " + formatHms(remaining) + " to claim your reward");
    } else {
      // At exactly 24 hours CheckRewards already counts one full day, so UpdateUI hides the
      // countdown and this branch does not repeat on the next frame. The return skips the second
      // countdown, as remaining was computed before the recheck.
      d->CheckRewards();
      UpdateUI();
      return;
    }
  }
  // At zero or below, this text keeps its last value.
  if (DailyRewardBtnText && DailyRewardBtnText->gameObject().activeInHierarchy() &&
      remaining.count() > 0)
    DailyRewardBtnText->setText(formatHms(remaining));
}

void DailyRewardsInterface::showDailyRewardsPanel() {
  menu::show(dailyRewardsPanel);
}

void DailyRewardsInterface::OnCloseRewardsClick() {
  menu::hide(panelReward);
}

void DailyRewardsInterface::OnClaimClick() {
  DailyRewards* d = DailyRewards::instance();
  // ClaimPrize ends with CheckRewards, so UpdateUI can follow directly.
  d->ClaimPrize(d->availableReward);
  UpdateUI();
}

// Runs inside ClaimPrize's store transaction, so what is written here is saved together with the
// claim. DailyRewards::lastReward still holds the earlier value at this point; use the day passed
// in.
void DailyRewardsInterface::OnClaimPrize(int day) {
  GameObject* e = entry(day - 1);
  const DailyRewardUI* ui = e ? e->getComponent<DailyRewardUI>() : nullptr;
  if (ui && ui->rewardVehicle >= 0) {
    store().setInt(progress::unlockPlayerKey(ui->rewardVehicle), 1);
    menu::setLabel(panelReward.get(), ui->rewardMessage);
    // Nothing to double on a vehicle day (the button may still show from a coin day).
    menu::hide(doubleRewardBtn);
  } else {
    const int coins = coinsOf(*DailyRewards::instance(), day);
    menu::setText(txtReward, std::to_string(coins) + " Coins Rewarded");
    menu::show(doubleRewardBtn);
    payCoins(coins);
  }
  menu::show(panelReward);
  // UpdateUI never switches the pulse or highlight off, so the claimed day has to lose them here,
  // before the redraw marks the next one.
  if (e) {
    menu::setAnimationEnabled(e, false);
    menu::setActive(e->child(2), false);
  }
  store().setInt(progress::kDay, day);
}

// Changes nothing on screen; ClaimPrize itself logs the refusal.
void DailyRewardsInterface::OnPrizeAlreadyClaimed(int) {}

void DailyRewardsInterface::DoubleRewardOnClick() {
  if (rewarded::available()) rewarded::show(this, &DailyRewardsInterface::doubleReward);
}

// Pays the day's full coins once more: 500 from the claim and 500 here make 1000. The closing
// done() ends the subscription, so a later video started elsewhere pays nothing here.
void DailyRewardsInterface::doubleReward() {
  const int day = store().getInt(progress::kDay, progress::kDayDefault);
  payCoins(coinsOf(*DailyRewards::instance(), day));
  rewarded::done(this, &DailyRewardsInterface::doubleReward);
}

void DailyRewardsInterface::recheck() {
  DailyRewards::instance()->CheckRewards();
  UpdateUI();
}

void DailyRewardsInterface::OnResetClick() {
  DailyRewards* d = DailyRewards::instance();
  d->Reset();
  // CheckRewards returns early when no claim time is stored and leaves lastRewardTime alone, so
  // the old value must be cleared by hand.
  d->lastRewardTime = LocalDateTime::minValue();
  recheck();
}

// Moves only the running timer, not the device clock; returning from the background sets it back
// to the device time.
void DailyRewardsInterface::OnAdvanceDayClick() {
  DailyRewards::instance()->timer += kDay;
  recheck();
}

void DailyRewardsInterface::OnAdvanceHourClick() {
  DailyRewards::instance()->timer += kHour;
  recheck();
}

// UpdateUI overwrites day, reward, isAvailable and isClaimed, so values a scene gives them do not
// last. rewardVehicle and rewardMessage are only read here.
SD_COMPONENT(DailyRewardUI) {
  t.field("claimedSprit", &DailyRewardUI::claimedSprit);
  t.field("day", &DailyRewardUI::day);
  t.field("reward", &DailyRewardUI::reward);
  t.field("isClaimed", &DailyRewardUI::isClaimed);
  t.field("isAvailable", &DailyRewardUI::isAvailable);
  t.field("isNextDay", &DailyRewardUI::isNextDay);
  t.field("rewardVehicle", &DailyRewardUI::rewardVehicle);
  t.field("rewardMessage", &DailyRewardUI::rewardMessage);
  t.method("Refresh", &DailyRewardUI::Refresh);
}

// The event handlers are not registered by name, since onStart connects them directly.
SD_COMPONENT(DailyRewardsInterface) {
  t.field("dailyRewardEntries", &DailyRewardsInterface::dailyRewardEntries);
  t.field("dailyRewardsPanel", &DailyRewardsInterface::dailyRewardsPanel);
  t.field("doubleRewardBtn", &DailyRewardsInterface::doubleRewardBtn);
  t.field("panelReward", &DailyRewardsInterface::panelReward);
  t.field("txtReward", &DailyRewardsInterface::txtReward);
  t.field("btnClaim", &DailyRewardsInterface::btnClaim);
  t.field("txtTimeDue", &DailyRewardsInterface::txtTimeDue);
  t.field("DailyRewardBtnText", &DailyRewardsInterface::DailyRewardBtnText);
  t.method("UpdateUI", &DailyRewardsInterface::UpdateUI);
  t.method("OnClaimClick", &DailyRewardsInterface::OnClaimClick);
  t.method("OnCloseRewardsClick", &DailyRewardsInterface::OnCloseRewardsClick);
  t.method("DoubleRewardOnClick", &DailyRewardsInterface::DoubleRewardOnClick);
  t.method("showDailyRewardsPanel", &DailyRewardsInterface::showDailyRewardsPanel);
  t.method("OnResetClick", &DailyRewardsInterface::OnResetClick);
  t.method("OnAdvanceDayClick", &DailyRewardsInterface::OnAdvanceDayClick);
  t.method("OnAdvanceHourClick", &DailyRewardsInterface::OnAdvanceHourClick);
}

}  // namespace sd
