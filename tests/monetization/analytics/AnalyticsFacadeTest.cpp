/*
 * Drives the analytics facade and the app-open script inside a test world and judges them by what
 * reaches the service journal, not by return values. The first fixture builds the facade in its
 * constructor, so the session's opening calls are already in the journal when a test body starts.
 * The second one imitates several starts of the application within one world: the clock is moved,
 * a new script runs for a frame, and the preferences carry the launch date from one start to the
 * next. As the journal keeps growing, the tests count its lines first and look at what was added.
 */
#include <gtest/gtest.h>

#include <functional>

#include "monetization/analytics/AnalyticsManager.h"
#include "monetization/analytics/OpenEventScript.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "support/MonetizationWorld.h"

using ThirdParty::Analytics::AnalyticsManager;
using Quillon::Internal::Scripts::OpenEventScript;
using namespace platform;

namespace {

class AnalyticsFacadeTest : public test::MonetizationWorld {
 protected:
  AnalyticsFacadeTest() { facade = world.CreateEntity("Analytics")->AddComponent<AnalyticsManager>(); }
  AnalyticsManager* facade;
};

TEST_F(AnalyticsFacadeTest, CreationInitialisesAndOpensTheSessionAndQuittingClosesIt) {
  EXPECT_EQ(Calls(), (std::vector<std::string>{"gameEvents.initialize", "gameEvents.startSession"}));
  EXPECT_EQ(facade->GetEntity().GetScene(), &world.PersistentScene());
  world.NotifyApplicationPause(true);
  world.NotifyApplicationPause(false);
  EXPECT_EQ(Calls().size(), 2u) << "pause and resume send nothing";
  world.NotifyApplicationQuit();
  EXPECT_EQ(Calls().back(), "gameEvents.endSession");
}

struct Occurrence {
  const char* what;
  std::function<void(AnalyticsManager&)> call;
  // An array of two: element 0 is compared with the call name and element 1 with the whole args
  // object, so an extra argument fails the row as well.
  nlohmann::json gameEvent;  // call and args of the game-analytics line
  std::string metricsEvent;
};

TEST_F(AnalyticsFacadeTest, EachOccurrenceGoesToGameAnalyticsThenToAppMetricsVerbatim) {
  // A gameEvent's outer braces begin with a plain string, so nlohmann builds an array; the inner
  // braces hold string-keyed pairs and become an object. The number is pasted in as it comes:
  // "007" keeps its zeros, and an empty one leaves the two underscores of "level__failed".
  const Occurrence table[] = {
      {"level started", [](auto& a) { a.LevelStarted("7"); }, {"progressionEvent", {{"status", 1}, {"progression", "level_7"}}}, "level_7_started"},
      {"level failed, empty number", [](auto& a) { a.LevelFailed(""); }, {"progressionEvent", {{"status", 3}, {"progression", "level_"}}}, "level__failed"},
      {"level complete, no added zeros", [](auto& a) { a.LevelComplete("007"); }, {"progressionEvent", {{"status", 2}, {"progression", "level_007"}}}, "level_007_completed"},
      {"tutorial start", [](auto& a) { a.TutorialStart("1", "aim"); }, {"designEvent", {{"eventName", "Tutorial:1:aim:start"}}}, "Tutorial:1:aim:start"},
      {"tutorial complete", [](auto& a) { a.TutorialComplete("2", "move"); }, {"designEvent", {{"eventName", "Tutorial:2:move:complete"}}}, "Tutorial:2:move:complete"},
      {"win reward declined", [](auto& a) { a.WinRewardNotTaken(); }, {"designEvent", {{"eventName", "NoThanksWin"}}}, "NoThanksWin"},
      {"lose reward declined", [](auto& a) { a.LoseRewardNotTaken(); }, {"designEvent", {{"eventName", "NoThanksLose"}}}, "NoThanksLose"},
      {"first bag spawned", [](auto& a) { a.FirstBagSpawned(); }, {"designEvent", {{"eventName", "FirstBagSpawned"}}}, "FirstBagSpawned"},
      {"first bag sold", [](auto& a) { a.FirstBagSold(); }, {"designEvent", {{"eventName", "FirstBagSold"}}}, "FirstBagSold"},
      {"a quarter left", [](auto& a) { a.PercentLeaves25(); }, {"designEvent", {{"eventName", "25PercentLeaves"}}}, "25PercentLeaves"},
      {"half left", [](auto& a) { a.PercentLeaves50(); }, {"designEvent", {{"eventName", "50PercentLeaves"}}}, "50PercentLeaves"},
  };
  for (const Occurrence& o : table) {
    SCOPED_TRACE(o.what);
    const size_t before = Calls().size();
    o.call(*facade);
    auto calls = Calls();
    // Stops the test here on a wrong count, since the lines below index both new entries.
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_EQ(calls[before], "gameEvents." + o.gameEvent[0].get<std::string>());
    EXPECT_EQ(Journal("gameEvents").back()["args"], o.gameEvent[1]);
    EXPECT_EQ(calls[before + 1], "appMetrics.reportEvent");
    EXPECT_EQ(Journal("appMetrics").back()["args"]["name"], o.metricsEvent);
  }
}

TEST_F(AnalyticsFacadeTest, ContentReachesTheOperationsByNameAndSendEventSendsNothing) {
  Entity& e = facade->GetEntity();
  EXPECT_TRUE(SendStep(e, "LevelStarted", "3"));
  // One string carries both arguments, split at the comma: "4,jump" becomes
  // Tutorial:4:jump:complete.
  EXPECT_TRUE(SendStep(e, "TutorialComplete", "4,jump"));
  const size_t before = Calls().size();
  // The step is known and so returns true; the unchanged count shows that it has no effect on the
  // services.
  EXPECT_TRUE(SendStep(e, "SendEvent", "anything"));
  EXPECT_EQ(Calls().size(), before);
  EXPECT_EQ(Journal("appMetrics")[0]["args"]["name"], "level_3_started");
  EXPECT_EQ(Journal("appMetrics")[1]["args"]["name"], "Tutorial:4:jump:complete");
}

class OpenEventTest : public test::MonetizationWorld {
 protected:
  /// One start of the application at the given local time; the tokens it tracked.
  std::vector<std::string> StartAt(int day, int hour) {
    SetNow(2026, 3, day, hour, 0);
    // Earlier starts left their lines in the same journal, so those from this index on belong to
    // this start.
    const size_t before = Journal("attribution", "trackEvent").size();
    Ref<Entity> e(world.CreateEntity("Events"));
    e->AddComponent<OpenEventScript>();
    world.StepFrame(test::kFrame);
    std::vector<std::string> tokens;
    auto lines = Journal("attribution", "trackEvent");
    for (size_t i = before; i < lines.size(); ++i) tokens.push_back(lines[i]["args"]["token"]);
    // Removes this start's script before the next call adds its own. The preferences stay, which
    // makes that call a later start of the same installation.
    e->Destroy();
    world.StepFrame(test::kFrame);
    return tokens;
  }
  const std::string open = "7bd9g2", retention = "lbc7rd";  // the shipped accounts' tokens
};

TEST_F(OpenEventTest, RetentionIsSentOnEveryStartBetweenOneAndTwoDaysAfterTheFirst) {
  LogCapture log;
  EXPECT_EQ(StartAt(10, 8), (std::vector<std::string>{open})) << "first start";
  const std::string launch = world.Prefs().GetString("LaunchDate");
  EXPECT_EQ(launch, WallClock::FormatGeneral(WallClock::FromLocal(2026, 3, 10, 8, 0, 0)));
  // 23 hours later is already the next calendar day, yet no retention is sent: elapsed time
  // decides, not the date.
  EXPECT_EQ(StartAt(11, 7), (std::vector<std::string>{open})) << "23 hours after";
  EXPECT_EQ(StartAt(11, 14), (std::vector<std::string>{open, retention})) << "30 hours after";
  EXPECT_EQ(StartAt(12, 0), (std::vector<std::string>{open, retention})) << "40 hours after, again";
  EXPECT_EQ(StartAt(12, 10), (std::vector<std::string>{open})) << "50 hours after";
  EXPECT_EQ(world.Prefs().GetString("LaunchDate"), launch) << "written once";
  EXPECT_EQ(log.Count(LogLevel::Info, "[Quillon SDK] App open event tracked"), 5u);
  EXPECT_EQ(log.Count(LogLevel::Info, "[Quillon SDK] Retention event tracked"), 2u);
}

TEST_F(OpenEventTest, AnUnreadableLaunchDateCountsAsLongAgo) {
  // The second and third texts name a moment 30 hours before the start below, inside the retention
  // window. Getting the open token alone therefore proves that these formats are not read.
  for (const char* stored : {"not a date", "2026-03-10T08:00:00", "Tue Mar 10 08:00:00"}) {
    SCOPED_TRACE(stored);
    world.Prefs().SetString("LaunchDate", stored);
    EXPECT_EQ(StartAt(11, 14), (std::vector<std::string>{open}));
    EXPECT_EQ(world.Prefs().GetString("LaunchDate"), stored) << "a text that is there is not replaced";
  }
}

}  // namespace
