/*
 * Tests two trackers that turn play time and ad impressions into one-time achievements and
 * analytics reports. Input comes from stepped game time, from values written to the preferences
 * and from ad revenue events raised by hand; results are read from the preferences, the captured
 * log and the services' journal. The journal grows through a whole test, so checks on one step
 * note its length first. Unlock flags live in the preferences and must outlast a restart, which
 * the fixture imitates by resetting the statics and building a new entity.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monetization/MonetizationRegistration.h"
#include "monetization/achievements/ImpressionAchivements.h"
#include "monetization/achievements/PlaytimeAchivements.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/services/LocalAdMediation.h"
#include "platform/storage/Preferences.h"
#include "support/MonetizationWorld.h"

using Quillon::Internal::Analytics::ImpressionAchivements;
using Quillon::Internal::Analytics::PlaytimeAchivements;
using namespace platform;
using Strings = std::vector<std::string>;

namespace {

// The three pointers stay null until Start runs. Restart replaces them, so a tracker pointer
// copied earlier must not be used after it.
class AchievementsTest : public test::MonetizationWorld {
 protected:
  /// The entity as content places it: the impression tracker beside the play-time one.
  void Start() {
    entity = world.CreateEntity("Achievements");
    impressions = entity->AddComponent<ImpressionAchivements>();
    playtime = entity->AddComponent<PlaytimeAchivements>();
    world.StepFrame(test::kFrame);
  }
  /// As a fresh process would find the store: the layer's statics reset, a new entity.
  void Restart() {
    entity->Destroy();
    // A frame passes so that the old entity is gone before the statics are reset; otherwise the
    // old trackers could still act beside the new ones.
    world.StepFrame(test::kFrame);
    Monetization::ResetMonetizationStatics();
    Start();
  }
  // The store keeps seconds inside a small JSON object: 4 minutes become {"value":240}.
  void SetPlayedMinutes(int minutes) { world.Prefs().SetString("playTime", "{\"value\":" + std::to_string(minutes * 60) + "}"); }
  /// The names logged to event analytics since line `from`, those starting with `prefix`.
  Strings Events(const std::string& prefix, size_t from = 0) const {
    // `from` counts only the event analytics logEvent lines, not all lines of the journal, so it
    // has to come from the size of that same selection.
    Strings out;
    auto lines = Journal("eventAnalytics", "logEvent");
    for (size_t i = from; i < lines.size(); ++i) {
      std::string name = lines[i]["args"]["name"];
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    return out;
  }
  Strings Tokens() const {
    Strings out;
    for (auto& j : Journal("attribution", "trackEvent")) out.push_back(j["args"]["token"]);
    return out;
  }
  // The default -1 tells a flag that was never written from one stored as locked, which is 0.
  int Flag(const std::string& prefix, int n) const { return world.Prefs().GetInt(prefix + std::to_string(n), -1); }

  Entity* entity = nullptr;
  ImpressionAchivements* impressions = nullptr;
  PlaytimeAchivements* playtime = nullptr;
};

// Play time.

TEST_F(AchievementsTest, AFirstStartStoresEveryFlagAsLockedAndCountsWholeMinutesOfGameTime) {
  Start();
  for (int n = 0; n < 8; ++n) EXPECT_EQ(Flag("playTimeAchivements_", n), 0) << n;
  LogCapture log;
  test::StepSeconds(world, 59);
  EXPECT_EQ(Count("appMetrics", "reportProfile"), 0u);
  // 59 + 1.1 seconds passes the minute mark by a tenth, a margin for the rounding of frame times.
  test::StepSeconds(world, 1.1);
  ASSERT_EQ(Count("appMetrics", "reportProfile"), 1u);
  EXPECT_EQ(Journal("appMetrics", "reportProfile")[0]["args"]["attributes"], (nlohmann::json{{"PlayTime", 1}}));
  EXPECT_EQ(Calls().back(), "appMetrics.sendEventsBuffer");
  EXPECT_EQ(log.Count(LogLevel::Info, "[Quillon SDK] <color=blue>PlayTime: 1 min.</color>"), 1u);
  // Saved as soon as the minute is full, in seconds.
  EXPECT_EQ(world.Prefs().GetString("playTime"), "{\"value\":60}");

  // Standing still: nothing counts.
  world.GetTime().SetTimeScale(0);
  test::StepSeconds(world, 120);
  EXPECT_EQ(Count("appMetrics", "reportProfile"), 1u);
  world.GetTime().SetTimeScale(1);
  // Had the 120 paused seconds counted, the second report would have come too early and carried
  // more than 2.
  test::StepSeconds(world, 60.1);
  EXPECT_EQ(Journal("appMetrics", "reportProfile")[1]["args"]["attributes"]["PlayTime"], 2);
}

TEST_F(AchievementsTest, EveryTwentyFiveMinutesUpToAHundredSendAPlayTimeEvent) {
  struct Case {
    int from;
    const char* event;  // empty: none
  };
  // `from` is the minute before the one being played, so 24 leads to 25. 124 leads to 125, a
  // multiple of 25 but above 100; 25 and 0 lead to 26 and 1, which are no multiples.
  const Case cases[] = {{24, "PlayTime:25minutes"}, {49, "PlayTime:50minutes"}, {74, "PlayTime:75minutes"},
                        {99, "PlayTime:100minutes"}, {124, ""}, {25, ""}, {0, ""}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    // Written while the tracker is running. The expected events appear only if it works from the
    // stored value and not from one remembered since Start.
    SetPlayedMinutes(c.from);
    const size_t before = Journal("eventAnalytics", "logEvent").size();
    // Passes exactly one minute mark each round: seven rounds make 420.35 seconds, so the small
    // surplus never adds up to an extra minute.
    test::StepSeconds(world, 60.05);
    EXPECT_EQ(Events("PlayTime:", before), *c.event ? Strings{c.event} : Strings{});
  }
}

TEST_F(AchievementsTest, PlayTimeAchievementsUnlockOncePastTheirThresholdInListOrder) {
  // Stored before Start, so the first minute played is the fifth.
  SetPlayedMinutes(4);
  Start();
  LogCapture log;
  test::StepSeconds(world, 60.05);
  EXPECT_TRUE(Events("PlayTime_").empty()) << "minute 5 is not past 5";
  // Minute 6 is the first that is greater than 5; the comparison is strict.
  test::StepSeconds(world, 60);
  EXPECT_EQ(Events("PlayTime_"), Strings{"PlayTime_5"});
  EXPECT_EQ(Tokens(), Strings{"0sma2s"});
  EXPECT_EQ(Flag("playTimeAchivements_", 5), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "Achivement unlocked and send: PlayTime_5"), 1u);

  // One more minute makes 400, which passes every threshold from 10 to 250 within a single check
  // but not 400 itself. The unlocks must then come out in rising order.
  SetPlayedMinutes(399);
  test::StepSeconds(world, 60);
  EXPECT_EQ(Events("PlayTime_"), (Strings{"PlayTime_5", "PlayTime_10", "PlayTime_20", "PlayTime_40", "PlayTime_80",
                                          "PlayTime_150", "PlayTime_250"}));
  EXPECT_EQ(Tokens(), (Strings{"0sma2s", "llqyck", "gavjsg", "9u5xwq", "xnizwk", "ra4uze", "pz1qss"}));
  // Numbers 5, 6, 7, 0, 1, 2, 3 unlocked; 4 (400 minutes) not yet.
  for (int n : {5, 6, 7, 0, 1, 2, 3}) EXPECT_EQ(Flag("playTimeAchivements_", n), 1) << n;
  // The stored numbers do not follow the size of the threshold: 5 minutes has number 5, 400
  // minutes has number 4. They name keys in players' preferences, so renumbering them would mix up
  // saved unlocks.
  EXPECT_EQ(Flag("playTimeAchivements_", 4), 0);
  test::StepSeconds(world, 60);
  EXPECT_EQ(Events("PlayTime_").back(), "PlayTime_400");
  EXPECT_EQ(Flag("playTimeAchivements_", 4), 1);
  test::StepSeconds(world, 120);
  EXPECT_EQ(Events("PlayTime_").size(), 8u) << "each once";

  // A restart reads the flags back and reports none again.
  Restart();
  // 501 minutes would pass all eight thresholds again, so only the flags read back from the store
  // can hold the reports down.
  SetPlayedMinutes(500);
  test::StepSeconds(world, 60.05);
  EXPECT_EQ(Events("PlayTime_").size(), 8u);
  EXPECT_EQ(Tokens().size(), 8u);
}

// Density is whole minutes divided by impressions with the fraction dropped: 10 / 3 = 3, 10 / 4 =
// 2, 10 / 20 = 0. A kind with no impressions is left out of the profile, so there is no division
// by zero.
TEST_F(AchievementsTest, TheProfileCarriesMinutesPerImpressionOfEachKindThatHasAny) {
  struct Case {
    int rewarded, inter;
    nlohmann::json attributes;
  };
  const Case cases[] = {
      {3, 0, {{"PlayTime", 10}, {"Rewarded Density", 3}}},
      {0, 4, {{"PlayTime", 10}, {"Inter Density", 2}}},
      {20, 1, {{"PlayTime", 10}, {"Rewarded Density", 0}, {"Inter Density", 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes.dump());
    // The counters are written before the restart because the impression tracker takes them from
    // the store when it starts.
    world.Prefs().SetInt("userRewardedImpressions", c.rewarded);
    world.Prefs().SetInt("userInterImpressions", c.inter);
    // Nine stored minutes plus the one played below give the 10 in each expected profile.
    SetPlayedMinutes(9);
    if (entity) Restart();
    else Start();
    test::StepSeconds(world, 60.05);
    EXPECT_EQ(Journal("appMetrics", "reportProfile").back()["args"]["attributes"], c.attributes);
  }
}

// Impressions.

class ImpressionTest : public AchievementsTest {
 protected:
  // Starts the trackers before each test body, so bodies only need to raise revenue events.
  ImpressionTest() { Start(); }
  LocalAdMediation& Ads() { return world.Service<LocalAdMediation>(); }
  void Rewarded(double revenue) {
    // Raises the mediation's revenue event directly, so no ad has to be loaded or shown. The
    // revenue is that of this single impression, in dollars.
    Ads().onRewardedAdRevenuePaid.Raise("b656a4d2bad821df", AdInfo{"b656a4d2bad821df", "REWARDED", "Net", "Retry", revenue});
  }
  void Inter(double revenue) {
    Ads().onInterstitialRevenuePaid.Raise("fd55911ea2cbd390", AdInfo{"fd55911ea2cbd390", "INTER", "Net", "", revenue});
  }
  /// What each call since line `from` sent, as "service.call name".
  Strings Sent(size_t from) const {
    // `from` here is a line number of the whole journal, across all services, unlike the one
    // Events takes.
    Strings out;
    std::ifstream in(dir / "journal.jsonl");
    size_t i = 0;
    for (std::string line; std::getline(in, line); ++i) {
      if (i < from) continue;
      auto j = nlohmann::json::parse(line);
      std::string what = j["service"].get<std::string>() + "." + j["call"].get<std::string>();
      // Services store the event's name under different keys, so each is tried. A call that has
      // none of them comes out as plain "service.call".
      if (j["args"].contains("name")) what += " " + j["args"]["name"].get<std::string>();
      if (j["args"].contains("eventName")) what += " " + j["args"]["eventName"].get<std::string>();
      if (j["args"].contains("token")) what += " " + j["args"]["token"].get<std::string>();
      out.push_back(what);
    }
    return out;
  }
  std::vector<int> Unlocked() const {
    std::vector<int> out;
    for (int n = 0; n <= 24; ++n)
      if (Flag("impressionAchivement_", n) == 1) out.push_back(n);
    return out;
  }
};

TEST_F(ImpressionTest, AFirstStartStoresZeroCountersAndLockedFlags) {
  // Reading with the default -1 proves that the zeros were really stored.
  for (const char* key : {"userRewardedImpressions", "userInterImpressions"}) EXPECT_EQ(world.Prefs().GetInt(key, -1), 0);
  for (const char* key : {"userRewardedAdRevenue", "userRewardedECPM", "userInterAdRevenue", "userInterECPM"})
    EXPECT_EQ(world.Prefs().GetFloat(key, -1), 0);
  for (int n = 0; n <= 24; ++n) EXPECT_EQ(Flag("impressionAchivement_", n), 0) << n;
}

TEST_F(ImpressionTest, TheFirstRewardedImpressionReportsItselfThenUnlocksInListOrder) {
  // Marks the end of the start-up calls, so that the list below begins with this impression.
  const size_t from = Calls().size();
  LogCapture log;
  Rewarded(0.02);
  // Order matters here: the impression itself is reported in full before any unlock. Each unlock
  // then sends its own group, and the impression count adds a game analytics design event that the
  // eCPM unlocks do not have.
  EXPECT_EQ(Sent(from), (Strings{
                            "social.logAppEvent Ad Revenue",
                            "eventAnalytics.logEvent ad_impression_mediation",
                            "eventAnalytics.logEvent ad_impression",
                            "eventAnalytics.logEvent total_revenue",
                            "appMetrics.reportEvent ad_impression_mediation",
                            "eventAnalytics.logEvent ad_reward",
                            // eCPM 20 passes 5 and 15
                            "eventAnalytics.logEvent ecpm_5_usd",
                            "appMetrics.reportEvent impressionAchivements",
                            "social.logAppEvent achievement_unlocked",
                            "attribution.trackEvent g3awm3",
                            "eventAnalytics.logEvent ecpm_15_usd",
                            "appMetrics.reportEvent impressionAchivements",
                            "social.logAppEvent achievement_unlocked",
                            "attribution.trackEvent tvw78u",
                            // one impression
                            "eventAnalytics.logEvent ad_impressions_1",
                            "appMetrics.reportEvent impressionAchivements",
                            "social.logAppEvent achievement_unlocked",
                            "gameEvents.designEvent ad_impressions_1",
                            "attribution.trackEvent hnlnh6",
                        }));
  // eCPM is revenue per thousand impressions: 0.02 / 1 * 1000 = 20. That unlocks numbers 0 and 1,
  // and the first impression unlocks 16; a revenue of 0.02 unlocks nothing.
  EXPECT_EQ(Unlocked(), (std::vector<int>{0, 1, 16}));
  EXPECT_EQ(world.Prefs().GetInt("userRewardedImpressions"), 1);
  EXPECT_FLOAT_EQ(world.Prefs().GetFloat("userRewardedAdRevenue"), 0.02f);
  EXPECT_FLOAT_EQ(world.Prefs().GetFloat("userRewardedECPM"), 20);

  // Index 1 is the second event of the list above, ad_impression; index 0 is the mediation
  // variant.
  auto impression = Journal("eventAnalytics", "logEvent")[1]["args"]["parameters"];
  EXPECT_EQ(impression, (nlohmann::json{{"ad_platform", "max"}, {"ad_source", "Net"}, {"ad_unit_name", "b656a4d2bad821df"},
                                        {"ad_format", "rewarded video"}, {"currency", "USD"}, {"value", 0.02}}));
  auto reports = Journal("appMetrics", "reportEvent");
  // reports[0] is the impression itself, so the unlocks start at 1: two for eCPM, then one for the
  // impression count.
  EXPECT_EQ(reports[1]["args"]["parameters"], (nlohmann::json{{"eCPM", "> 5$"}}));
  EXPECT_EQ(reports[3]["args"]["parameters"], (nlohmann::json{{"Ad Impressions", "> 1"}}));
  auto social = Journal("social", "logAppEvent");
  EXPECT_EQ(social[0]["args"]["parameters"], (nlohmann::json{{"AdRevenue", "0.02"}}));
  EXPECT_EQ(social[0]["args"]["valueToSum"], 0);
  // An unlock carries the value reached, 20, and not the threshold 5 that it passed. social[0] is
  // the revenue event, so the unlocks again start at 1.
  EXPECT_FLOAT_EQ(social[1]["args"]["valueToSum"].get<float>(), 20);
  EXPECT_FLOAT_EQ(social[3]["args"]["valueToSum"].get<float>(), 1);
  EXPECT_EQ(log.Count(LogLevel::Warning, "[Quillon SDK] Achivement unlocked and send: eCPM > 15$"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "[Quillon SDK] Achivement unlocked and send: ad_impressions_1"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Info, "OnRewardedAdDisplayedEvent: b656a4d2bad821df"), 1u);
}

TEST_F(ImpressionTest, AnInterstitialCountsApartWithoutARewardEventAndTheHalfDollarKeyDropsItsPoint) {
  LogCapture log;
  Inter(0.6);
  EXPECT_TRUE(Events("ad_reward").empty());
  EXPECT_EQ(world.Prefs().GetInt("userInterImpressions"), 1);
  EXPECT_EQ(world.Prefs().GetInt("userRewardedImpressions"), 0);
  EXPECT_FLOAT_EQ(world.Prefs().GetFloat("userInterECPM"), 600);
  // Revenue 0.6 passes 0.5; eCPM 600 every eCPM threshold; one impression.
  EXPECT_EQ(Unlocked(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 16}));
  EXPECT_EQ(Events("ad_revenue_"), Strings{"ad_revenue_05_usd"});
  auto revenue = Journal("eventAnalytics", "logEvent");
  // Looked up by name, since this impression sets off many unlock events and a fixed index would
  // depend on all of them.
  auto it = std::find_if(revenue.begin(), revenue.end(), [](auto& j) { return j["args"]["name"] == "ad_revenue_05_usd"; });
  ASSERT_NE(it, revenue.end());
  // The parameter keeps the decimal point and is text; only the event name loses the point.
  EXPECT_EQ((*it)["args"]["parameters"], (nlohmann::json{{"currency", "USD"}, {"value", "0.5"}}));
  EXPECT_EQ(Tokens().front(), "u9tahe");
  EXPECT_EQ(log.Count(LogLevel::Warning, "[Quillon SDK] Achivement unlocked and send: ad_revenue_0.5$"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "total rev: 0.6 ecpm: 600 impression: 1"), 1u);
  EXPECT_EQ(Journal("eventAnalytics", "logEvent")[0]["args"]["parameters"]["ad_format"], "fullscreen");
}

TEST_F(ImpressionTest, CountsAndUnlocksSurviveARestartAndNothingIsReportedTwice) {
  // After these two the totals are 2 impressions and 0.03 dollars, an eCPM of 15. Unlocks are
  // judged on the sum of both kinds, while the store keeps each kind apart.
  Rewarded(0.02);
  Inter(0.01);
  const auto unlocked = Unlocked();
  const size_t tokens = Tokens().size();
  Restart();
  EXPECT_EQ(impressions->RewardedImpressions(), 1);
  EXPECT_EQ(impressions->InterImpressions(), 1);
  Rewarded(0.01);
  // T = 3, R = 0.04, E = 13.3: nothing new is passed.
  EXPECT_EQ(Unlocked(), unlocked);
  EXPECT_EQ(Tokens().size(), tokens);
  EXPECT_EQ(world.Prefs().GetInt("userRewardedImpressions"), 2);
  // 0.02 + 0.01; the interstitial's 0.01 went to its own key.
  EXPECT_FLOAT_EQ(world.Prefs().GetFloat("userRewardedAdRevenue"), 0.03f);
}

TEST_F(ImpressionTest, AThresholdPassedBeforeTheComponentExistedUnlocksAtTheNextImpression) {
  // Four impressions from an earlier install of the tracker, with their flags still locked.
  world.Prefs().SetInt("userRewardedImpressions", 4);
  Restart();
  // An impression that earns nothing still counts, which takes the total from 4 to 5. Reaching an
  // impression threshold is enough, whereas a play-time threshold has to be exceeded.
  Rewarded(0);
  // T = 5 passes 1 and 5 (numbers 16, 17); revenue and eCPM stay at 0.
  EXPECT_EQ(Unlocked(), (std::vector<int>{16, 17}));
  EXPECT_EQ(Events("ad_impressions_"), (Strings{"ad_impressions_1", "ad_impressions_5"}));
}

}  // namespace
