// The advertising mediation component, as the game sees it: initialise, banner,
// interstitials and rewarded videos by placement, with availability queries, an
// initialisation-success event and a rewarded-video-completed event.
//
// There is a single live instance or none (`AdMediation::instance()`): it is a
// component on an object that survives scene loads. Events are raised on the
// main thread, from the engine's frame. Every request is mirrored to the events
// stream as {"type":"ad","kind":...,"placement":N,...}:
//   init                 consent                    initialize() was called
//   ready                -                          initialisation succeeded
//   banner               placement, shown           showBanner
//   hide_banner          placement, shown           hideBanner (placement of the banner
//                                                   in that view, -1 for none; shown:
//                                                   whether a banner was up)
//   interstitial         placement, shown           showInterstitial
//   rewarded             placement, shown           showRewardedVideo
//   rewarded_load        placement                  loadRewardedVideo
//   rewarded_completed   placement                  the completed event is raised
//   closed               placement, advert, completed
//                                                   a full-screen advert went away
//                                                   (advert: "interstitial" or
//                                                   "rewarded"; completed: watched
//                                                   to the end)
// "shown" is whether the request put something on screen; a request that
// cannot be served is dropped silently (shown false) and raises nothing.
//
// Implementations: HouseAdMediation (the desktop game: house adverts drawn
// with the engine's UI) and FakeAdMediation (tests: everything on demand).
#pragma once

#include <string_view>

#include "engine/engine.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/instance.h"

namespace sd {

// The view a banner is shown in (the desktop implementation draws a strip).
struct BannerView {
  int id = 0;
};

class AdMediation : public Component {
 public:
  // The live mediation component, or nullptr when none is in the running scenes.
  static AdMediation* instance() { return instance_.get(); }

  virtual void initialize(bool userConsent) = 0;
  virtual void showBanner(int placement, BannerView& view) = 0;
  virtual void hideBanner(BannerView& view) = 0;
  virtual bool isInterstitialAvailable(int placement) = 0;
  virtual void showInterstitial(int placement) = 0;
  virtual bool isRewardedVideoAvailable(int placement) = 0;
  virtual void loadRewardedVideo(int placement) = 0;
  virtual void showRewardedVideo(int placement) = 0;

  // Raised once the component is ready.
  Event<> onInitializationSuccess;
  // Raised when the player has watched a rewarded video to the end.
  Event<> onRewardedVideoCompleted;

 protected:
  // Implementations call these from onCreate / onDestroy. A second live
  // implementation does not replace the first.
  void claimInstance() { instance_.claim(this); }
  void releaseInstance() { instance_.release(this); }
  // True when this component is the live instance.
  bool isInstance() const { return instance_.get() == this; }

  // The events-stream lines of the table above.
  static void emitRequest(std::string_view kind, int placement, bool shown) {
    emitEvent("ad", {{"kind", kind}, {"placement", placement}, {"shown", shown}});
  }
  static void emitRequest(std::string_view kind, int placement) {
    emitEvent("ad", {{"kind", kind}, {"placement", placement}});
  }

 private:
  static constexpr Instance<AdMediation, InstanceRule::FirstLive> instance_{};
};

}  // namespace sd
