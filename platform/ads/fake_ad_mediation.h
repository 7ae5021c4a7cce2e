// FakeAdMediation: the advertising mediation component for tests. Nothing is
// shown; availability is set per placement, initialisation succeeds and a
// rewarded video completes only when the test says so, and every request is
// counted and listed in order.
//
// Like the real components it claims AdMediation::instance() at creation (if
// no other live one holds it), gives it up when destroyed, and mirrors every
// request to the events stream.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ads/ad_mediation.h"

namespace sd {

class FakeAdMediation : public AdMediation {
 public:
  // Raise the initialisation-success event from inside initialize() itself.
  bool succeedOnInitialize = false;

  // Availability per placement (nothing is available until set).
  void setInterstitialAvailable(int placement, bool available);
  void setRewardedAvailable(int placement, bool available);

  // Raises the initialisation-success event.
  void succeedInitialization();
  // The player watched the rewarded video to the end: raises the completed
  // event (for the placement of the last shown video, 0 if none).
  void completeRewardedVideo();

  // Counters of requests (a request counts whether or not it was served).
  int initializeCalls = 0;
  int bannerRequests = 0;
  int hideBannerRequests = 0;
  int interstitialRequests = 0;
  int interstitialsShown = 0;
  int rewardedRequests = 0;
  int rewardedShown = 0;
  int rewardedLoads = 0;
  int availabilityQueries = 0;
  bool lastConsent = true;
  // Every request in order: "init", "banner 0", "hide_banner", "interstitial 2",
  // "rewarded 0", "rewarded_load 0", "ready", "rewarded_completed".
  std::vector<std::string> requests;
  // Called with each entry of `requests` as it is made (to check what else
  // holds at that moment).
  std::function<void(const std::string&)> onRequest;

  void initialize(bool userConsent) override;
  void showBanner(int placement, BannerView& view) override;
  void hideBanner(BannerView& view) override;
  bool isInterstitialAvailable(int placement) override;
  void showInterstitial(int placement) override;
  bool isRewardedVideoAvailable(int placement) override;
  void loadRewardedVideo(int placement) override;
  void showRewardedVideo(int placement) override;

  void onCreate() override { claimInstance(); }
  void onDestroy() override { releaseInstance(); }

 private:
  void record(std::string entry);
  std::set<int> interstitials_, rewarded_;
  int lastRewardedPlacement_ = 0;
  int bannerPlacement_ = -1;
};

}  // namespace sd
