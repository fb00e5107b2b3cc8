/*
 * Drives the local ad service through initialisation, loads, full-screen shows and banners, and
 * checks which notifications it raises, in what order and when. The fixture joins a ServiceWorld,
 * which supplies settings, stepped time and a journal of calls, with a Listener that turns events
 * into text lines. A test typically sets the behaviour, makes a call, confirms that nothing was
 * heard inside it, steps time and takes the lines. Initialize has to run before loads can succeed.
 */
#include "platform/services/LocalAdMediation.h"

#include <gtest/gtest.h>

#include "ServiceWorld.h"

namespace {
using namespace platform;
using Strings = std::vector<std::string>;

// Records every notification the controller would hear, as one line each.
struct Listener {
  Strings heard;
  // The subscriptions capture this, so the Listener has to stay at its address for as long as the
  // service may raise events.
  explicit Listener(AdMediation& ads) {
    ads.onSdkInitialized.Subscribe([this] { heard.push_back("initialized"); });
    ads.onInterstitialLoaded.Subscribe([this](const std::string& u, const AdInfo&) { heard.push_back("inter loaded " + u); });
    ads.onInterstitialLoadFailed.Subscribe([this](const std::string& u, const AdError& e) {
      heard.push_back("inter load failed " + u + " " + std::to_string(e.code));
    });
    ads.onInterstitialDisplayFailed.Subscribe([this](const std::string& u, const AdError& e, const AdInfo&) {
      heard.push_back("inter display failed " + u + " " + std::to_string(e.code));
    });
    ads.onInterstitialHidden.Subscribe([this](const std::string& u, const AdInfo&) { heard.push_back("inter hidden " + u); });
    ads.onInterstitialRevenuePaid.Subscribe([this](const std::string& u, const AdInfo& i) {
      // std::to_string writes six decimals for a floating-point value, which is why the tests
      // expect texts such as 0.010000.
      heard.push_back("inter revenue " + u + " " + std::to_string(i.revenue));
    });
    ads.onRewardedAdLoaded.Subscribe([this](const std::string& u, const AdInfo&) { heard.push_back("rewarded loaded " + u); });
    ads.onRewardedAdLoadFailed.Subscribe([this](const std::string& u, const AdError& e) {
      heard.push_back("rewarded load failed " + u + " " + std::to_string(e.code));
    });
    ads.onRewardedAdDisplayFailed.Subscribe([this](const std::string& u, const AdError& e, const AdInfo&) {
      heard.push_back("rewarded display failed " + u + " " + std::to_string(e.code));
    });
    ads.onRewardedAdClicked.Subscribe([this](const std::string& u, const AdInfo&) { heard.push_back("rewarded clicked " + u); });
    ads.onRewardedAdHidden.Subscribe([this](const std::string& u, const AdInfo&) { heard.push_back("rewarded hidden " + u); });
    ads.onRewardedAdReceivedReward.Subscribe([this](const std::string& u, const AdReward& r, const AdInfo& i) {
      heard.push_back("reward " + u + " " + r.label + " " + std::to_string(r.amount) + " at " + i.placement);
    });
    ads.onRewardedAdRevenuePaid.Subscribe([this](const std::string& u, const AdInfo& i) {
      heard.push_back("rewarded revenue " + u + " " + std::to_string(i.revenue) + " " + i.networkName);
    });
  }
  // Hands over the lines and leaves the list empty, so the next check sees only what was raised
  // since this call.
  Strings Take() { return std::exchange(heard, {}); }
};

// Members are built in the order they are declared: the world first, then the service inside it,
// then the listener that subscribes to the service.
struct AdsFixture : ::testing::Test {
  test::ServiceWorld w;
  LocalAdMediation& ads = w.world.EmplaceService<LocalAdMediation>();
  Listener listener{ads};
  // Steps just past the configured delay and takes the "initialized" line away, so tests start
  // with an empty list. A delay has to be set before this call to count here.
  void Initialize() {
    ads.InitializeSdk();
    w.Step(w.Settings().Behaviour().ads.initializeDelay + 0.05);
    ASSERT_EQ(listener.Take(), Strings{"initialized"});
  }
};

TEST_F(AdsFixture, InitialisesOnceAfterItsDelayAndNeverInsideTheCall) {
  w.Settings().Behaviour().ads.initializeDelay = 0.5;
  ads.SetSdkKey("key");
  ads.InitializeSdk();
  // The second call is written to the journal but brings no second notification. Time is then
  // checked on both sides of the delay of 0.5, at 0.45 and at 0.55.
  ads.InitializeSdk();
  EXPECT_TRUE(listener.heard.empty());
  w.Step(0.45);
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_FALSE(ads.IsInitialized());
  w.Step(0.1);
  EXPECT_EQ(listener.Take(), Strings{"initialized"});
  w.Step(2);
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_EQ(w.Calls("ads"), (Strings{"setSdkKey", "initializeSdk", "initializeSdk", "onSdkInitialized"}));
  EXPECT_EQ(w.Lines("ads")[0]["args"]["sdkKey"], "key");
}

TEST_F(AdsFixture, LoadsFollowTheScriptedSequenceThenTheFill) {
  Initialize();
  auto& inter = w.Settings().Behaviour().ads.interstitial;
  // One entry is used per load: a non-zero entry fails with that code and 0 fills. The fourth load
  // finds the sequence used up and falls back on fill, which is false, so it fails with
  // failureCode 3.
  inter.loadSequence = {204, -1001, 0};
  inter.fill = false;
  inter.failureCode = 3;
  inter.latency = 0.25;
  Strings results;
  for (int i = 0; i < 4; ++i) {
    ads.LoadInterstitial("i1");
    EXPECT_TRUE(listener.heard.empty()) << "load " << i;
    // The latency is 0.25, so nothing may be heard after 0.2, and exactly one result after 0.3.
    w.Step(0.2);
    EXPECT_TRUE(listener.heard.empty()) << "load " << i << " before its latency";
    w.Step(0.1);
    EXPECT_EQ(listener.heard.size(), 1u) << "load " << i;
    for (auto& h : listener.Take()) results.push_back(h);
  }
  EXPECT_EQ(results, (Strings{"inter load failed i1 204", "inter load failed i1 -1001", "inter loaded i1",
                                      "inter load failed i1 3"}));
  // The fourth load failed after the third had filled, so a failed load must not discard an ad
  // that is already there.
  EXPECT_TRUE(ads.IsInterstitialReady("i1"));  // the one that filled stays ready
  EXPECT_FALSE(ads.IsInterstitialReady("other"));
  EXPECT_FALSE(ads.IsRewardedAdReady("i1"));
}

TEST_F(AdsFixture, LoadsFailBeforeInitialisationAndWhenOffline) {
  ads.LoadRewardedAd("r1");
  w.Step(1);
  // Even a refusal arrives as a load failure event with its own code, so callers need only one
  // path for failures.
  EXPECT_EQ(listener.Take(), Strings{"rewarded load failed r1 " + std::to_string(AdError::kNotInitialized)});
  Initialize();
  w.Settings().offline = true;
  ads.LoadRewardedAd("r1");
  w.Step(1);
  EXPECT_EQ(listener.Take(), Strings{"rewarded load failed r1 " + std::to_string(AdError::kNoNetwork)});
  EXPECT_FALSE(ads.IsRewardedAdReady("r1"));
}

TEST_F(AdsFixture, ARewardedVideoPaysRewardsAndHidesInThatOrderOnRealTime) {
  auto& b = w.Settings().Behaviour().ads;
  b.rewarded.revenue = 0.25;
  b.rewarded.showSeconds = 2;
  b.rewardLabel = "coins";
  b.rewardAmount = 5;
  b.networkName = "Net";
  b.clickRewarded = true;
  Initialize();
  ads.LoadRewardedAd("r1");
  w.Step(1);
  EXPECT_EQ(listener.Take(), Strings{"rewarded loaded r1"});
  // The game's pause does not stop the service.
  w.world.GetTime().SetTimeScale(0);
  ads.ShowRewardedAd("r1", "Shop");
  EXPECT_TRUE(listener.heard.empty());
  // Showing uses the ad up at once, though the first notification comes only with the next frame.
  EXPECT_FALSE(ads.IsRewardedAdReady("r1"));
  w.Frame();
  EXPECT_EQ(listener.Take(), Strings{"rewarded revenue r1 0.250000 Net"});
  EXPECT_TRUE(ads.IsShowingFullscreen());
  // The video lasts 2 seconds. The click has been heard once about 1 second has passed, and the
  // next step goes beyond 2, where the reward must come before the hide.
  w.Step(1.05);
  EXPECT_EQ(listener.Take(), Strings{"rewarded clicked r1"});
  w.Step(1);
  EXPECT_EQ(listener.Take(), (Strings{"reward r1 coins 5 at Shop", "rewarded hidden r1"}));
  EXPECT_FALSE(ads.IsShowingFullscreen());
}

TEST_F(AdsFixture, ShowsThatCannotHappenFailToDisplay) {
  Initialize();
  ads.ShowInterstitial("i1");  // nothing loaded
  w.Frame();
  EXPECT_EQ(listener.Take(), Strings{"inter display failed i1 " + std::to_string(AdError::kAdNotReady)});

  ads.LoadInterstitial("i1");
  ads.LoadRewardedAd("r1");
  w.Step(1);
  listener.Take();
  ads.ShowInterstitial("i1");
  // The refused video is reported in the same frame as the interstitial's revenue, and being
  // refused does not consume it.
  ads.ShowRewardedAd("r1", "p");  // one full-screen ad at a time; the video stays ready
  w.Frame();
  EXPECT_EQ(listener.Take(), (Strings{"inter revenue i1 0.010000",
                                      "rewarded display failed r1 " + std::to_string(AdError::kFullscreenAlreadyShowing)}));
  EXPECT_TRUE(ads.IsRewardedAdReady("r1"));
  w.Step(1.1);
  EXPECT_EQ(listener.Take(), Strings{"inter hidden i1"});

  // A non-zero code makes the display itself fail. Stepping 2 seconds shows that no revenue,
  // reward or hide follows the failure.
  w.Settings().Behaviour().ads.rewarded.displayFailureCode = 77;
  ads.ShowRewardedAd("r1", "p");
  w.Step(2);
  EXPECT_EQ(listener.Take(), Strings{"rewarded display failed r1 77"});
  EXPECT_FALSE(ads.IsRewardedAdReady("r1"));  // a failed display uses the ad up
}

TEST_F(AdsFixture, TheBannerShowsOnlyOnceCreatedAndRaisesNothing) {
  Initialize();
  // Showing a banner that does not exist has no lasting effect: after CreateBanner it is still
  // hidden and needs a ShowBanner of its own.
  ads.ShowBanner("b1");
  EXPECT_FALSE(ads.IsBannerVisible("b1"));
  ads.CreateBanner("b1", BannerPosition::BottomCenter);
  EXPECT_FALSE(ads.IsBannerVisible("b1"));
  ads.SetBannerBackgroundColor("b1", {1, 1, 1, 1});
  ads.ShowBanner("b1");
  EXPECT_TRUE(ads.IsBannerVisible("b1"));
  ads.HideBanner("b1");
  EXPECT_FALSE(ads.IsBannerVisible("b1"));
  w.Step(1);
  EXPECT_TRUE(listener.heard.empty());
  auto lines = w.Lines("ads");
  ASSERT_GE(lines.size(), 5u);
  // Counted from the end of the journal: hideBanner is last, showBanner second to last, the colour
  // third and createBanner fourth. The IsBannerVisible questions leave no lines, otherwise these
  // positions would shift.
  auto color = lines[lines.size() - 3];
  EXPECT_EQ(color["call"], "setBannerBackgroundColor");
  EXPECT_EQ(color["args"], nlohmann::json::parse(R"({"adUnitId":"b1","color":[1.0,1.0,1.0,1.0]})"));
  EXPECT_EQ(lines[lines.size() - 4]["args"]["position"], "bottomCenter");
}

TEST_F(AdsFixture, AReplacedStandInDeliversNothingMore) {
  Initialize();
  ads.LoadInterstitial("i1");
  Strings heardByNew;
  // The first service still has a load pending when the second takes its place. Stepping past the
  // load time shows that the result does not surface through the new one.
  auto& fresh = w.world.EmplaceService<LocalAdMediation>();
  fresh.onInterstitialLoaded.Subscribe([&](const std::string& u, const AdInfo&) { heardByNew.push_back(u); });
  w.Step(1);
  EXPECT_TRUE(heardByNew.empty());
}

}  // namespace
