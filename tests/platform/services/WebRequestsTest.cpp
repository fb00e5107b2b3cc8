#include "platform/services/HttpWebRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <httplib.h>

#include "ServiceWorld.h"

namespace {
using namespace platform;
using Steady = std::chrono::steady_clock;

// A server on this machine only, on a port the system picks; it can be switched off and on.
class LocalServer {
 public:
  LocalServer() {
    server_.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content("up", "text/plain");
    });
    server_.Get("/broken", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 500;
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      for (int i = 0; i < 300 && !closing_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // A stop before the loop has begun would be lost, and the loop would never end.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() { Stop(); }
  void Stop() {
    closing_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::atomic<int> hits = 0;

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> closing_ = false;
};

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
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return longest;
  }
};

TEST_F(WebFixture, AnAnswerFromAServerThatIsUpSucceedsOnALaterFrame) {
  auto request = web.Get(server.Url("/ok"));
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

TEST_F(WebFixture, OfflineFailsWithoutARequest) {
  w.Settings().offline = true;
  auto request = web.Get(server.Url("/ok"));
  EXPECT_FALSE(request->isDone);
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
  LocalServer server;
  const auto start = Steady::now();
  {
    test::ServiceWorld w;
    auto& web = w.world.EmplaceService<HttpWebRequests>();
    auto request = web.Get(server.Url("/slow"));
    while (server.hits == 0 && Steady::now() - start < std::chrono::seconds(2))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server.hits, 1);
  }
  EXPECT_LT(std::chrono::duration<double>(Steady::now() - start).count(), 1.0);
}

}  // namespace
