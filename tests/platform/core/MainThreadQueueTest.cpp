/*
 * Checks the queue through which other threads hand work to the main thread. Closures passed to
 * Post wait until the world's next StepFrame, which runs them on the calling thread before the
 * frame ticks. The tests cover order, work that posts more work, and several threads posting while
 * frames are being stepped. The Ticker component supplies the "frame tick" entry that posted work
 * is compared against.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;

namespace {

struct Ticker : Component {
  // Must be set before the first step, since OnFrameTick uses it without a check.
  std::vector<std::string>* log = nullptr;
  void OnFrameTick() override { log->push_back("frame tick"); }
};

class MainThreadQueueTest : public ::testing::Test {
 protected:
  MainThreadQueueTest() {
    world.CreateScene("Test");
    world.CreateEntity("Ticker")->AddComponent<Ticker>()->log = &log;
  }
  World world;
  // Initialised from world, so it has to be declared after it.
  MainThreadQueue& queue = world.Service<MainThreadQueue>();
  std::vector<std::string> log;
};

TEST_F(MainThreadQueueTest, WorkFromAWorkerRunsOnTheMainThreadAtTheStartOfTheNextFrame) {
  const auto mainThread = std::this_thread::get_id();
  // Needs no lock: the closures touch it while the main thread steps, and by then the worker has
  // been joined.
  std::vector<int> order;
  int offMain = 0;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      queue.Post([&, i] {
        order.push_back(i);
        if (std::this_thread::get_id() != mainThread) ++offMain;
      });
  });
  // After the join all 100 closures are in the queue, so one step has to run the lot.
  worker.join();
  EXPECT_TRUE(order.empty()) << "nothing runs until the world steps";
  world.StepFrame(test::kFrame);
  ASSERT_EQ(order.size(), 100u);
  // Work from a single thread keeps the order in which it was posted.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(offMain, 0);

  // Posted work runs before the frame's ticks.
  log.clear();
  queue.Post([&] { log.push_back("posted"); });
  world.StepFrame(test::kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"posted", "frame tick"}));
}

TEST_F(MainThreadQueueTest, WorkPostedWhileTheQueueRunsWaitsForTheNextFrame) {
  int runs = 0;
  // Posts itself anew on each run. If the queue ran work added during its own pass, the first
  // StepFrame would not return.
  std::function<void()> again = [&] { ++runs; queue.Post(again); };
  queue.Post(again);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.PendingCount(), 1u);
  test::StepFrames(world, 3);
  // One run from the first step and one from each of the three that follow.
  EXPECT_EQ(runs, 4);
}

TEST_F(MainThreadQueueTest, WorkersPostingWhileFramesStepLoseNothing) {
  constexpr int kWorkers = 4, kPerWorker = 2000;
  std::atomic<int> started{0};
  int ran = 0;  // main thread only
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&] {
      // Counted before the first post, so the main thread's loop goes on stepping until each
      // worker has begun, and steps and posts can overlap.
      ++started;
      for (int i = 0; i < kPerWorker; ++i) queue.Post([&] { ++ran; });
    });
  while (started < kWorkers) world.StepFrame(test::kFrame);
  for (int i = 0; i < 50; ++i) world.StepFrame(test::kFrame);
  for (auto& t : workers) t.join();
  // Picks up what was posted after the last of the 50 frames; with the workers joined, nothing
  // more can arrive.
  world.StepFrame(test::kFrame);
  // 4 workers with 2000 posts each make 8000 runs. The counter is a plain int, as the closures run
  // on the main thread.
  EXPECT_EQ(ran, kWorkers * kPerWorker);
  EXPECT_EQ(queue.PendingCount(), 0u);
}

}  // namespace
