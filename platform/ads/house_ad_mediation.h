// HouseAdMediation: the advertising mediation component of the desktop game.
// There is no ad network: the "adverts" are the game's own house promotions,
// drawn with the engine's UI on a canvas above everything else.
//
//   banner        a strip along the bottom of the screen
//   interstitial  a full-screen poster (a stunt car and a driving tip) with a
//                 close button that becomes usable `interstitialCloseDelay`
//                 seconds (real time) after it appears
//   rewarded      a full-screen "video" of `rewardedLength` seconds: a poster
//                 with a countdown and a progress bar; watched to the end it
//                 closes itself and raises onRewardedVideoCompleted (exactly
//                 once); its skip button closes it at any time and forfeits the
//                 reward (nothing is raised)
//
// Everything runs on real time (adverts take the player's time, not the
// game's). Initialisation succeeds `initDelay` seconds after initialize().
// Nothing is available before that, nor while a full-screen advert is up; a
// request that cannot be served is dropped (and logged to the events stream
// with shown false). Per-placement availability and the delay come from ads.json
// in the player's data folder (see house_ad_config.h); a bad file is reported
// on the error log and the defaults apply.
//
// While a full-screen advert shows, game time stands still: the time scale is
// held at 0 and afterwards set back to what it was. A time scale set by game
// code meanwhile (a scene that loaded under the advert sets 1 at its start)
// becomes the value restored at the end, and is held at 0 until then (checked
// every frame, so at most the frame of the change runs at the new scale).
//
// In headless runs (bots, scripted runs) adverts close by themselves, unless
// `headlessAutoClose` is false or ads.json says otherwise: an interstitial as
// soon as its close button is usable, a rewarded video when it has played.
//
// The component builds its UI as children of its own object when it becomes
// the live AdMediation instance (put it on the object that survives scene
// loads, with the advert facade). A second one does nothing at all.
// The objects, for scripts and tests (under this component's object):
//   AdCanvas/Banner, AdCanvas/Interstitial (…/Close), AdCanvas/Rewarded (…/Close)
#pragma once

#include <string>

#include "engine/object.h"
#include "engine/ui/pointer.h"
#include "platform/ads/ad_mediation.h"
#include "platform/ads/house_ad_config.h"

namespace sd {

class Button;
class Image;
class Text;

class HouseAdMediation : public AdMediation {
 public:
  enum class Showing { None, Interstitial, Rewarded };

  // Defaults that ads.json may override.
  float initDelay = 1.0f;
  // Fixed behaviour of the house formats (scene data for demos and tests).
  float interstitialCloseDelay = 3.0f;
  float rewardedLength = 10.0f;
  bool headlessAutoClose = true;
  // The settings file: a name in the player's data folder, or an absolute path.
  std::string configFile = "ads.json";
  // Sort order of the advert canvas (above every game canvas).
  int canvasOrder = 1000;

  void initialize(bool userConsent) override;
  void showBanner(int placement, BannerView& view) override;
  void hideBanner(BannerView& view) override;
  bool isInterstitialAvailable(int placement) override;
  void showInterstitial(int placement) override;
  bool isRewardedVideoAvailable(int placement) override;
  void loadRewardedVideo(int placement) override;
  void showRewardedVideo(int placement) override;

  // The close button of the advert on screen (the skip button of a rewarded
  // video). Ignored while the interstitial's close button is not yet usable.
  void closeAdvert();

  // What is on screen, for the renderer's tests, bots and tests.
  bool initialized() const { return state_->initialized; }
  bool bannerVisible() const { return state_->bannerVisible; }
  Showing showing() const { return state_->showing; }
  int showingPlacement() const { return state_->placement; }
  // Real seconds the current full-screen advert has been up (0 when none).
  double shownFor() const;
  bool closeEnabled() const;
  // Whole seconds left: of the interstitial's close delay, or of the video.
  int secondsLeft() const;
  // The settings in force (after ads.json).
  const HouseAdConfig& config() const { return state_->config; }
  bool autoClosing() const;

  void onCreate() override;
  void onDisable() override;
  void onDestroy() override;
  void onFrame() override;
  void onLateFrame() override;

 private:
  struct State {
    bool live = false;  // holds the instance and owns the UI
    HouseAdConfig config;
    bool initializing = false;
    bool initialized = false;
    bool bannerVisible = false;
    int bannerPlacement = -1;
    int bannerViewId = 0;
    Showing showing = Showing::None;
    int placement = 0;
    double shownAt = 0;
    float savedTimeScale = 1;
    int tipIndex = 0;
    int nextViewId = 1;
    Ref<GameObject> banner, interstitial, rewarded;
    Ref<Button> interClose;
    Ref<Text> interCloseLabel, interTip, rewardCountdown;
    Ref<Image> rewardProgress;
    Ref<GameObject> rewardCar;
  };

  void loadConfig();
  void finishInitialization();
  void buildUi();
  bool fullScreenFree() const { return state_->showing == Showing::None; }
  void open(Showing kind, int placement);
  void close(bool completed);
  void refreshUi();
  double now() const;

  Fresh<State> state_;
};

}  // namespace sd
