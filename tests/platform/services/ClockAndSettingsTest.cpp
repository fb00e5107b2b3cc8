/*
 * Checks the wall clock, the service settings file, the shipped accounts and the local analytics
 * services. Clock tests cover ISO parsing, calendar arithmetic, extreme dates and the locale's own
 * date forms. Settings tests write a JSON file to a temporary folder, load it and look at both the
 * values and the logged errors. Analytics tests make calls through the public interfaces and read
 * them back from the ServiceWorld's journal, stepping time where an answer comes later.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <locale>

#include "ServiceWorld.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "platform/services/AdMediation.h"
#include "platform/services/LocalAnalytics.h"
#include "platform/services/WallClock.h"
#include "support/TempDir.h"

namespace {
using namespace platform;
using namespace std::chrono_literals;

TEST(WallClock, StartsWhereToldAndAdvancesWithRealTimeNotGameTime) {
  test::ServiceWorld w;
  auto& clock = w.world.Service<WallClock>();
  const auto start = WallClock::ParseIso("2024-12-31T23:59:58");
  ASSERT_TRUE(start);
  clock.SetStart(*start);
  EXPECT_EQ(WallClock::FormatIso(clock.Now()), "2024-12-31T23:59:58");
  w.world.GetTime().SetTimeScale(0);
  // Starting at 23:59:58, 3.1 seconds lead over midnight and into the next year. The time scale is
  // 0, so only real time can have moved the clock, and the remaining 0.1 does not show in a format
  // of whole seconds.
  w.Step(3.1);
  EXPECT_EQ(WallClock::FormatIso(clock.Now()), "2025-01-01T00:00:01");
}

TEST(WallClock, TheDefaultStartIsTheSystemClock) {
  test::ServiceWorld w;
  const auto now = std::chrono::system_clock::now();
  const auto read = w.world.Service<WallClock>().Now();
  // The two readings are taken one after the other, so they can differ slightly; 5 seconds leaves
  // room for a slow machine.
  EXPECT_LT(std::chrono::abs(read - now), 5s);
}

TEST(WallClock, ReadsOnlyWholeValidIsoTimes) {
  // Each text breaks one rule: a day that February lacks, month 13, a space in place of the T,
  // missing seconds, a trailing character, hour 24, and nothing at all. The 29th of February
  // passes below because 2024 is a leap year.
  for (const char* bad : {"2024-02-30T10:00:00", "2024-13-01T10:00:00", "2024-01-01 10:00:00", "2024-01-01T10:00",
                          "2024-01-01T10:00:00x", "2024-01-01T24:00:00", ""})
    EXPECT_FALSE(WallClock::ParseIso(bad)) << bad;
  EXPECT_TRUE(WallClock::ParseIso("2024-02-29T10:00:00"));
}

TEST(WallClock, CalendarHelpersKeepTheTimeOfDay) {
  const auto t = WallClock::FromLocal(2024, 1, 31, 21, 15, 0);
  EXPECT_EQ(WallClock::FormatIso(WallClock::AddDays(t, 1)), "2024-02-01T21:15:00");
  // Replaces the time and keeps the date, even when that goes back: 21:15 becomes 20:00 on the
  // same day, not on the next.
  EXPECT_EQ(WallClock::FormatIso(WallClock::AtTimeOfDay(t, 20, 0, 0)), "2024-01-31T20:00:00");
}

// "The earliest date" (year 1) and far future ones are held where the difference of any two
// dates still fits the clock: it is a long time ago, never a negative or wrapped span.
TEST(WallClock, DatesFarFromNowKeepTheirOrderAndTheirDistancesFit) {
  const auto earliest = WallClock::FromLocal(1, 1, 1, 0, 0, 0);
  const auto latest = WallClock::FromLocal(9999, 12, 31, 23, 59, 59);
  const auto now = std::chrono::system_clock::now();
  EXPECT_LT(earliest, WallClock::FromLocal(1900, 1, 1, 0, 0, 0));
  EXPECT_GT(latest, WallClock::FromLocal(2100, 1, 1, 0, 0, 0));
  // The span is turned into days and only has to exceed 150 years, because the earliest date is
  // held at a limit and not at its true place.
  EXPECT_GT(std::chrono::duration_cast<std::chrono::hours>(now - earliest).count() / 24, 150 * 365);
  EXPECT_GT((latest - earliest).count(), 0);
  // FromLocal moves a date that is too early to the limit, whereas ParseIso refuses it. Text read
  // from outside therefore never turns silently into a different date.
  EXPECT_FALSE(WallClock::ParseIso("0001-01-01T00:00:00")) << "a date the clock cannot hold is not read as another";
}

// The locale's general and short date forms read back to what was written, in the C locale
// and in any other the machine has.
TEST(WallClock, GeneralAndShortDateFormsRoundTripInTheCurrentLocale) {
  // A default-constructed std::locale is a copy of the current global one, kept here to be put
  // back at the end.
  const std::locale saved;
  std::vector<std::string> names = {"C"};
  for (const char* other : {"C.utf8", "en_US.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8"}) {
    try {
      // The constructor throws when the machine lacks this locale, and the name is then left out.
      // "C" exists everywhere, so at least one locale is tested.
      std::locale probe(other);
      names.push_back(other);
    } catch (const std::runtime_error&) {
    }
  }
  const auto t = WallClock::FromLocal(2023, 11, 5, 8, 7, 6);
  for (const auto& name : names) {
    // Setting a named global locale changes the C library's locale as well, so formatting through
    // either library follows it.
    std::locale::global(std::locale(name.c_str()));
    const std::string general = WallClock::FormatGeneral(t);
    const auto back = WallClock::ParseGeneral(general);
    ASSERT_TRUE(back) << name << ": " << general;
    EXPECT_EQ(*back, t) << name << ": " << general;
    const std::string shortDate = WallClock::FormatShortDate(t);
    const auto day = WallClock::ParseShortDate(shortDate);
    ASSERT_TRUE(day) << name << ": " << shortDate;
    // The short form carries no time of day, so reading it back gives midnight and not 08:07:06.
    EXPECT_EQ(WallClock::FormatIso(*day), "2023-11-05T00:00:00") << name;
    EXPECT_FALSE(WallClock::ParseGeneral("not a date")) << name;
    EXPECT_FALSE(WallClock::ParseShortDate(general + " and more")) << name;
  }
  // The global locale belongs to the whole process, so leaving it changed would affect tests that
  // run later.
  std::locale::global(saved);
}

// The --services file.
struct SettingsFile : ::testing::Test {
  test::TempDir dir;
  test::ServiceWorld w;
  // Replaces the previous text, since the name is the same each time. The temporary stream closes
  // at the end of its statement, so the text is in the file before the path is returned.
  std::filesystem::path Write(const std::string& text) {
    auto file = dir.Path() / "services.json";
    std::ofstream(file) << text;
    return file;
  }
};

TEST_F(SettingsFile, SetsEachSectionAndKeepsDefaultsForWhatItLeavesOut) {
  auto file = Write(R"({"probeUrl": "http://127.0.0.1:9/x",
    "ads": {"initializeDelay": 3, "rewarded": {"loadSequence": [204, 0], "revenue": 0.5}},
    "review": {"launchError": 2}})");
  ASSERT_TRUE(w.Settings().LoadFile(file));
  const auto& b = w.Settings().Behaviour();
  EXPECT_EQ(w.Settings().ProbeUrl(), "http://127.0.0.1:9/x");
  EXPECT_EQ(b.ads.initializeDelay, 3);
  EXPECT_EQ(b.ads.rewarded.loadSequence, (std::vector<int>{204, 0}));
  EXPECT_EQ(b.ads.rewarded.revenue, 0.5);
  // The file has an "ads" section but says nothing of interstitials, so a section that is only
  // partly given must keep the defaults of the rest.
  EXPECT_TRUE(b.ads.interstitial.fill);
  EXPECT_EQ(b.review.launchError, 2);
  EXPECT_EQ(b.review.requestError, 0);
}

TEST_F(SettingsFile, AMalformedFileGivesOneErrorLineWithThePlaceAndKeepsTheDefaults) {
  struct Case {
    const char* text;
    const char* place;
  };
  // In order: a syntax error, reported by line; a text where a boolean belongs; a number too large
  // for a double; a number that fits a double but is refused as a timeout; and an array where an
  // object belongs. The place is a piece of text that the one error line must contain.
  for (const Case c : {Case{"{\"ads\": {\"initializeDelay\": 3,,}}", "1:"},
                       Case{"{\"ads\": {\"interstitial\": {\"fill\": \"yes\"}}}", "fill"},
                       Case{"{\"review\": {\"requestDelay\": 1e400}}", "services.json"},
                       Case{"{\"web\": {\"timeoutSeconds\": 1e300}}", "/web/timeoutSeconds"},
                       Case{"[1, 2]", "services.json"}}) {
    // A new capture for each case, so the count of one error covers this load alone.
    LogCapture capture;
    EXPECT_FALSE(w.Settings().LoadFile(Write(c.text))) << c.text;
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_EQ(capture.Count(LogLevel::Error, "services.json"), 1u) << capture.Lines()[0].text;
    EXPECT_EQ(capture.Count(LogLevel::Error, c.place), 1u) << capture.Lines()[0].text;
    // The first case gives initializeDelay as 3 before its syntax error, and the default of 1 must
    // survive. All cases share one settings object, so a value applied by a failed load would also
    // show up in the later ones.
    EXPECT_EQ(w.Settings().Behaviour().ads.initializeDelay, 1) << c.text;
    EXPECT_TRUE(w.Settings().Behaviour().ads.interstitial.fill) << c.text;
  }
  LogCapture capture;
  EXPECT_FALSE(w.Settings().LoadFile(dir.Path() / "missing.json"));
  EXPECT_EQ(capture.Count(LogLevel::Error, "missing.json"), 1u);
}

// The shipped accounts: placeholders of the documented forms, and a probe on this machine.
TEST(Accounts, TheShippedFileHasEveryValueInItsForm) {
  World world;
  // Put in place before the accounts are asked for, so that they come from the shipped content
  // folder.
  world.EmplaceService<ResourceLoader>(std::filesystem::path(KELMONT_CONTENT_DIR));
  const auto& a = world.Service<ServiceSettings>().Accounts();
  // True when s holds no character outside chars. An empty text passes as well, which is why the
  // checks of form go together with checks of size.
  auto only = [](const std::string& s, const char* chars) { return s.find_first_not_of(chars) == std::string::npos; };
  const char* lowerDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  EXPECT_EQ(a.sdkKey.size(), 86u);
  EXPECT_TRUE(only(a.sdkKey, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"));
  for (const auto* unit : {&a.interstitialAdUnit, &a.rewardedAdUnit, &a.bannerAdUnit}) {
    EXPECT_EQ(unit->size(), 16u);
    EXPECT_TRUE(only(*unit, "0123456789abcdef")) << *unit;
  }
  EXPECT_EQ(a.attributionAppToken.size(), 12u);
  EXPECT_TRUE(only(a.attributionAppToken, lowerDigits));
  for (const char* key : {"app_open", "retention", "playtime_5", "playtime_400", "ad_revenue_05_usd", "ad_revenue_15_usd",
                          "ecpm_5_usd", "ecpm_100_usd", "ad_impressions_1", "ad_impressions_500"}) {
    const std::string& token = a.TokenOf(key);
    EXPECT_EQ(token.size(), 6u) << key;
    EXPECT_TRUE(only(token, lowerDigits)) << key;
  }
  // The sum of 35 catches a key that was added or dropped, which the sample of names above would
  // not notice.
  EXPECT_EQ(a.attributionTokens.size(), 2u + 8u + 8u + 8u + 9u);
  EXPECT_TRUE(a.TokenOf("no_such_key").empty());
  EXPECT_TRUE(a.probeUrl.starts_with("http://127.0.0.1:")) << a.probeUrl;
  EXPECT_FALSE(a.applicationIdentifier.empty());
}

// The analytics stand-ins: calls become journal lines with their arguments, and the
// dependency check completes later.
TEST(AnalyticsStandIns, RecordEveryCallWithItsArguments) {
  test::ServiceWorld w;
  GameAnalytics::Of(w.world).ProgressionEvent(ProgressionStatus::Start, "level_7");
  GameAnalytics::Of(w.world).AdEvent(AdAction::FailedShow, AdType::Interstitial, "MAX", "Win");
  AppMetrics::Of(w.world).ReportEvent("level_7_started");
  AppMetrics::Of(w.world).ReportProfile(UserProfile().Apply("PlayTime", 10).Apply("Rewarded Density", 3));
  Attribution::Of(w.world).TrackEvent("abc123");
  EventAnalytics::Of(w.world).LogEvent("total_revenue", {{"value", 0.02}, {"currency", "USD"}});
  SocialEvents::Of(w.world).LogAppEvent("Ad Revenue", 0.0f, {{"AdRevenue", "0.02"}});
  // Gives the first line of a service's journal. The at() call throws when the service recorded
  // nothing, so the test fails there instead of reading past the end.
  auto line = [&](const char* service) { return w.Lines(service).at(0); };
  EXPECT_EQ(line("gameEvents")["call"], "progressionEvent");
  // Enum values are written as numbers: Start appears as 1, and below FailedShow as 3 and
  // Interstitial as 4. Changing the order of those enums would change the journal.
  EXPECT_EQ(line("gameEvents")["args"], nlohmann::json::parse(R"({"status":1,"progression":"level_7"})"));
  EXPECT_EQ(w.Lines("gameEvents").at(1)["args"],
            nlohmann::json::parse(R"({"action":3,"adType":4,"adSdkName":"MAX","placement":"Win"})"));
  EXPECT_EQ(line("appMetrics")["args"], nlohmann::json::parse(R"({"name":"level_7_started"})"));
  EXPECT_EQ(w.Lines("appMetrics").at(1)["args"],
            nlohmann::json::parse(R"({"attributes":{"PlayTime":10.0,"Rewarded Density":3.0}})"));
  EXPECT_EQ(line("attribution")["args"], nlohmann::json::parse(R"({"token":"abc123"})"));
  EXPECT_EQ(line("eventAnalytics")["args"],
            nlohmann::json::parse(R"({"name":"total_revenue","parameters":{"value":0.02,"currency":"USD"}})"));
  EXPECT_EQ(line("social")["args"],
            nlohmann::json::parse(R"({"name":"Ad Revenue","valueToSum":0.0,"parameters":{"AdRevenue":"0.02"}})"));
}

TEST(AnalyticsStandIns, TheDependencyCheckCompletesLaterWithTheConfiguredStatus) {
  for (DependencyStatus status : {DependencyStatus::Available, DependencyStatus::UnavailableMissing}) {
    // A new world for each status, so that an instance made available in one round cannot carry
    // over to the next.
    test::ServiceWorld w;
    w.Settings().Behaviour().eventAnalytics.dependencyStatus = static_cast<int>(status);
    auto& analytics = EventAnalytics::Of(w.world);
    auto check = analytics.CheckAndFixDependencies();
    // The check is returned at once and still open. The caller keeps the pointer and looks at
    // isDone as time passes; status is read only after that.
    EXPECT_FALSE(check->isDone);
    EXPECT_TRUE(analytics.DefaultInstance().name.empty());
    w.Step(0.3);
    ASSERT_TRUE(check->isDone);
    EXPECT_EQ(check->status, status);
    // The default instance gets its name only when the status is Available. After any other result
    // it stays empty, though the check itself is done.
    EXPECT_EQ(analytics.DefaultInstance().name.empty(), status != DependencyStatus::Available);
  }
  EXPECT_EQ(ToString(DependencyStatus::UnavailableMissing), "UnavailableMissing");
}

TEST(AnalyticsStandIns, GameEventsSeeAdImpressionsOnlyOnceSubscribed) {
  test::ServiceWorld w;
  auto& ads = AdMediation::Of(w.world);
  auto& game = w.world.Service<LocalGameAnalytics>();
  w.Settings().Behaviour().ads.initializeDelay = 0;
  ads.InitializeSdk();
  // Even with a delay of 0, a frame has to pass before the service counts as initialised and a
  // load can succeed.
  w.Frame();
  ads.LoadInterstitial("i");
  w.Step(1);
  ads.ShowInterstitial("i");
  w.Step(2);
  EXPECT_EQ(game.AdImpressionsSeen(), 0);
  game.SubscribeToAdImpressions();
  // The first show used up its ad, so a second one must be loaded. The count ends at 1 and not 2,
  // because the impression from before the subscription is not made up for.
  ads.LoadInterstitial("i");
  w.Step(1);
  ads.ShowInterstitial("i");
  w.Step(2);
  EXPECT_EQ(game.AdImpressionsSeen(), 1);
  EXPECT_EQ(w.Lines("gameEvents").back()["args"]["revenue"], 0.01);
}

}  // namespace
