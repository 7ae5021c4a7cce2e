#include "game/services/ad_initializer.h"

#include "engine/engine.h"
#include "engine/registry.h"

namespace sd {

void AdInitializer::onCreate() {
  if (instance.claim(this)) {
    gameObject().setSurvivesLoad(true);
  } else {
    // The scene holding the facade was loaded again: the first one stays.
    world().destroy(gameObject());
  }
}

void AdInitializer::onStart() {
  AdMediation* ads = AdMediation::instance();
  if (ads) {
    // Subscribed before initialising, so a component that reports success from
    // inside initialize() is heard too. The banner handler comes first: on
    // success the banner is requested before isInit is set.
    ads->onInitializationSuccess.add(this, &AdInitializer::showBannerOnReady);
    ads->onInitializationSuccess.add(this, &AdInitializer::InitialisationSuccess);
    ads->initialize(false);
  }
  keepScreenAwake();
}

void AdInitializer::keepScreenAwake() {
  // The desktop window already keeps the display awake (SDL turns the screen
  // saver off while a window is open); a phone port sets its sleep timeout to
  // "never" here.
}

void AdInitializer::showBannerOnReady() { Showbanner(bannerView, 0); }

void AdInitializer::Showbanner(BannerView& view, int placement) {
  if (AdMediation* ads = AdMediation::instance()) ads->showBanner(placement, view);
}

void AdInitializer::hideBanner() {
  if (!isInit) return;
  if (AdMediation* ads = AdMediation::instance()) ads->hideBanner(bannerView);
}

void AdInitializer::showInter(int placement) {
  if (!isInit) return;
  AdMediation* ads = AdMediation::instance();
  if (ads && ads->isInterstitialAvailable(placement)) ads->showInterstitial(placement);
}

void AdInitializer::showRewarded(int placement) {
  AdMediation* ads = AdMediation::instance();
  if (ads && ads->isRewardedVideoAvailable(placement)) ads->showRewardedVideo(placement);
}

void AdInitializer::InitialisationSuccess() {
  isInit = true;
  if (AdMediation* ads = AdMediation::instance()) ads->loadRewardedVideo(0);
}

SD_COMPONENT(AdInitializer) {
  t.method("hideBanner", &AdInitializer::hideBanner);
  t.method("showInter", &AdInitializer::showInter);
  t.method("showRewarded", &AdInitializer::showRewarded);
  t.method("InitialisationSuccess", &AdInitializer::InitialisationSuccess);
}

}  // namespace sd
