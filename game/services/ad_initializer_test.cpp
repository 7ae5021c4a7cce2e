/*
 * Runs the ad facade in a test engine against a fake mediation component that records what it is
 * asked to do. The fixture loads a small Boot scene from a temporary folder and lets one frame
 * pass, so the facade has started but success has not been reported. Tests then set which videos
 * are available, report success or complete a video by hand, and read the fake's counters and
 * request list. Coins in the store show whether a rewarded video paid out.
 */
#include "game/services/ad_initializer.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/testing/testing.h"
#include "game/services/rewarded_video.h"
#include "platform/ads/fake_ad_mediation.h"

namespace sd {
namespace {

using testing::TempDir;
using testing::TestEngine;

// A scene with the facade (and its fake mediation component), and another one.
struct Content {
  // The member dir is constructed before this body runs, so the folder exists when the scene files
  // are written.
  Content() {
    std::filesystem::create_directories(dir.path + "/scenes");
    std::ofstream(dir.path + "/scenes/Boot.json") << R"({"name": "Boot", "objects": [
      {"name": "AdFacade", "components": [{"type": "AdInitializer"}, {"type": "FakeAdMediation"}]}]})";
    std::ofstream(dir.path + "/scenes/Level.json") << R"({"name": "Level", "objects": [
      {"name": "Menu"}]})";
  }
  TempDir dir;
};

// The menu's watch-video offer: 300 coins for a finished video.
struct MenuOffer : Component {
  // Subscribes for the reward only when a video is available, so an offer accepted without one
  // leaves no handler waiting.
  void onWatchVideoYes() {
    if (rewarded::available(0)) rewarded::show(this, &MenuOffer::RewardStars);
  }
  void RewardStars() {
    store().setInt("TotalCoins", store().getInt("TotalCoins", 0) + 300);
    // Ends the hand-shake after the payment. The test of repeated completions relies on this: a
    // second completion must add nothing and the event must have no listeners left.
    rewarded::done(this, &MenuOffer::RewardStars);
  }
};

class Facade : public ::testing::Test {
 protected:
  void SetUp() override {
    AdInitializer::isInit = false;  // once per process in the game; once per test here
    te->scenes().loadNow("Boot");
    te.frames(1);
  }
  // The cast holds because these tests use only the fake as mediation component. With no live
  // component this would dereference null, so the test without one never calls it.
  FakeAdMediation& ads() { return *static_cast<FakeAdMediation*>(AdMediation::instance()); }
  AdInitializer& facade() { return *AdInitializer::instance; }
  int coins() { return store().getInt("TotalCoins", 0); }
  MenuOffer& menuOffer() { return te->world().create("Menu").addComponent<MenuOffer>(); }

  // Must stay declared before te: the engine is given this folder's path, and members are
  // destroyed in reverse order, so the folder also outlives the engine.
  Content content;
  TestEngine te{1, content.dir.path};
};

TEST_F(Facade, StartsTheComponentAndOnSuccessShowsTheBannerBeforeSettingIsInit) {
  ASSERT_TRUE(AdInitializer::instance);
  EXPECT_EQ(ads().initializeCalls, 1);
  EXPECT_FALSE(ads().lastConsent);
  // Starts true so that the check below fails if the banner is never requested, as well as if
  // isInit was set first.
  bool initAtBanner = true;
  ads().onRequest = [&](const std::string& r) {
    if (r == "banner 0") initAtBanner = AdInitializer::isInit;
  };
  ads().succeedInitialization();
  EXPECT_FALSE(initAtBanner);
  EXPECT_TRUE(AdInitializer::isInit);
  // The order matters: the banner handler is subscribed before the one that sets isInit and
  // pre-loads the rewarded video.
  EXPECT_EQ(ads().requests,
            (std::vector<std::string>{"init", "ready", "banner 0", "rewarded_load 0"}));
}

TEST_F(Facade, InterstitialsWaitForSuccessAndForAnAvailableOne) {
  ads().setInterstitialAvailable(0, true);
  ads().setInterstitialAvailable(2, true);
  facade().showInter(0);  // ready, but the component has not reported success
  EXPECT_EQ(ads().interstitialRequests, 0);

  ads().succeedInitialization();
  facade().showInter(4);  // race completion: none available for 4
  EXPECT_EQ(ads().interstitialRequests, 0);
  facade().showInter(2);
  EXPECT_EQ(ads().interstitialsShown, 1);
  EXPECT_EQ(ads().requests.back(), "interstitial 2");
}

TEST_F(Facade, HideBannerAndShowRewardedFollowTheirOwnTests) {
  facade().hideBanner();  // before success: nothing
  EXPECT_EQ(ads().hideBannerRequests, 0);
  facade().showRewarded(0);  // none available: dropped
  EXPECT_EQ(ads().rewardedRequests, 0);
  ads().setRewardedAvailable(0, true);
  facade().showRewarded(0);  // rewarded videos do not wait for success
  EXPECT_EQ(ads().rewardedShown, 1);
  ads().succeedInitialization();
  facade().hideBanner();
  EXPECT_EQ(ads().hideBannerRequests, 1);
}

// The Boot scene's second copy finds the instance already claimed and destroys its whole object,
// its own fake component included. The first pair must stay live, with its counts still at 1.
TEST_F(Facade, SecondLoadKeepsTheFirstFacadeAndAsksForNoSecondBanner) {
  AdInitializer* first = &facade();
  FakeAdMediation* firstAds = &ads();
  ads().succeedInitialization();
  te->scenes().loadNow("Level");
  te.frames(1);
  te->scenes().loadNow("Boot");
  te.frames(2);
  EXPECT_EQ(AdInitializer::instance.get(), first);
  EXPECT_EQ(AdMediation::instance(), firstAds);
  EXPECT_EQ(te->world().findAll<AdInitializer>().size(), 1u);
  EXPECT_EQ(firstAds->initializeCalls, 1);
  EXPECT_EQ(firstAds->bannerRequests, 1);
}

TEST_F(Facade, ComponentReportingSuccessDuringInitialiseIsStillHeard) {
  // The first facade has to go, or the new one would fail its claim and destroy itself.
  te->world().destroy(facade().gameObject());
  te.frames(1);
  AdInitializer::isInit = false;
  // Created inactive so that succeedOnInitialize is set before the facade starts. Success then
  // arrives from inside initialize(), and it is heard only because the facade subscribes before
  // that call.
  GameObject& o = te->world().create("AdFacade2", nullptr, false);
  o.addComponent<FakeAdMediation>().succeedOnInitialize = true;
  o.addComponent<AdInitializer>();
  o.setActive(true);
  te.frames(1);
  EXPECT_TRUE(AdInitializer::isInit);
  EXPECT_EQ(ads().bannerRequests, 1);
}

TEST_F(Facade, WithoutAMediationComponentEveryRequestIsSkipped) {
  // Facade and mediation component share this object, so both go, and the new facade can claim the
  // free instance.
  te->world().destroy(*te->world().findByPath("AdFacade"));
  te.frames(1);
  ASSERT_EQ(AdMediation::instance(), nullptr);
  GameObject& o = te->world().create("Lonely");
  AdInitializer& lonely = o.addComponent<AdInitializer>();
  te.frames(1);
  // showInter and hideBanner already stop at isInit, which is still false; showRewarded is the
  // call that reaches the check for a missing component.
  lonely.showInter(0);
  lonely.showRewarded(0);
  lonely.hideBanner();
  EXPECT_FALSE(AdInitializer::isInit);
  EXPECT_FALSE(rewarded::available());
  MenuOffer& offer = menuOffer();
  EXPECT_FALSE(rewarded::show(&offer, &MenuOffer::RewardStars));
}

// Payment follows the accepted offer, not the video alone: a completion pays only while an offer
// is subscribed, and each accepted offer pays 300 once.
TEST_F(Facade, RewardedHandshakePaysOncePerFinishedVideoOfAnAcceptedOffer) {
  ads().setRewardedAvailable(0, true);
  MenuOffer& offer = menuOffer();

  ads().completeRewardedVideo();  // nobody subscribed
  EXPECT_EQ(coins(), 0);

  offer.onWatchVideoYes();
  EXPECT_EQ(coins(), 0);  // nothing until the video is finished
  ads().completeRewardedVideo();
  ads().completeRewardedVideo();  // one offer, one payment
  EXPECT_EQ(coins(), 300);

  offer.onWatchVideoYes();
  ads().completeRewardedVideo();
  EXPECT_EQ(coins(), 600);
  EXPECT_EQ(ads().onRewardedVideoCompleted.size(), 0u);

  // An offer accepted with no video available shows and subscribes nothing.
  ads().setRewardedAvailable(0, false);
  offer.onWatchVideoYes();
  ads().completeRewardedVideo();
  EXPECT_EQ(coins(), 600);
}

TEST_F(Facade, RewardHandlerOfADestroyedOwnerNeverRuns) {
  ads().setRewardedAvailable(0, true);
  MenuOffer& offer = menuOffer();
  offer.onWatchVideoYes();  // the video is left unfinished, the menu goes away
  // The offer belongs to the scene being left, so its reference must not be used after this. The
  // test reads only the coins.
  te->scenes().loadNow("Level");
  te.frames(1);
  ASSERT_TRUE(AdInitializer::instance);  // the facade survives the load
  ads().completeRewardedVideo();
  EXPECT_EQ(coins(), 0);
}

}  // namespace
}  // namespace sd
