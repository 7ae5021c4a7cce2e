/*
 * Drives the advert component through a test engine, stepping its clock by set amounts and
 * checking state, callbacks, the game's time scale and the "ad" lines of the events stream. Most
 * tests get a component that has finished its start-up delay from ready(); those about start-up
 * itself call make() and initialize() on their own. Checks sit just before and just after a time
 * limit, so the order and length of the te.run() calls matter. The table test at the end of the
 * parser cases needs no engine and calls the config parser directly.
 */
#include "platform/ads/house_ad_mediation.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/value.h"
#include "platform/ads/house_ad_config.h"

namespace sd {
namespace {

using testing::TempDir;
using testing::TestEngine;

// Events bind to an object and one of its member functions, so counting calls takes a component
// rather than a plain variable.
struct Counter : Component {
  int calls = 0;
  void hit() { ++calls; }
};

// Each test gets a fresh fixture and so its own engine, which keeps worlds, clocks and event logs
// from leaking between tests.
class HouseAds : public ::testing::Test {
 protected:
  // Fields are set before the object is switched on, because the config file is read during
  // activation: the bad-file test finds the logged error right after this returns. Auto-close is
  // off so that an interstitial stays up until a test closes it.
  HouseAdMediation& make(const std::string& configPath = "") {
    GameObject& o = te->world().create("Ads", nullptr, false);
    auto& ads = o.addComponent<HouseAdMediation>();
    ads.headlessAutoClose = false;
    if (!configPath.empty()) ads.configFile = configPath;
    o.setActive(true);
    return ads;
  }
  // The 1.05 s run passes the default delay of 1 s. A config file with a longer initDelay would
  // leave the component uninitialised here.
  HouseAdMediation& ready(const std::string& configPath = "") {
    HouseAdMediation& ads = make(configPath);
    ads.initialize(false);
    te.run(1.05);
    return ads;
  }
  // The "ad" lines of the events stream, as (kind, shown) for the requests.
  std::vector<Value> adEvents() {
    std::vector<Value> out;
    for (auto& line : te->events().linesOfType("ad")) out.push_back(parseJson(line));
    return out;
  }
  // Keeps overwriting the match, so the newest event of that kind wins. With no match the Value is
  // empty and has no fields to dereference, so callers ask only for kinds already emitted.
  Value lastAd(const std::string& kind) {
    Value found;
    for (auto& v : adEvents())
      if (v.get("kind")->asString() == kind) found = v;
    return found;
  }
  // The path starts at "Ads", the name make() gives its object.
  GameObject* screen(const char* name) {
    return te->world().findByPath(std::string("Ads/AdCanvas/") + name);
  }
  TestEngine te;
};

// With the time scale at 0, a countdown in game time would never end. The checks at 0.95 s and
// 1.05 s bracket the 1 s delay.
TEST_F(HouseAds, InitialisesAfterItsDelayInRealTimeEvenWhilePaused) {
  HouseAdMediation& ads = make();
  Counter& c = te->world().create("C").addComponent<Counter>();
  ads.onInitializationSuccess.add(&c, &Counter::hit);
  te->setTimeScale(0);
  ads.initialize(false);
  ads.initialize(false);  // a second call does not start a second countdown
  te.run(0.95);
  EXPECT_FALSE(ads.initialized());
  EXPECT_FALSE(ads.isInterstitialAvailable(0));
  EXPECT_FALSE(ads.isRewardedVideoAvailable(0));
  te.run(0.1);
  EXPECT_TRUE(ads.initialized());
  EXPECT_EQ(c.calls, 1);
  EXPECT_TRUE(ads.isInterstitialAvailable(0));
  EXPECT_TRUE(ads.isRewardedVideoAvailable(0));
  // Two more seconds give a second countdown, had one been started, time to end and raise the
  // event again.
  te.run(2);
  EXPECT_EQ(c.calls, 1);
}

TEST_F(HouseAds, RewardedVideoPaysOnlyWhenWatchedToTheEnd) {
  HouseAdMediation& ads = ready();
  Counter& c = te->world().create("C").addComponent<Counter>();
  ads.onRewardedVideoCompleted.add(&c, &Counter::hit);
  // A scale other than 1 tells restoring the earlier value apart from merely resetting to normal
  // speed.
  te->setTimeScale(0.3f);

  // Skipped after 9.5 s: nothing is raised, the game runs again at 0.3.
  ads.showRewardedVideo(0);
  ASSERT_EQ(ads.showing(), HouseAdMediation::Showing::Rewarded);
  EXPECT_EQ(te->clock().timeScale(), 0.0f);
  EXPECT_FALSE(ads.isRewardedVideoAvailable(0));  // one full-screen advert at a time
  te.run(9.5);
  // Half a second of the ten remains, and the count rounds up to 1.
  EXPECT_EQ(ads.secondsLeft(), 1);
  ASSERT_TRUE(clickPath(te->world(), "Ads/AdCanvas/Rewarded/Close"));
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::None);
  EXPECT_EQ(c.calls, 0);
  EXPECT_EQ(te->clock().timeScale(), 0.3f);
  EXPECT_FALSE(lastAd("closed").get("completed")->asBool());
  // Runs past the full ten seconds, so a countdown surviving the skip would show up as a payment.
  te.run(11);
  EXPECT_EQ(c.calls, 0);

  // Watched: completed exactly once, after the game's time runs again.
  float scaleSeenByHandler = -1;
  // Records the scale during the callback itself; reading the clock after te.run() would show only
  // the final value, not which came first.
  struct Probe : Component {
    float* seen = nullptr;
    void hit() { *seen = engine().clock().timeScale(); }
  };
  Probe& p = te->world().create("P").addComponent<Probe>();
  // Must be set before the event fires, since hit() writes through the pointer. The starting -1
  // makes a handler that never ran fail the 0.3 check.
  p.seen = &scaleSeenByHandler;
  ads.onRewardedVideoCompleted.add(&p, &Probe::hit);
  ads.showRewardedVideo(0);
  te.run(9.9);
  EXPECT_EQ(c.calls, 0);
  // 9.9 s plus 0.2 s makes 10.1 s, just past the end of the video.
  te.run(0.2);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(scaleSeenByHandler, 0.3f);
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::None);
  EXPECT_FALSE(screen("Rewarded")->activeSelf());
  te.run(12);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(lastAd("rewarded_completed").get("placement")->asNumber(), 0);
}

TEST_F(HouseAds, InterstitialCloseButtonWorksOnlyAfterThreeSeconds) {
  HouseAdMediation& ads = ready();
  ads.showInterstitial(2);
  ASSERT_EQ(ads.showing(), HouseAdMediation::Showing::Interstitial);
  EXPECT_TRUE(screen("Interstitial")->activeSelf());
  te.run(2.9);
  EXPECT_FALSE(ads.closeEnabled());
  EXPECT_EQ(ads.secondsLeft(), 1);
  EXPECT_FALSE(clickPath(te->world(), "Ads/AdCanvas/Interstitial/Close"));
  // Calling the component directly is refused as well, so the three-second rule does not rest on
  // the button alone.
  ads.closeAdvert();
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::Interstitial);
  // 2.9 s plus 0.1 s is exactly the limit; the extra sixtieth keeps rounding in the summed steps
  // from leaving it short.
  te.run(0.1 + 1.0 / 60);
  EXPECT_TRUE(ads.closeEnabled());
  EXPECT_TRUE(clickPath(te->world(), "Ads/AdCanvas/Interstitial/Close"));
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::None);
  EXPECT_FALSE(screen("Interstitial")->activeSelf());
  EXPECT_EQ(te->clock().timeScale(), 1.0f);
}

TEST_F(HouseAds, GameTimeStandsStillUnderAnAdvertAndResumesAtTheLatestScale) {
  HouseAdMediation& ads = ready();
  ads.showInterstitial(0);
  double before = te->clock().time();
  te.run(1);
  te->setTimeScale(1);  // a scene that loaded under the advert starts its clock
  te.run(1);
  EXPECT_EQ(te->clock().timeScale(), 0.0f);
  // Allows one step of 1/60 s to pass before the clock stops, plus a little rounding.
  EXPECT_NEAR(te->clock().time(), before, 1.0 / 60 + 1e-9);
  te->setTimeScale(0.3f);
  // Brings the advert to 3.1 s, since closeAdvert() does nothing before three seconds are up.
  te.run(1.1);
  ads.closeAdvert();
  EXPECT_EQ(te->clock().timeScale(), 0.3f);
}

TEST_F(HouseAds, RequestsThatCannotBeServedAreDroppedAndReported) {
  HouseAdMediation& ads = make();
  ads.showInterstitial(2);  // not initialised yet
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::None);
  // A dropped request still emits its event, with "shown" false to tell it from a served one.
  Value v = lastAd("interstitial");
  EXPECT_EQ(v.get("placement")->asNumber(), 2);
  EXPECT_FALSE(v.get("shown")->asBool());

  te.run(0.1);
  ads.initialize(false);
  te.run(1);
  ads.showRewardedVideo(0);
  ads.showInterstitial(0);  // a video is up
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::Rewarded);
  EXPECT_FALSE(lastAd("interstitial").get("shown")->asBool());
  EXPECT_TRUE(lastAd("rewarded").get("shown")->asBool());
}

TEST_F(HouseAds, BannerStripShowsAndHidesForItsView) {
  HouseAdMediation& ads = ready();
  BannerView view, other;
  ads.showBanner(0, view);
  EXPECT_TRUE(ads.bannerVisible());
  EXPECT_TRUE(screen("Banner")->activeSelf());
  EXPECT_NE(view.id, 0);
  ads.hideBanner(other);  // not the view it is shown in
  EXPECT_TRUE(ads.bannerVisible());
  ads.hideBanner(view);
  EXPECT_FALSE(ads.bannerVisible());
  EXPECT_FALSE(screen("Banner")->activeSelf());
  // hideBanner() is given only the view, so the placement reported is the one remembered from
  // showBanner().
  Value v = lastAd("hide_banner");
  EXPECT_EQ(v.get("placement")->asNumber(), 0);
  EXPECT_TRUE(v.get("shown")->asBool());
}

TEST_F(HouseAds, HeadlessRunsCloseAdvertsByThemselves) {
  HouseAdMediation& ads = ready();
  // Undoes the setting from make(). The interstitial then goes between 2.9 s and 3.1 s with no
  // click, and the video still counts as watched.
  ads.headlessAutoClose = true;
  Counter& c = te->world().create("C").addComponent<Counter>();
  ads.onRewardedVideoCompleted.add(&c, &Counter::hit);
  ads.showInterstitial(0);
  te.run(2.9);
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::Interstitial);
  te.run(0.2);
  EXPECT_EQ(ads.showing(), HouseAdMediation::Showing::None);
  ads.showRewardedVideo(0);
  te.run(10.1);
  EXPECT_EQ(c.calls, 1);
}

// The first component keeps the shared instance. The later one builds no child objects, and its
// initialize() has no effect even after 1.5 s, well past the default delay.
TEST_F(HouseAds, SecondComponentStaysOutOfTheWay) {
  HouseAdMediation& first = make();
  GameObject& o = te->world().create("Ads2");
  auto& second = o.addComponent<HouseAdMediation>();
  EXPECT_EQ(AdMediation::instance(), &first);
  EXPECT_TRUE(o.children().empty());
  second.initialize(false);
  te.run(1.5);
  EXPECT_FALSE(second.initialized());
}

TEST(HouseAdConfigParse, AcceptsTheDocumentedShapesAndRefusesEverythingElse) {
  // `placement` is the number looked up in all three settings, and the last three fields are the
  // answers expected there. Refused rows use only `text` and `ok`.
  struct Case {
    const char* text;
    bool ok;
    int placement;
    bool interstitial, rewarded, banner;
  };
  // Placements not listed fall back to "default", or to true without one. With {"default": false,
  // "0": true}, placement 0 gives true and placement 2 gives false.
  const Case cases[] = {
      {"{}", true, 0, true, true, true},
      {R"({"interstitial": false})", true, 4, false, true, true},
      {R"({"interstitial": {"4": false}})", true, 4, false, true, true},
      {R"({"interstitial": {"4": false}})", true, 2, true, true, true},
      {R"({"rewarded": {"default": false, "0": true}})", true, 0, true, true, true},
      {R"({"rewarded": {"default": false, "0": true}})", true, 2, true, false, true},
      {R"({"banner": false, "initDelay": 0})", true, 0, true, true, false},
      {R"({"interstital": false})", false, 0, true, true, true},  // typo: unknown key
      {R"({"interstitial": {"two": false}})", false, 0, true, true, true},
      {R"({"interstitial": {"2x": false}})", false, 0, true, true, true},
      {R"({"interstitial": {"2": 1}})", false, 0, true, true, true},
      {R"({"interstitial": "no"})", false, 0, true, true, true},
      {R"({"initDelay": -1})", false, 0, true, true, true},
      {R"({"initDelay": "1"})", false, 0, true, true, true},
      {R"({"autoClose": 1})", false, 0, true, true, true},
      {"[1, 2]", false, 0, true, true, true},
      {"{\"banner\": tru", false, 0, true, true, true},
  };
  // An ads.json nested 22,000 deep once overflowed the stack at every start.
  const std::string deep = "{\"banner\": " + std::string(22000, '[') + std::string(22000, ']') + "}";
  HouseAdConfig untouched;
  // The parser returns its error text, empty on success, so finding the phrase shows that the
  // depth limit refused the input.
  EXPECT_NE(parseHouseAdConfig(deep, untouched).find("nested deeper than"), std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    HouseAdConfig cfg;
    cfg.interstitial.placements[9] = false;  // untouched on failure
    std::string err = parseHouseAdConfig(c.text, cfg);
    EXPECT_EQ(err.empty(), c.ok) << err;
    if (!c.ok) {
      // An unlisted placement would answer true, so false here shows that the entry set before
      // parsing survived.
      EXPECT_FALSE(cfg.interstitial.at(9));
      continue;
    }
    EXPECT_EQ(cfg.interstitial.at(c.placement), c.interstitial);
    EXPECT_EQ(cfg.rewarded.at(c.placement), c.rewarded);
    EXPECT_EQ(cfg.banner.at(c.placement), c.banner);
  }
}

TEST_F(HouseAds, ReadsItsFileAndFallsBackToDefaultsOnABadOne) {
  TempDir dir;
  std::string good = dir.path + "/ads.json", bad = dir.path + "/bad.json";
  // The temporary stream closes at the end of the statement, so the text is on disk before make()
  // reads it.
  std::ofstream(good) << R"({"initDelay": 0.5, "interstitial": {"4": false}})";
  std::ofstream(bad) << R"({"initDelay": 0.5, "interstitial": {"4": nope}})";

  HouseAdMediation& ads = make(good);
  ads.initialize(false);
  te.run(0.55);
  EXPECT_TRUE(ads.initialized());
  EXPECT_FALSE(ads.isInterstitialAvailable(4));
  EXPECT_TRUE(ads.isInterstitialAvailable(0));
  // The first component has to go before the next make(), or the new one would be the idle second
  // component.
  te->world().destroy(ads.gameObject());
  te.frames(1);

  HouseAdMediation& fallback = make(bad);
  bool reported = false;
  for (auto& t : te.logTexts("error")) reported = reported || t.find("bad.json") != std::string::npos;
  EXPECT_TRUE(reported);
  fallback.initialize(false);
  te.run(0.55);
  // The bad file also says 0.5 s, ahead of the faulty part; still waiting at 0.55 s shows that
  // none of its values were kept.
  EXPECT_FALSE(fallback.initialized());  // the default delay of 1 s
  te.run(0.5);
  EXPECT_TRUE(fallback.isInterstitialAvailable(4));
}

}  // namespace
}  // namespace sd
