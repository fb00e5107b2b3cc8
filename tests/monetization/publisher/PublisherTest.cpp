/*
 * Runs the publisher's start-up as a sequence of separate application runs and checks what it
 * sends, logs and stores. An AppRun stands for one process: it resets the statics, builds a world
 * over a data directory and writes a journal of its own, and Boot then creates the publisher's
 * entity, reports the launch resume and steps some frames. Runs that share a data directory share
 * the preferences and the notification schedule, which is how the tests reach second-run
 * behaviour. Such runs must not overlap, because the statics are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/GameRegistration.h"
#include "monetization/MonetizationRegistration.h"
#include "monetization/publisher/NotificationController.h"
#include "monetization/publisher/QuillonInternalBehaviour.h"
#include "monetization/publisher/Settings.h"
#include "monetization/publisher/StoreReviewManager.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/ServiceJournal.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/StoreReview.h"
#include "platform/services/WallClock.h"
#include "platform/storage/Preferences.h"
#include "support/Content.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using Quillon::Internal::QuillonInternalBehaviour;
using Quillon::Internal::StoreReviewManager;
using Quillon::Internal::Notifications::NotificationController;
using Quillon::Internal::Scripts::Settings;
using namespace platform;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

const std::string kChannel = "comquillonkelmont_channel";  // the shipped identifier without its dots

/// A content root with the shipped publisher files and a settings asset of the test's own.
fs::path ContentWithTime(const fs::path& root, const std::string& pushNotificationTime) {
  // Callers may reuse a root: existing directories are accepted and the copied files are
  // overwritten. The settings asset holds just the reminder time, so nothing else in it can
  // influence a test.
  fs::create_directories(root / "Quillon");
  for (const char* file : {"Accounts.json", "NotificationSettings.json"})
    fs::copy_file(fs::path(KELMONT_CONTENT_DIR) / "Quillon" / file, root / "Quillon" / file, fs::copy_options::overwrite_existing);
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // loader opens it.
  std::ofstream(root / "Quillon/Settings.json") << nlohmann::json{{"pushNotificationTime", pushNotificationTime}}.dump();
  return root;
}

/// One run of the application: a fresh process's statics, the store and the notification
/// schedule in `data`, the wall clock at `now`, the journal in a file of this run's own.
class AppRun {
 public:
  // The order matters: statics left by a previous run are cleared first, and services, data
  // directory, journal and clock are in place before a scene exists or a component is added. The
  // preferences file has a fixed name and is shared by runs on the same directory, while `name`
  // separates their journals.
  AppRun(const fs::path& content, const fs::path& data, WallClock::TimePoint now, const std::string& name = "run") {
    Monetization::ResetMonetizationStatics();
    Kelmont::ResetGameStatics();
    test::RegisterAllComponents();
    world.EmplaceService<ResourceLoader>(content);
    world.SetDataDirectory(data);
    world.EmplaceService<Preferences>(data / "prefs.json");
    journal = data / (name + ".jsonl");
    world.Service<ServiceJournal>().Open(journal);
    world.Service<WallClock>().SetStart(now);
    world.CreateScene("Boot");
  }
  ~AppRun() {
    // Members are destroyed after this body, so the world and its components still exist when they
    // are told of the quit.
    world.NotifyApplicationQuit();
    Monetization::ResetMonetizationStatics();
  }

  /// The publisher's entity as the boot scene has it, under `parent` when given; the launch
  /// resume follows its activation, as the app reports it, and a few frames run.
  Entity* Boot(Entity* parent = nullptr) {
    Entity* e = world.CreateEntity("Quillon", parent);
    e->AddComponent<QuillonInternalBehaviour>();
    e->AddComponent<NotificationController>();
    e->AddComponent<StoreReviewManager>();
    // Comes before the frames are stepped, so the start of attribution is the first call in the
    // journal, ahead of the other providers.
    world.NotifyApplicationPause(false);
    test::StepFrames(world, 10);
    return e;
  }
  /// "service.call" of every line, oldest first.
  Strings Calls() const {
    Strings out;
    for (auto& j : Lines()) out.push_back(j["service"].get<std::string>() + "." + j["call"].get<std::string>());
    return out;
  }
  // Reads the journal file from the beginning at each call, so the result is a snapshot up to now
  // and has to be fetched again after further steps. An empty `call` keeps every line.
  std::vector<nlohmann::json> Lines(const std::string& call = "") const {
    std::vector<nlohmann::json> out;
    std::ifstream in(journal);
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (call.empty() || j["call"] == call) out.push_back(j);
    }
    return out;
  }
  /// The fire times sent, as "YYYY-MM-DDTHH:MM:SS".
  Strings FireTimes() const {
    Strings out;
    for (auto& j : Lines("sendNotification")) out.push_back(j["args"]["fireTime"]);
    return out;
  }

  World world;
  fs::path journal;
};

WallClock::TimePoint At(int day, int hour, int minute = 0) { return WallClock::FromLocal(2026, 3, day, hour, minute, 0); }

class PublisherTest : public ::testing::Test {
 protected:
  // Must stay declared before `data`, whose initialiser uses it.
  test::TempDir dir;
  fs::path data = dir / "data";
  fs::path shipped = KELMONT_CONTENT_DIR;
  PublisherTest() { fs::create_directories(data); }
};

TEST_F(PublisherTest, StartUpStartsTheProvidersInOrderThenTheRemindersThenSaysSo) {
  AppRun run(shipped, data, At(10, 19));
  LogCapture log;
  run.Boot();
  Strings calls = run.Calls();
  // The reminders' number and content have a test of their own; without them the rest can be
  // compared as one fixed sequence. With an empty store there are no earlier reminders to look up,
  // so no status check is expected in it.
  calls.erase(std::remove(calls.begin(), calls.end(), "notifications.sendNotification"), calls.end());
  EXPECT_EQ(calls, (Strings{"attribution.start", "gameEvents.setBuildAllPlatforms", "gameEvents.initialize",
                            "gameEvents.subscribeToAdImpressions", "social.initialize", "notifications.getChannel",
                            "notifications.registerChannel"}));
  EXPECT_EQ(run.Lines("start")[0]["args"], (nlohmann::json{{"appToken", "bpagxiuwp731"}, {"environment", 1},
                                                            {"allowSuppressLogLevel", true}, {"logLevel", 7},
                                                            {"preinstallTracking", true}}));
  EXPECT_EQ(run.Lines("setBuildAllPlatforms")[0]["args"]["version"], "1.0.0");
  EXPECT_EQ(run.Lines("registerChannel")[0]["args"],
            (nlohmann::json{{"id", kChannel}, {"name", "Kelmont Channel"}, {"importance", 3}, {"description", "For Generic notifications"}}));
  const Strings lines = {"[Quillon SDK] Attribution initialized", "[Quillon SDK] Game events initialized",
                         "[Quillon SDK] Social events initialized", "<color=#00FF00>[Quillon SDK] QuillonSDK initialized!</color>"};
  size_t last = 0;
  for (const std::string& line : lines) {
    // Finds the first log line with exactly this text. Its index must not lie before that of the
    // previous message, which checks the order while allowing other lines in between.
    auto it = std::find_if(log.Lines().begin(), log.Lines().end(), [&](auto& l) { return l.text == line; });
    ASSERT_NE(it, log.Lines().end()) << line;
    EXPECT_GE(static_cast<size_t>(it - log.Lines().begin()), last) << line << " in order";
    last = static_cast<size_t>(it - log.Lines().begin());
  }
  EXPECT_EQ(QuillonInternalBehaviour::Instance()->GetEntity().GetScene(), &run.world.PersistentScene());
}

TEST_F(PublisherTest, EveryReturnToTheForegroundStartsAttributionOnceMore) {
  AppRun run(shipped, data, At(10, 19));
  run.Boot();
  EXPECT_EQ(run.Lines("start").size(), 1u) << "the launch resume";
  // Boot already sent the first start, so the loop begins at 2. On its first pass the pause leaves
  // the count at 1 and the resume raises it to 2.
  for (size_t i = 2; i <= 4; ++i) {
    run.world.NotifyApplicationPause(true);
    EXPECT_EQ(run.Lines("start").size(), i - 1) << "not on pause";
    run.world.NotifyApplicationPause(false);
    EXPECT_EQ(run.Lines("start").size(), i);
  }
}

TEST_F(PublisherTest, APublisherEntityUnderAParentStartsNothing) {
  AppRun run(shipped, data, At(10, 19));
  LogCapture log;
  Entity* parent = run.world.CreateEntity("Parent");
  run.Boot(parent);
  EXPECT_EQ(log.Count(LogLevel::Error, "[Quillon SDK] Quillon prefab must be at the Root level."), 1u);
  // The journal stays entirely empty, so the notification controller on the same entity sends
  // nothing either, and the settings are left unloaded.
  EXPECT_TRUE(run.Calls().empty());
  EXPECT_FALSE(Settings::isLoad);
}

// The player's switches: read when both are stored, otherwise made anew as on a first run.
TEST_F(PublisherTest, SoundAndVibrationAreReadWhenBothAreStoredAndMadeAnewOtherwise) {
  struct Case {
    const char* what;
    int vibro, sound;  // -1: not stored
    bool firstRun, vibration, soundOn;
  };
  const Case cases[] = {
      {"fresh install", -1, -1, true, true, true},
      {"both stored", 0, 1, false, false, true},
      {"both off", 0, 0, false, false, false},
      {"only vibro", 0, -1, true, true, true},
      {"only sound", -1, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data);
    fs::create_directories(data);
    {
      // This run exists to fill the preferences. The inner block ends it before the next run opens
      // the same file, so the two worlds are never alive together.
      AppRun earlier(shipped, data, At(1, 12));
      if (c.vibro >= 0) earlier.world.Prefs().SetInt("vibro", c.vibro);
      if (c.sound >= 0) earlier.world.Prefs().SetInt("sound", c.sound);
      // The stamp is stored in every case, even the fresh install. It shows that a stamp alone
      // does not make a later run, and gives a first run something to overwrite.
      earlier.world.Prefs().SetString("start_game_stamp", WallClock::FormatShortDate(At(1, 12)));
    }
    AppRun run(shipped, data, At(10, 19));
    run.Boot();
    EXPECT_TRUE(Settings::isLoad);
    EXPECT_EQ(Settings::IsFirstRun(), c.firstRun);
    EXPECT_EQ(Settings::VibrationIsActive(), c.vibration);
    EXPECT_EQ(Settings::SoundIsActive(), c.soundOn);
    Preferences& prefs = run.world.Prefs();
    // With one key absent the other is discarded too: "only vibro" stored 0 and ends with 1 in
    // both keys.
    EXPECT_EQ(prefs.GetInt("vibro", -1), c.firstRun ? 1 : c.vibro);
    EXPECT_EQ(prefs.GetInt("sound", -1), c.firstRun ? 1 : c.sound);
    // A first run writes today's date over the stamp; a later one leaves it.
    EXPECT_EQ(prefs.GetString("start_game_stamp"), WallClock::FormatShortDate(c.firstRun ? At(10, 19) : At(1, 12)));
    // The stamp holds a date without a time, so it reads back as midnight: a first run at 19:00 on
    // the 10th gives the 10th at 00:00.
    EXPECT_EQ(WallClock::FormatIso(Settings::GetStartGameDate()), WallClock::FormatIso(c.firstRun ? At(10, 0) : At(1, 0)));
  }
}

// Reminders: one per description on consecutive days at the settings' time, from today when
// that time is still to come, else from tomorrow.
TEST_F(PublisherTest, EachDescriptionGetsItsDaySlotFromTodayOrTomorrow) {
  struct Case {
    int hour;
    int firstSlot;
  };
  // The shipped time is 20:00. A start at 19:00 can still use today, slot 0; at 21:00 today's time
  // has passed and the first reminder goes to slot 1, the 11th.
  for (const Case c : {Case{19, 0}, Case{21, 1}}) {
    SCOPED_TRACE(c.hour);
    fs::remove_all(data);
    fs::create_directories(data);
    AppRun run(shipped, data, At(10, c.hour));
    run.Boot();
    auto sent = run.Lines("sendNotification");
    ASSERT_EQ(sent.size(), 5u) << "the five shipped descriptions";
    for (int i = 0; i < 5; ++i) {
      const int slot = c.firstSlot + i;
      EXPECT_EQ(sent[i]["args"]["fireTime"], WallClock::FormatIso(At(10 + slot, 20))) << i;
      EXPECT_EQ(sent[i]["args"]["channel"], kChannel);
      // Slots count days from the day of the start, not reminders sent. For the 21:00 start the
      // five ids are stored under the suffixes _1 to _5, and _0 is not among them.
      EXPECT_EQ(run.world.Prefs().GetInt(kChannel + "_" + std::to_string(slot), 0), sent[i]["args"]["id"].get<int>());
    }
    EXPECT_EQ(sent[0]["args"]["title"], "The shelter needs you");
    // The slot after the last description stays unused; the descriptions are not repeated to fill
    // further days.
    EXPECT_FALSE(run.world.Prefs().HasKey(kChannel + "_" + std::to_string(c.firstSlot + 5)));
  }
}

// A time that is not "hh:mm" stops the reminders of that run with its error; "skip" in any
// case asks for none.
TEST_F(PublisherTest, ATimeThatIsNoTimeOfDaySchedulesNothingInThatRun) {
  struct Case {
    const char* time;
    const char* error;  // empty: no error
    size_t sent;
  };
  // The rows cover too few and too many parts, blank text, values just past the range (24:00 and
  // 12:60), a negative hour and letters. "07:05" is the valid counterpart, with leading zeros.
  const Case cases[] = {
      {"20", "Notification time format is not valid", 0},
      {"20:00:00", "Notification time format is not valid", 0},
      {"", "Notification time is empty", 0},
      {"   ", "Notification time is empty", 0},
      {"25:99", "Notification time format is not valid", 0},
      {"24:00", "Notification time format is not valid", 0},
      {"12:60", "Notification time format is not valid", 0},
      {"-1:30", "Notification time format is not valid", 0},
      {"ab:cd", "Notification time format is not valid", 0},
      {"skip", "", 0},
      {"SKIP", "", 0},
      {"Skip", "", 0},
      {"07:05", "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.time + "\"");
    test::TempDir root("content");
    fs::remove_all(data);
    fs::create_directories(data);
    // Starting at 06:00 keeps 07:05 ahead on the same day, so the first fire time expected below
    // is the 10th.
    AppRun run(ContentWithTime(root.Path(), c.time), data, At(10, 6));
    LogCapture log;
    run.Boot();
    // Counts errors of any text, and the check below then matches the expected one. Together they
    // exclude a second, different error.
    EXPECT_EQ(log.Count(LogLevel::Error), *c.error ? 1u : 0u);
    if (*c.error) {
      EXPECT_EQ(log.Count(LogLevel::Error, c.error), 1u);
    }
    EXPECT_EQ(run.Lines("sendNotification").size(), c.sent);
    if (c.sent) {
      EXPECT_EQ(run.FireTimes()[0], WallClock::FormatIso(At(10, 7, 5)));
    }
    // The count matches part of a line: the full message also carries colour tags and a prefix.
    EXPECT_EQ(log.Count(LogLevel::Info, "QuillonSDK initialized!"), 1u) << "the rest of the start-up goes on";
  }
}

TEST_F(PublisherTest, ASecondRunKeepsTheRemindersStillPendingAndReplacesTheOnesGone) {
  {
    // The block closes the first run before the second opens the same store and schedule. The run
    // names keep the journals apart, so counts from the second exclude the five sends of the
    // first.
    AppRun first(shipped, data, At(10, 19), "first");
    first.Boot();
    ASSERT_EQ(first.Lines("sendNotification").size(), 5u);
  }
  // The next morning: slot 0's reminder (yesterday 20:00) has fired, slots 1 to 4 are pending.
  // Day slots count from the day of this start, so slot 0 now means today.
  AppRun second(shipped, data, At(11, 10), "second");
  second.Boot();
  EXPECT_EQ(second.Lines("registerChannel").size(), 0u) << "the channel is there";
  auto checks = second.Lines("checkScheduledNotificationStatus");
  ASSERT_EQ(checks.size(), 5u);
  // The checks come in slot order. Slot 0 holds the id of the reminder already shown, so it is the
  // one to be replaced; the other four report status 1 and are kept.
  EXPECT_EQ(checks[0]["args"]["name"], "delivered");
  for (int i = 1; i < 5; ++i) EXPECT_EQ(checks[i]["args"]["status"], 1) << i;
  // A single send, for today at 20:00, because slot 0 is now the 11th.
  EXPECT_EQ(second.FireTimes(), Strings{WallClock::FormatIso(At(11, 20))});
  const int renewed = second.Lines("sendNotification")[0]["args"]["id"];
  EXPECT_EQ(second.world.Prefs().GetInt(kChannel + "_0"), renewed);
  // The numbering goes on from the first run's five reminders and does not start over with the new
  // process.
  EXPECT_GT(renewed, 5);
}

// The review: request the flow, and launch it only after a request that succeeded.
TEST_F(PublisherTest, AReviewRequestLaunchesTheFlowOnlyWhenTheRequestSucceeds) {
  struct Case {
    int requestError, launchError;
    Strings calls;
  };
  const Case cases[] = {
      {0, 0, {"requestReviewFlow", "onReviewFlowRequested", "launchReviewFlow", "onReviewFlowLaunched"}},
      {StoreReview::kStoreNotFound, 0, {"requestReviewFlow", "onReviewFlowRequested"}},
      {0, StoreReview::kInvalidRequest, {"requestReviewFlow", "onReviewFlowRequested", "launchReviewFlow", "onReviewFlowLaunched"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requestError * 10 + c.launchError);
    AppRun run(shipped, data, At(10, 19));
    // Set before Boot, so the simulated store already has this row's outcome when the review is
    // asked for.
    run.world.Service<ServiceSettings>().Behaviour().review = {c.requestError, 0.5, c.launchError, 1.0};
    Entity* e = run.Boot();
    // Capturing starts after the boot, so the error count below covers the review alone.
    LogCapture log;
    ASSERT_TRUE(SendStep(*e, "AskReview"));
    EXPECT_EQ(log.Count(LogLevel::Info, "AskReview requested"), 1u);
    test::StepSeconds(run.world, 3);
    Strings review;
    for (auto& j : run.Lines())
      if (j["service"] == "review") review.push_back(j["call"]);
    EXPECT_EQ(review, c.calls);
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "review errors end quietly";
    // The launched line exists just when the request succeeded, and indexing it otherwise would
    // read past an empty list. A failed launch still reports that line, with its error code in the
    // arguments.
    if (c.requestError == 0) {
      EXPECT_EQ(run.Lines("onReviewFlowLaunched")[0]["args"]["error"], c.launchError);
    }
  }
}

}  // namespace
