#pragma once
// Work handed from other threads back to the main thread. Post from any thread; the world
// runs what was posted once per frame, at the start of the frame right after due scene loads
// (World::StepFrame, step 1), in posting order. Work posted while the queue runs waits for the
// next frame, so a step that posts again cannot keep a frame from ending.
//
// Make the service on the main thread (world.Service<MainThreadQueue>()) before handing it to
// a worker, and stop the worker before the world goes: the queue dies with its world.
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainThreadQueue {
 public:
  void Post(std::function<void()> work);
  /// Runs everything posted so far (the world calls it; main thread only).
  void RunPosted();
  size_t PendingCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::function<void()>> running_;  // kept between frames for its capacity
};

}  // namespace platform
