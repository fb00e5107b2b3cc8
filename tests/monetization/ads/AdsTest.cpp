/*
 * Tests the ad controller, the facade in front of it and the connectivity probe against a local ad
 * mediation service. A test sets the service's behaviour and the stored settings first, starts the
 * components, runs simulated time and then reads the journal, log and preferences. The controller
 * initialises the SDK before it loads or shows anything, so most tests begin once that is done. By
 * default the probe fails, which keeps reconnect requests out of the counts; tests of connectivity
 * point it at a local HTTP server.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "monetization/ads/AdsManager.h"
#include "monetization/ads/DisconnectionAdRequester.h"
#include "monetization/ads/InternetChecker.h"
#include "monetization/ads/MaxAdsManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/services/LocalAdMediation.h"
#include "platform/services/ServiceSettings.h"
#include "platform/storage/Preferences.h"
#include "support/LocalServer.h"
#include "support/MonetizationWorld.h"

using ThirdParty::Ads::AdsManager;
using namespace platform;
using Strings = std::vector<std::string>;

namespace {

// The shipped accounts' ad units.
const std::string kInter = "fd55911ea2cbd390", kRewarded = "b656a4d2bad821df", kBanner = "997d529975dcb6de";
// A probe address that fails at once without a request: the device looks offline, while
// the ad stand-in itself stays online.
const char* kNoProbe = "nowhere://";

class AdsTest : public test::MonetizationWorld {
 protected:
  // Set before any component exists, so the first probe already uses it.
  AdsTest() { Settings().Behaviour().probeUrl = kNoProbe; }

  ServiceSettings& Settings() { return world.Service<ServiceSettings>(); }
  LocalAdMediation& Ads() { return world.Service<LocalAdMediation>(); }

  /// The services entity with the controller (which brings its probe and watcher) and the
  /// facade.
  void Start() {
    services = world.CreateEntity("Services");
    controller = services->AddComponent<MaxAdsManager>();
    facade = services->AddComponent<AdsManager>();
  }
  /// Started, the SDK initialised and both full-screen ads loaded.
  void StartLoaded() {
    Start();
    Run(2);
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(controller->AdsInit());
  }
  /// The game-analytics ad events so far, as "action type placement".
  Strings AdEvents() const {
    // In these strings action 2 is an ad shown and 3 a failed show; type 2 is a rewarded video, 4
    // an interstitial and 6 the banner. "3 4 Win" is thus an interstitial that could not be shown
    // at Win.
    Strings out;
    for (auto& j : Journal("gameEvents", "adEvent")) {
      EXPECT_EQ(j["args"]["adSdkName"], "MAX");
      out.push_back(std::to_string(j["args"]["action"].get<int>()) + " " + std::to_string(j["args"]["adType"].get<int>()) +
                    " " + j["args"]["placement"].get<std::string>());
    }
    return out;
  }

  Entity* services = nullptr;
  MaxAdsManager* controller = nullptr;
  AdsManager* facade = nullptr;
};

TEST_F(AdsTest, StartUpInitialisesTheSdkThenTheBannerThenLoadsBothAds) {
  Start();
  world.StepFrame(test::kFrame);
  // The first frame only asks for initialisation. The SDK answers later, so AdsInit is still false
  // below.
  EXPECT_EQ(Calls(), (Strings{"ads.setSdkKey", "ads.initializeSdk"}));
  EXPECT_EQ(Journal("ads", "setSdkKey")[0]["args"]["sdkKey"].get<std::string>().size(), 86u);
  EXPECT_FALSE(controller->AdsInit());
  // The controller moves its entity to the persistent scene, where a change of scene does not
  // destroy it.
  EXPECT_EQ(services->GetScene(), &world.PersistentScene());
  EXPECT_EQ(MaxAdsManager::Instance(), controller);

  Run(2);
  EXPECT_TRUE(controller->AdsInit());
  Strings ads;
  // Drops the "ads.is..." queries: how often readiness is asked is not part of the sequence under
  // test.
  for (auto& call : Calls())
    if (call.rfind("ads.is", 0) != 0) ads.push_back(call);
  // Banner calls come before the loads, and both loads are requested before either one is
  // answered.
  EXPECT_EQ(ads, (Strings{"ads.setSdkKey", "ads.initializeSdk", "ads.onSdkInitialized", "ads.createBanner",
                          "ads.setBannerBackgroundColor", "ads.showBanner", "gameEvents.adEvent", "ads.loadInterstitial",
                          "ads.loadRewardedAd", "ads.onInterstitialLoaded", "ads.onRewardedAdLoaded"}));
  EXPECT_EQ(Journal("ads", "createBanner")[0]["args"], (nlohmann::json{{"adUnitId", kBanner}, {"position", "bottomCenter"}}));
  EXPECT_EQ(Journal("ads", "setBannerBackgroundColor")[0]["args"]["color"], nlohmann::json::parse("[1.0,1.0,1.0,1.0]"));
  EXPECT_EQ(AdEvents(), Strings{"2 6 MainScreen"});
  EXPECT_TRUE(Ads().IsBannerVisible(kBanner));
  EXPECT_EQ(Journal("ads", "loadInterstitial")[0]["args"]["adUnitId"], kInter);
  EXPECT_EQ(Journal("ads", "loadRewardedAd")[0]["args"]["adUnitId"], kRewarded);
}

TEST_F(AdsTest, BeforeTheSdkIsInitialisedNothingShowsAndNothingIsReported) {
  Start();
  world.StepFrame(test::kFrame);
  controller->ShowInter("Win");
  controller->ShowBaner("Menu");
  bool rewarded = false;
  controller->ShowRewardVideo("Retry", [&] { rewarded = true; });
  world.StepFrame(test::kFrame);
  // The counts are unsigned and cannot cancel out, so a zero sum means that each one is zero.
  EXPECT_EQ(Count("ads", "showInterstitial") + Count("ads", "showBanner") + Count("ads", "showRewardedAd"), 0u);
  EXPECT_TRUE(AdEvents().empty());
  EXPECT_FALSE(rewarded);
}

// What the stored suppression settings let through.
struct Suppression {
  int adsRemoved, bannerRemoved;
  bool interShown, bannerShown;
};

class AdsSuppressionTest : public AdsTest, public ::testing::WithParamInterface<Suppression> {};

TEST_P(AdsSuppressionTest, RemovedAdsStopInterstitialsAndBannerButNeverRewardedVideos) {
  const Suppression c = GetParam();
  world.Prefs().SetInt("ads_removed", c.adsRemoved);
  world.Prefs().SetInt("banner_removed", c.bannerRemoved);
  StartLoaded();
  // Checked before any call from the test: start-up shows the banner by itself unless a setting
  // forbids it.
  EXPECT_EQ(Ads().IsBannerVisible(kBanner), c.bannerShown);
  controller->ShowBaner("Menu");
  controller->ShowInter("Win");
  // Gives the interstitial time to close, so that the rewarded video does not meet one still on
  // screen.
  Run(1.5);
  int rewards = 0;
  controller->ShowRewardVideo("Retry", [&] { ++rewards; });
  Run(1.5);

  Strings expected;
  // MainScreen comes from start-up and Menu from the call above, which is why a permitted banner
  // is shown twice.
  if (c.bannerShown) expected = {"2 6 MainScreen", "2 6 Menu"};
  if (c.interShown) expected.push_back("2 4 Win");
  expected.push_back("2 2 Retry");
  EXPECT_EQ(AdEvents(), expected);
  EXPECT_EQ(Count("ads", "showBanner"), c.bannerShown ? 2u : 0u);
  EXPECT_EQ(Count("ads", "showInterstitial"), c.interShown ? 1u : 0u);
  ASSERT_EQ(Count("ads", "showRewardedAd"), 1u);
  EXPECT_EQ(Journal("ads", "showRewardedAd")[0]["args"]["placement"], "Retry");
  EXPECT_EQ(rewards, 1);
}

// The second row shows that removing ads takes the banner along; the third shows that removing the
// banner leaves interstitials alone.
INSTANTIATE_TEST_SUITE_P(Stored, AdsSuppressionTest,
                         ::testing::Values(Suppression{0, 0, true, true}, Suppression{1, 0, false, false},
                                           Suppression{0, 1, true, false}, Suppression{1, 1, false, false},
                                           Suppression{2, 0, true, true}));  // only 1 means removed

TEST_F(AdsTest, ReadingASettingOnAFreshInstallStoresZeroFirst) {
  Start();
  // Proves that starting the components does not write the key; the read below does.
  EXPECT_FALSE(world.Prefs().HasKey("ads_removed"));
  EXPECT_FALSE(controller->IsAdsRemoved());
  EXPECT_TRUE(world.Prefs().HasKey("ads_removed"));
  EXPECT_EQ(world.Prefs().GetInt("ads_removed", -1), 0);
  EXPECT_FALSE(controller->IsBannerRemoved());
  EXPECT_EQ(world.Prefs().GetInt("banner_removed", -1), 0);
}

// The four ways of removing: the two operations hide a visible banner at once and say so;
// writing the settings does not hide it. Either way no later ShowBaner shows it.
struct Removal {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*remove)(MaxAdsManager&);
  const char* key;
  bool hidesAtOnce;
  const char* logLine;  // empty: none
};

TEST_F(AdsTest, RemovingAdsOrTheBannerHidesItOnlyThroughTheOperations) {
  const Removal table[] = {
      {"RemoveAds", [](MaxAdsManager& m) { m.RemoveAds(); }, "ads_removed", true, "Ads removed"},
      {"RemoveBanner", [](MaxAdsManager& m) { m.RemoveBanner(); }, "banner_removed", true, "Banner removed"},
      {"IsAdsRemoved = true", [](MaxAdsManager& m) { m.SetIsAdsRemoved(true); }, "ads_removed", false, ""},
      {"IsBannerRemoved = true", [](MaxAdsManager& m) { m.SetIsBannerRemoved(true); }, "banner_removed", false, ""},
  };
  StartLoaded();
  for (const Removal& r : table) {
    SCOPED_TRACE(r.name);
    // All rows share one started controller, so each begins by undoing the row before it and
    // bringing the banner back.
    controller->SetIsAdsRemoved(false);
    controller->SetIsBannerRemoved(false);
    controller->ShowBaner("Menu");
    ASSERT_TRUE(Ads().IsBannerVisible(kBanner));
    // Taken after the banner is shown again, so the comparisons below see only what the removal
    // causes.
    const size_t hides = Count("ads", "hideBanner"), shows = Count("ads", "showBanner");
    LogCapture log;
    r.remove(*controller);
    EXPECT_EQ(world.Prefs().GetInt(r.key), 1);
    EXPECT_EQ(Ads().IsBannerVisible(kBanner), !r.hidesAtOnce);
    EXPECT_EQ(Count("ads", "hideBanner"), hides + (r.hidesAtOnce ? 1 : 0));
    // Counts every info line, so a row without a message also fails if something else is logged.
    EXPECT_EQ(log.Count(LogLevel::Info), *r.logLine ? 1u : 0u);
    if (*r.logLine) {
      EXPECT_EQ(log.Count(LogLevel::Info, r.logLine), 1u);
    }
    // After a plain setting the banner is still visible. Hiding it first means the ShowBaner below
    // would have a real reason to show it.
    controller->HideBanner();
    controller->ShowBaner("Menu");
    EXPECT_EQ(Count("ads", "showBanner"), shows) << "no later ShowBaner shows it";
  }
}

TEST_F(AdsTest, AFailedShowOrAClosedAdLoadsANewOneAtOnce) {
  StartLoaded();
  controller->ShowInter("Win");
  Run(1.5);  // shown, paid, hidden by the player
  auto hidden = Journal("ads", "onInterstitialHidden");
  auto loads = Journal("ads", "loadInterstitial");
  ASSERT_EQ(hidden.size(), 1u);
  ASSERT_EQ(loads.size(), 2u);
  // Equal time stamps mean the same frame: the reload does not wait for a retry delay.
  EXPECT_EQ(loads[1]["t"], hidden[0]["t"]) << "reloaded in the frame it was hidden";

  Run(1);
  // Set only now, when the rewarded ad has long been loaded, so it is the show that fails and not
  // the load.
  Settings().Behaviour().ads.rewarded.displayFailureCode = 77;
  controller->ShowRewardVideo("Retry", nullptr);
  Run(1);
  auto failed = Journal("ads", "onRewardedAdDisplayFailed");
  auto rewardedLoads = Journal("ads", "loadRewardedAd");
  ASSERT_EQ(failed.size(), 1u);
  ASSERT_EQ(rewardedLoads.size(), 2u);
  EXPECT_EQ(rewardedLoads[1]["t"], failed[0]["t"]);
}

// Load failures in a row are retried after 2, 4 ... 64 seconds of game time and then 64
// again; a load that fills starts the count again.
struct RetryCase {
  const char* kind;
  const char* load;
  const char* failed;
  const char* loaded;
  bool interstitial;
};

TEST_F(AdsTest, LoadFailuresAreRetriedWithABackOffThatALoadedAdResets) {
  const RetryCase kinds[] = {
      {"interstitial", "loadInterstitial", "onInterstitialLoadFailed", "onInterstitialLoaded", true},
      {"rewarded", "loadRewardedAd", "onRewardedAdLoadFailed", "onRewardedAdLoaded", false},
  };
  auto& ads = Settings().Behaviour().ads;
  for (auto* behaviour : {&ads.interstitial, &ads.rewarded}) {
    // Seven failures, one fill, then one more failure. The tenth load is past the end of the
    // sequence and fills, which gives the two loaded notifications counted below.
    behaviour->loadSequence = {204, 204, 204, 204, 204, 204, 204, 0, 204};
    behaviour->latency = 0.5;
  }
  StartLoaded();
  // The seven waits add up to 190 seconds, and eight loads of half a second each add 4. This
  // brings both kinds to their first fill.
  Run(2 + 4 + 8 + 16 + 32 + 64 + 64 + 8 * 0.5);
  // Shown and closed: the reload fails, and the back-off starts again at 2 seconds.
  controller->ShowInter("Win");
  Run(2);
  controller->ShowRewardVideo("Retry", nullptr);
  // Leaves room for the video to close, the reload to fail after half a second, the wait of 2
  // seconds and the last load.
  Run(6);
  for (const RetryCase& k : kinds) {
    SCOPED_TRACE(k.kind);
    auto failures = Journal("ads", k.failed);
    auto loads = Journal("ads", k.load);
    ASSERT_EQ(failures.size(), 8u);
    ASSERT_EQ(Count("ads", k.loaded), 2u);
    ASSERT_EQ(loads.size(), 10u);  // the first, seven retries, the reload after closing, one retry
    const double expected[] = {2, 4, 8, 16, 32, 64, 64};
    // Failure i is answered by load i + 1, since load 0 is the one from start-up. A retry can
    // begin only on a frame, so one and a half frames of 1/60 second are allowed.
    for (size_t i = 0; i < 7; ++i)
      EXPECT_NEAR(loads[i + 1]["t"].get<double>() - failures[i]["t"].get<double>(), expected[i], 1.5 / 60) << "retry " << i + 1;
    // The eighth failure is the reload after closing. A counter that had not been reset would wait
    // 64 seconds here instead of 2.
    EXPECT_NEAR(loads[9]["t"].get<double>() - failures[7]["t"].get<double>(), 2, 1.5 / 60) << "after the loaded one";
  }
}

TEST_F(AdsTest, ARewardRunsTheNewestCallbackEvenOneSetWhileNoVideoWasReady) {
  // The first load fills and the reload after showing fails, so one video is all there is to play.
  Settings().Behaviour().ads.rewarded.loadSequence = {0, 204};
  StartLoaded();
  Strings granted;
  controller->ShowRewardVideo("First", [&] { granted.push_back("first"); });
  // While the video plays nothing is ready: this call only replaces the callback.
  controller->ShowRewardVideo("Second", [&] { granted.push_back("second"); });
  Run(1.5);
  EXPECT_EQ(granted, Strings{"second"});
  EXPECT_EQ(Count("ads", "showRewardedAd"), 1u);
  // The event was sent when the video was shown, before the second call, so it keeps the first
  // placement.
  EXPECT_EQ(AdEvents().back(), "2 2 First");
}

// Notifications about ad units that are not ours change nothing and say so.
TEST_F(AdsTest, NotificationsForAnotherAdUnitAreIgnored) {
  StartLoaded();
  bool rewarded = false;
  // Set directly, so a reward that got past the ad unit check would be noticed without showing a
  // video.
  controller->rewardDelegate = [&] { rewarded = true; };
  const std::string other = "0123456789abcdef";
  LogCapture log;
  AdInfo info{other, "INTER", "Net", "", 0};
  Ads().onInterstitialLoadFailed.Raise(other, AdError{204, "No fill"});
  Ads().onInterstitialHidden.Raise(other, info);
  Ads().onInterstitialDisplayFailed.Raise(other, AdError{-24, ""}, info);
  Ads().onRewardedAdLoadFailed.Raise(other, AdError{204, "No fill"});
  Ads().onRewardedAdHidden.Raise(other, info);
  Ads().onRewardedAdReceivedReward.Raise(other, AdReward{"coins", 1}, info);
  // Longer than the first retry delay of 2 seconds, so a retry wrongly scheduled above would
  // appear as a second load.
  Run(3);
  EXPECT_FALSE(rewarded);
  EXPECT_EQ(controller->interRetryAttempt, 0);
  EXPECT_EQ(controller->rewardRetryAttempt, 0);
  EXPECT_EQ(Count("ads", "loadInterstitial"), 1u);
  EXPECT_EQ(Count("ads", "loadRewardedAd"), 1u);
  // One warning for each of the six notifications raised.
  EXPECT_EQ(log.Count(LogLevel::Warning, "unknown ad unit \"" + other + "\" ignored"), 6u);
  // Ours still work.
  Ads().onRewardedAdReceivedReward.Raise(kRewarded, AdReward{"coins", 1}, info);
  EXPECT_TRUE(rewarded);
}

TEST_F(AdsTest, ADevelopmentBuildStoresTheBannerAsRemovedForGood) {
  Settings().developmentBuild = true;
  StartLoaded();
  // The build type is turned into a stored setting, so it stays in force when the flag is gone.
  EXPECT_EQ(world.Prefs().GetInt("banner_removed"), 1);
  controller->ShowBaner("Menu");
  controller->ShowInter("Win");
  EXPECT_EQ(Count("ads", "showBanner"), 0u);
  EXPECT_EQ(Count("ads", "showInterstitial"), 1u) << "only the banner goes";

  // The next run, not a development build, with the same store and a fresh SDK.
  services->Destroy();
  // Lets the first controller disappear; while it exists, a new one would remove itself as a
  // second instance.
  Run(2);
  Settings().developmentBuild = false;
  // A new service begins uninitialised, so the next controller goes through the whole start-up
  // again.
  world.EmplaceService<LocalAdMediation>();
  StartLoaded();
  controller->ShowBaner("Menu");
  EXPECT_EQ(world.Prefs().GetInt("banner_removed"), 1);
  // The journal covers both runs, so zero means that the banner was shown in neither.
  EXPECT_EQ(Count("ads", "showBanner"), 0u);
}

TEST_F(AdsTest, ASecondControllerRemovesItsOwnEntity) {
  StartLoaded();
  Entity* second = world.CreateEntity("Services again");
  second->AddComponent<MaxAdsManager>();
  // A Ref turns false once its entity is destroyed, which a raw pointer cannot tell. `second` must
  // not be used after the run below.
  Ref<Entity> secondRef(second);
  Run(0.1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(MaxAdsManager::Instance(), controller);
  EXPECT_EQ(Count("ads", "initializeSdk"), 1u);
}

// The facade shows only when the probe says online and an ad is loaded; otherwise it reports
// a failed show, and a rewarded callback is then neither kept nor run.
TEST_F(AdsTest, TheFacadeReportsAFailedShowWhenOfflineOrNothingIsLoaded) {
  test::LocalServer server;
  struct Case {
    const char* what;
    bool online;
    bool loaded;
    bool shows;
  };
  const Case cases[] = {
      {"offline, loaded", false, true, false},
      {"online, nothing loaded", true, false, false},
      {"online, loaded", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // False only in the first round. Later rounds need the old controller gone and a new SDK, as
    // ads already loaded would spoil the next case.
    if (services) {
      services->Destroy();
      Run(0.1);
      world.EmplaceService<LocalAdMediation>();
    }
    // Probe address and fill are set before Start because the first loads follow soon after it.
    Settings().Behaviour().probeUrl = c.online ? server.Url("/ok") : kNoProbe;
    Settings().Behaviour().ads.interstitial.fill = c.loaded;
    Settings().Behaviour().ads.rewarded.fill = c.loaded;
    Start();
    // The first probe leaves after 5 seconds, so this leaves one second for its answer.
    Run(6);  // past the first probe
    ASSERT_EQ(controller->IsInternetAvailable(), c.online);
    // The journal is shared by all the cases, so each one compares with the counts from just
    // before its own calls.
    const size_t inters = Count("ads", "showInterstitial"), videos = Count("ads", "showRewardedAd");
    const size_t events = AdEvents().size();
    bool rewarded = false;
    facade->ShowInterstitialAdMax("Win");
    Run(1.5);
    facade->ShowRewarded("Retry", [&] { rewarded = true; });
    Run(1.5);
    const Strings all = AdEvents();
    // Cuts off the events of start-up and of earlier cases.
    const Strings sent(all.begin() + static_cast<long>(events), all.end());
    if (c.shows) {
      EXPECT_EQ(sent, (Strings{"2 4 Win", "2 2 Retry"}));
      EXPECT_EQ(Count("ads", "showInterstitial"), inters + 1);
      EXPECT_EQ(Count("ads", "showRewardedAd"), videos + 1);
      EXPECT_TRUE(rewarded);
    } else {
      EXPECT_EQ(sent, (Strings{"3 4 Win", "3 2 Retry"}));
      EXPECT_EQ(Count("ads", "showInterstitial"), inters);
      EXPECT_EQ(Count("ads", "showRewardedAd"), videos);
      EXPECT_FALSE(rewarded);
      // A callback kept after a failed show could be run by a later reward that was not meant for
      // it.
      EXPECT_FALSE(controller->rewardDelegate) << "not stored";
    }
  }
}

// Each return of connectivity asks for every ad once; staying online asks for none.
TEST_F(AdsTest, EveryReturnOfTheNetworkRequestsAllAdsOnce) {
  test::LocalServer server;
  Settings().Behaviour().probeUrl = server.Url("/ok");
  LogCapture log;
  StartLoaded();
  auto requests = [&] { return log.Count(LogLevel::Info, "Ads was requested after network connect"); };
  EXPECT_EQ(requests(), 0u) << "offline until the first probe completes";
  // Together with the 2 seconds of StartLoaded this makes 6, past the first probe at 5.
  Run(4);
  EXPECT_EQ(requests(), 1u) << "the first probe succeeded";
  // One load from start-up and one from the new connection, which asks again even though an ad is
  // already loaded.
  EXPECT_EQ(Count("ads", "loadInterstitial"), 2u);
  EXPECT_EQ(Count("ads", "loadRewardedAd"), 2u);
  // The banner is requested again too, under the same placement as at start-up.
  EXPECT_EQ(AdEvents(), (Strings{"2 6 MainScreen", "2 6 MainScreen"}));
  Run(30);
  EXPECT_EQ(requests(), 1u) << "staying online";
  for (size_t cycle = 2; cycle <= 3; ++cycle) {
    Settings().offline = true;
    // Probes are 5 seconds apart, so 10 seconds include at least one that notices the change.
    Run(10);
    EXPECT_FALSE(controller->IsInternetAvailable());
    // Losing the connection requests nothing; only the return does.
    EXPECT_EQ(requests(), cycle - 1);
    Settings().offline = false;
    Run(10);
    EXPECT_EQ(requests(), cycle);
    // One load from start-up plus one for each connection: the second connection gives 3.
    EXPECT_EQ(Count("ads", "loadInterstitial"), cycle + 1);
  }
}

// The probe: one GET every five seconds of fixed ticks, one at a time.
class ProbeTest : public AdsTest {
 protected:
  ProbeTest() {
    // This address holds its answer back until Release is called, so a test decides when the probe
    // finishes.
    Settings().Behaviour().probeUrl = server.Url("/held");
    // The probe runs alone here, without the controller, so the web calls counted below are its
    // own.
    checker = world.CreateEntity("Probe")->AddComponent<InternetChecker>();
  }
  /// Waits (on the machine's clock, up to two seconds) for the server to be asked `n` times.
  void AwaitHits(int n) {
    // Simulated frames do not wait for the server, which answers on real time, hence the short
    // sleeps. Running out of tries is not an error here; the caller checks the count.
    for (int i = 0; i < 2000 && server.hits < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  test::LocalServer server;
  InternetChecker* checker;
};

TEST_F(ProbeTest, AProbeThatGetsNoAnswerNeitherBlocksFramesNorStartsAnother) {
  // Just short of the 5 second interval; the next step crosses it.
  test::StepSeconds(world, 4.9);
  EXPECT_EQ(Count("web", "get"), 0u);
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(Count("web", "get"), 1u);
  AwaitHits(1);
  ASSERT_EQ(server.hits, 1);
  // Twenty seconds of frames pass while the server holds its answer: none of them waited.
  test::StepSeconds(world, 20);
  EXPECT_EQ(server.answered, 0);
  EXPECT_EQ(Count("web", "get"), 1u) << "no second probe while one is pending";
  EXPECT_FALSE(checker->IsInternetAvilable());

  server.Release();
  // The answer arrives over a real connection, so the frame that sees it is not known in advance.
  // The loop stops at that frame and gives up after 600.
  for (int i = 0; i < 600 && !checker->IsInternetAvilable(); ++i) Run(test::kFrame);
  EXPECT_TRUE(checker->IsInternetAvilable());
  // The cool-down ran on meanwhile: the next probe starts on the next fixed tick.
  Run(2 * test::kFrame);
  EXPECT_EQ(Count("web", "get"), 2u);
}

TEST_F(ProbeTest, TheProbeStandsStillWhileGameTimeDoes) {
  // Released in advance, so the probe is answered as soon as it asks.
  server.Release();
  Run(5.1);
  ASSERT_EQ(Count("web", "get"), 1u);
  world.GetTime().SetTimeScale(0);
  // Six intervals of real time, enough to expose a probe that ignored the pause.
  Run(30);
  EXPECT_EQ(Count("web", "get"), 1u);
  EXPECT_TRUE(checker->IsInternetAvilable()) << "the answer came in on real time";
  world.GetTime().SetTimeScale(1);
  // The first probe left at 5.0 seconds and 0.1 had passed before the pause. 0.1 + 4.8 = 4.9 is
  // still too early, and the 0.3 below brings it to 5.2.
  Run(4.8);
  EXPECT_EQ(Count("web", "get"), 1u);
  Run(0.3);
  EXPECT_EQ(Count("web", "get"), 2u);
}

}  // namespace
