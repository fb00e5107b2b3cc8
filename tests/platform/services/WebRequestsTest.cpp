/*
 * Tests the HTTP service against a local server in the same process. A request runs on a worker
 * while the test steps frames, and its result becomes visible only through a frame, so each test
 * starts a request, steps the world and then inspects the outcome. Timing checks use the machine's
 * steady clock, because the world's own clock advances by a fixed amount per frame whatever the
 * wall does.
 */
#include "platform/services/HttpWebRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ServiceWorld.h"
#include "support/LocalServer.h"

namespace {
using namespace platform;
using Steady = std::chrono::steady_clock;

using test::LocalServer;

// Member order matters: the world is destroyed before the server, so a request still running never
// outlives the server it talks to, and `web` refers to a service that `w` must already hold.
struct WebFixture : ::testing::Test {
  LocalServer server;
  test::ServiceWorld w;
  WebRequests& web = w.world.EmplaceService<HttpWebRequests>();

  /// Steps frames until the request completes (or five seconds of machine time), and gives
  /// the longest frame seen.
  double StepUntilDone(const WebRequest& request) {
    double longest = 0;
    const auto give_up = Steady::now() + std::chrono::seconds(5);
    while (!request.isDone && Steady::now() < give_up) {
      const auto before = Steady::now();
      w.Frame();
      longest = std::max(longest, std::chrono::duration<double>(Steady::now() - before).count());
      // Gives the worker wall time to progress. The sleep lies outside the measured span, so it
      // does not count towards the longest frame.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return longest;
  }
};

TEST_F(WebFixture, AnAnswerFromAServerThatIsUpSucceedsOnALaterFrame) {
  auto request = web.Get(server.Url("/ok"));
  // Holds however fast the server answers, since completion is handed over in a frame and none has
  // run yet.
  EXPECT_FALSE(request->isDone);
  StepUntilDone(*request);
  ASSERT_TRUE(request->isDone);
  EXPECT_TRUE(request->Succeeded()) << request->error;
  EXPECT_EQ(request->status, 200);
  EXPECT_EQ(request->body, "up");
  EXPECT_EQ(w.Calls("web"), (std::vector<std::string>{"get", "onGetCompleted"}));
  EXPECT_EQ(w.Lines("web")[1]["args"]["status"], 200);
}

TEST_F(WebFixture, AnErrorStatusOrAServerThatIsDownFails) {
  auto broken = web.Get(server.Url("/broken"));
  StepUntilDone(*broken);
  EXPECT_TRUE(broken->isDone);
  EXPECT_FALSE(broken->Succeeded());
  EXPECT_EQ(broken->status, 500);

  // The address is taken while the server is up and used after it stops. Status 0 then tells "no
  // answer at all" from the 500 above, which was an answer.
  const std::string url = server.Url("/ok");
  server.Stop();
  auto down = web.Get(url);
  StepUntilDone(*down);
  EXPECT_TRUE(down->isDone);
  EXPECT_FALSE(down->Succeeded());
  EXPECT_EQ(down->status, 0);
  EXPECT_FALSE(down->error.empty());
}

TEST_F(WebFixture, ASlowAnswerTimesOutOnTheWorkerWhileFramesGoOn) {
  w.Settings().Behaviour().web.timeoutSeconds = 0.3;
  const auto start = Steady::now();
  auto request = web.Get(server.Url("/slow"));
  const double longestFrame = StepUntilDone(*request);
  const double waited = std::chrono::duration<double>(Steady::now() - start).count();
  ASSERT_TRUE(request->isDone);
  EXPECT_FALSE(request->Succeeded());
  EXPECT_LT(waited, 2.0);        // the read timeout ended it, not the server
  EXPECT_LT(longestFrame, 0.1);  // no frame waited for the request
}

TEST_F(WebFixture, KeepingPaceHoldsASimulatedClockToTheWallWhileARequestRuns) {
  // The cast is valid because the fixture emplaced exactly this type.
  auto& http = static_cast<HttpWebRequests&>(web);
  w.Settings().Behaviour().web.timeoutSeconds = 0.3;
  const auto start = Steady::now();
  auto request = web.Get(server.Url("/slow"));
  double longestLead = 0, longestFrame = 0;
  while (!request->isDone && Steady::now() - start < std::chrono::seconds(5)) {
    const auto before = Steady::now();
    // Nothing else slows this loop down: unlike StepUntilDone it has no sleep, so the pacing alone
    // keeps the frames from racing ahead.
    http.KeepPace();
    w.Frame();
    longestFrame = std::max(longestFrame, std::chrono::duration<double>(Steady::now() - before).count());
    const double wall = std::chrono::duration<double>(Steady::now() - start).count();
    // Measured just after a frame, so the 1/60 s stepped a moment ago is already in the lead. The
    // bound of 2/60 allows one frame more.
    longestLead = std::max(longestLead, w.world.GetTime().realtime - wall);
  }
  ASSERT_TRUE(request->isDone);
  EXPECT_FALSE(request->Succeeded());
  // Its 0.3 s timeout on the wall is 0.3 s of the world's real time too, give or take frames;
  // unpaced, these frames would have carried the world minutes on.
  EXPECT_LT(w.world.GetTime().realtime, 1.0);
  EXPECT_LE(longestLead, 2.0 / 60);
  EXPECT_LT(longestFrame, 0.1) << "a wait is a frame's lead at most";
}

TEST_F(WebFixture, OfflineFailsWithoutARequest) {
  w.Settings().offline = true;
  auto request = web.Get(server.Url("/ok"));
  EXPECT_FALSE(request->isDone);
  // A single frame is enough, as there is no worker to wait for, yet the failure still comes later
  // than the call, like any other result.
  w.Frame();
  ASSERT_TRUE(request->isDone);
  EXPECT_EQ(request->error, "offline");
  EXPECT_EQ(server.hits, 0);
}

TEST_F(WebFixture, AnAddressThatIsNotHttpFailsWithoutARequest) {
  auto request = web.Get("ftp://127.0.0.1/x");
  w.Frame();
  ASSERT_TRUE(request->isDone);
  EXPECT_FALSE(request->Succeeded());
}

TEST(WebRequests, AWorldWithARequestRunningGoesAtOnce) {
  // Lives outside the block, so only the world's own teardown is timed while the server stays up.
  LocalServer server;
  const auto start = Steady::now();
  {
    test::ServiceWorld w;
    auto& web = w.world.EmplaceService<HttpWebRequests>();
    auto request = web.Get(server.Url("/slow"));
    // Without this wait the world might go before the request had reached the server, and the test
    // would prove nothing.
    while (server.hits == 0 && Steady::now() - start < std::chrono::seconds(2))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.hits, 1);
  }
  // Includes the world's destructor at the end of the block, which has to abandon the running
  // request. The wait for the hit spends from the same second.
  EXPECT_LT(std::chrono::duration<double>(Steady::now() - start).count(), 1.0);
}

}  // namespace
