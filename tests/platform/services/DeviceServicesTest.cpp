/*
 * Runs the local notification and store review services inside a stepped world and checks their
 * states, ids and journal lines. The notification tests pin the wall clock to a start time,
 * schedule against it, and let frames or a second world carry the clock past the fire times. Two
 * such worlds share nothing but the data directory, so what the second one knows has come from
 * disk. The review tests drive one parameterised body through success, a failed request and a
 * failed launch.
 */
#include "platform/services/LocalDeviceServices.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ServiceWorld.h"
#include "platform/core/Log.h"
#include "platform/routines/Routine.h"
#include "platform/services/WallClock.h"
#include "support/TempDir.h"

namespace {
using namespace platform;
using namespace std::chrono_literals;

// The constructor's order matters: the directory and the clock start are set before the service is
// first fetched, because that fetch loads the schedule and would miss a directory set later.
struct NotificationWorld : test::ServiceWorld {
  explicit NotificationWorld(const std::filesystem::path& dataDir, WallClock::TimePoint start) {
    world.SetDataDirectory(dataDir);
    world.Service<WallClock>().SetStart(start);
    notifications = &LocalNotifications::Of(world);  // reads the data directory's schedule
  }
  LocalNotifications* notifications;
};

// Base for the fire times, built from local calendar fields, so kSeven + 2s appears in the journal
// as 2024-03-01T19:00:02.
const WallClock::TimePoint kSeven = WallClock::FromLocal(2024, 3, 1, 19, 0, 0);

TEST(LocalNotifications, AScheduledNotificationIsDeliveredOnceTheWallClockPassesItsTime) {
  NotificationWorld w({}, kSeven);
  const int first = w.notifications->SendNotification({"Come back", "Zombies wait", kSeven + 2s}, "c");
  const int second = w.notifications->SendNotification({"Day two", "More", WallClock::AddDays(kSeven, 1)}, "c");
  EXPECT_NE(first, second);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(first), NotificationStatus::Scheduled);
  // 1.5 s is 90 frames, short of the 2 s fire time. The next step brings the wall clock to 2.5 s,
  // past the first notification but nowhere near the second, a day out.
  w.Step(1.5);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(first), NotificationStatus::Scheduled);
  w.world.GetTime().SetTimeScale(0);  // wall time goes on while the game stands still
  w.Step(1);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(first), NotificationStatus::Delivered);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(second), NotificationStatus::Scheduled);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(999), NotificationStatus::Unknown);

  // Cancelling a pending entry forgets it, so its id then reads Unknown, just like 999, which was
  // never handed out.
  w.notifications->CancelNotification(second);
  w.notifications->CancelNotification(first);  // delivered: stays
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(second), NotificationStatus::Unknown);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(first), NotificationStatus::Delivered);

  auto lines = w.Lines("notifications");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["call"], "sendNotification");
  // The whole object is compared, so a missing or additional field fails too. The id is 1 because
  // this was the first send into an empty schedule.
  EXPECT_EQ(lines[0]["args"], nlohmann::json::parse(R"({"title":"Come back","text":"Zombies wait",
      "fireTime":"2024-03-01T19:00:02","channel":"c","id":1})"));
}

TEST(LocalNotifications, ASecondRunWithTheSameDataDirectorySeesTheFirstRunsScheduleAndChannels) {
  test::TempDir dir;
  // Declared outside the block so that the ids outlive the first world, which is gone before the
  // second opens the same directory.
  int pending = 0, soon = 0;
  {
    NotificationWorld first(dir.Path(), kSeven);
    EXPECT_TRUE(first.notifications->GetChannel("game_channel").id.empty());
    first.notifications->RegisterChannel({"game_channel", "Kelmont Channel", 3, "For Generic notifications"});
    soon = first.notifications->SendNotification({"a", "b", kSeven + 1h}, "game_channel");
    pending = first.notifications->SendNotification({"c", "d", WallClock::AddDays(kSeven, 2)}, "game_channel");
  }
  // The next day: the first one has fired, the other is still pending, and new ids go on.
  NotificationWorld second(dir.Path(), WallClock::AddDays(kSeven, 1));
  auto channel = second.notifications->GetChannel("game_channel");
  EXPECT_EQ(channel.name, "Kelmont Channel");
  EXPECT_EQ(channel.importance, 3);
  // No frame has been stepped here: `soon` was due at 20:00 on the first day and this world starts
  // at 19:00 on the second, so loading alone must settle it. `pending` is due a day later still.
  EXPECT_EQ(second.notifications->CheckScheduledNotificationStatus(soon), NotificationStatus::Delivered);
  EXPECT_EQ(second.notifications->CheckScheduledNotificationStatus(pending), NotificationStatus::Scheduled);
  // A fire time already in the past still gets an id. A counter restarting at 1 would collide with
  // the stored entries.
  const int next = second.notifications->SendNotification({"e", "f", kSeven}, "game_channel");
  EXPECT_GT(next, pending);
}

TEST(LocalNotifications, AnUnreadableScheduleIsReportedAndStartsEmpty) {
  test::TempDir dir;
  // The text breaks off inside the channels array. Its nextId of 4 must not be picked up either,
  // which is why the send below expects id 1.
  std::ofstream(dir.Path() / "notifications.json") << "{\"nextId\": 4, \"channels\": [";
  // Has to exist before the world, since the error is logged while the constructor loads the
  // schedule.
  LogCapture capture;
  NotificationWorld w(dir.Path(), kSeven);
  EXPECT_EQ(capture.Count(LogLevel::Error, "notifications.json"), 1u);
  EXPECT_EQ(w.notifications->CheckScheduledNotificationStatus(1), NotificationStatus::Unknown);
  EXPECT_EQ(w.notifications->SendNotification({"a", "b", kSeven}, "c"), 1);
}

// Store review: each step completes later, with the configured error.
struct ReviewCase {
  // Zero means that the step succeeds, here and in launchError.
  int requestError;
  int launchError;
  int launched;  // flows the store reports shown
};

class StoreReviewSteps : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(StoreReviewSteps, CompleteLaterWithTheirErrors) {
  const ReviewCase c = GetParam();
  test::ServiceWorld w;
  auto& review = w.world.EmplaceService<LocalStoreReview>();
  // Pairs of error and delay: the request takes 0.5 s, the launch 1.0 s.
  w.Settings().Behaviour().review = {c.requestError, 0.5, c.launchError, 1.0};
  auto request = review.RequestReviewFlow();
  EXPECT_FALSE(request->isDone);
  // 27 frames, then 6 more: completion is checked at 0.45 s and 0.55 s, on either side of the 0.5
  // s delay.
  w.Step(0.45);
  EXPECT_FALSE(request->isDone);
  w.Step(0.1);
  ASSERT_TRUE(request->isDone);
  EXPECT_EQ(request->error, c.requestError);
  EXPECT_EQ(request->Succeeded(), c.requestError == 0);
  // What the caller does: launch only after a request that succeeded.
  if (request->Succeeded()) {
    auto launch = review.LaunchReviewFlow(request->info);
    EXPECT_FALSE(launch->isDone);
    w.Step(1.05);
    ASSERT_TRUE(launch->isDone);
    EXPECT_EQ(launch->error, c.launchError);
  }
  EXPECT_EQ(review.LaunchedCount(), c.launched);
  const auto calls = w.Calls("review");
  EXPECT_EQ(calls.front(), "requestReviewFlow");
  // A failed launch still ends with onReviewFlowLaunched; only a failed request stops the journal
  // one step earlier.
  EXPECT_EQ(calls.back(), request->Succeeded() ? "onReviewFlowLaunched" : "onReviewFlowRequested");
}

// In the second case launchError plays no part, because the failed request skips the launch.
INSTANTIATE_TEST_SUITE_P(Review, StoreReviewSteps,
                         ::testing::Values(ReviewCase{0, 0, 1}, ReviewCase{StoreReview::kStoreNotFound, 0, 0},
                                           ReviewCase{0, StoreReview::kInvalidRequest, 0}));

TEST(StoreReview, ALaunchWithoutARequestsInfoFails) {
  test::ServiceWorld w;
  // Empty info is what a caller has when it skipped the request. The error arrives through the
  // returned object, like that of a real launch.
  auto launch = StoreReview::Of(w.world).LaunchReviewFlow({});
  w.Step(2);
  ASSERT_TRUE(launch->isDone);
  EXPECT_EQ(launch->error, StoreReview::kNoReviewInfo);
}

}  // namespace
