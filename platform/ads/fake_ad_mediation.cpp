/*
 * Answers advert requests from in-memory state that a test sets up beforehand. A request bumps its
 * counter, emits its events-stream line and goes through record(), which lists it and calls the
 * test's hook. Two sets of placements decide whether a full-screen request counts as shown, and
 * the success and completed events are raised last, after their own entries are listed.
 */
#include "platform/ads/fake_ad_mediation.h"

#include "engine/registry.h"

namespace sd {

void FakeAdMediation::record(std::string entry) {
  requests.push_back(entry);
  // The entry is already in the list here, so the hook finds it as the last element.
  if (onRequest) onRequest(entry);
}

void FakeAdMediation::setInterstitialAvailable(int placement, bool available) {
  if (available)
    interstitials_.insert(placement);
  else
    interstitials_.erase(placement);
}

void FakeAdMediation::setRewardedAvailable(int placement, bool available) {
  if (available)
    rewarded_.insert(placement);
  else
    rewarded_.erase(placement);
}

void FakeAdMediation::succeedInitialization() {
  emitEvent("ad", {{"kind", "ready"}});
  record("ready");
  onInitializationSuccess.raise();
}

void FakeAdMediation::completeRewardedVideo() {
  emitRequest("rewarded_completed", lastRewardedPlacement_);
  record("rewarded_completed");
  onRewardedVideoCompleted.raise();
}

void FakeAdMediation::initialize(bool userConsent) {
  ++initializeCalls;
  lastConsent = userConsent;
  emitEvent("ad", {{"kind", "init"}, {"consent", userConsent}});
  record("init");
  // The success event then fires before initialize() returns, with "init" listed ahead of "ready".
  if (succeedOnInitialize) succeedInitialization();
}

void FakeAdMediation::showBanner(int placement, BannerView& view) {
  ++bannerRequests;
  if (view.id == 0) view.id = 1;
  bannerPlacement_ = placement;
  emitRequest("banner", placement, true);
  record("banner " + std::to_string(placement));
}

void FakeAdMediation::hideBanner(BannerView&) {
  ++hideBannerRequests;
  // The view is ignored: what counts is whether a banner placement is remembered. A second hide in
  // a row reports placement -1 and shown false.
  emitRequest("hide_banner", bannerPlacement_, bannerPlacement_ >= 0);
  bannerPlacement_ = -1;
  record("hide_banner");
}

bool FakeAdMediation::isInterstitialAvailable(int placement) {
  ++availabilityQueries;
  return interstitials_.count(placement) != 0;
}

void FakeAdMediation::showInterstitial(int placement) {
  ++interstitialRequests;
  // Looks in the set directly, so availabilityQueries counts just the callers' own questions.
  // Showing does not use the placement up.
  bool shown = interstitials_.count(placement) != 0;
  if (shown) ++interstitialsShown;
  emitRequest("interstitial", placement, shown);
  record("interstitial " + std::to_string(placement));
}

bool FakeAdMediation::isRewardedVideoAvailable(int placement) {
  ++availabilityQueries;
  return rewarded_.count(placement) != 0;
}

void FakeAdMediation::loadRewardedVideo(int placement) {
  ++rewardedLoads;
  emitRequest("rewarded_load", placement);
  record("rewarded_load " + std::to_string(placement));
}

void FakeAdMediation::showRewardedVideo(int placement) {
  ++rewardedRequests;
  bool shown = rewarded_.count(placement) != 0;
  if (shown) {
    ++rewardedShown;
    // Only a served video moves this: after 2 was shown and 5 refused, completion still reports 2.
    lastRewardedPlacement_ = placement;
  }
  emitRequest("rewarded", placement, shown);
  record("rewarded " + std::to_string(placement));
}

SD_COMPONENT(FakeAdMediation) {
  t.field("succeedOnInitialize", &FakeAdMediation::succeedOnInitialize);
  t.method("succeedInitialization", &FakeAdMediation::succeedInitialization);
  t.method("completeRewardedVideo", &FakeAdMediation::completeRewardedVideo);
}

}  // namespace sd
