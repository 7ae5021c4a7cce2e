// AdInitializer: the game's one front to the advertising mediation component.
//
// The first facade created keeps itself in `instance` and survives scene loads;
// a later copy (the scene that holds it loaded again) destroys itself at once.
// When the first facade starts it initialises the mediation component (no user
// consent) and, on the component's success event, first shows the banner for
// placement 0 in `bannerView`, then sets `isInit` and pre-loads a rewarded video
// for placement 0.
//
// Interstitials are shown only once the component is ready and has one for the
// placement; everything else is dropped silently. Rewarded videos are shown
// whenever the component reports one available. The mediation component is the
// live AdMediation::instance() (put a HouseAdMediation on the facade's object,
// or a FakeAdMediation in tests); with none, every request is skipped.
//
// Callers reach the facade through `instance` and skip the request when it is
// null (a scene started before the one holding the facade ever loaded).
//
// Rewarded videos follow the hand-shake of rewarded_video.h. A reward handler
// belongs to the component that subscribed it: if that component is destroyed
// (its scene left) before a video completes, the handler is dropped and never
// runs, so a late video cannot reach an object that no longer exists.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/instance.h"
#include "platform/ads/ad_mediation.h"
#include "game/play_state.h"

namespace sd {

class AdInitializer : public Component {
 public:
  // The live facade: set by the first facade created, null once it is gone.
  static constexpr Instance<AdInitializer, InstanceRule::FirstLive> instance{};
  // The mediation component reported success (once per run; never reset).
  static constexpr ServiceField<&PlayState::adsInitialised> isInit{};

  // The facade's banner view: the only one the game uses.
  BannerView bannerView;

  // Shows the banner for `placement` in `view`. Does not test isInit: its one
  // caller runs on the success event.
  void Showbanner(BannerView& view, int placement);
  // Hides the banner of bannerView, once initialised.
  void hideBanner();
  // Shows an interstitial when initialised and one is available for `placement`.
  void showInter(int placement);
  // Shows a rewarded video when one is available for `placement`.
  void showRewarded(int placement);
  // Sets isInit, then pre-loads a rewarded video for placement 0.
  void InitialisationSuccess();

  void onCreate() override;
  void onStart() override;

 private:
  void showBannerOnReady();
  static void keepScreenAwake();
};

}  // namespace sd
