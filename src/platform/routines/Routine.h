#pragma once
// Deferred routines: C++20 coroutines that wait for a frame, the end of a frame, game or real
// seconds, or a condition. A routine is started on an owner component (Component::StartRoutine);
// its first step runs inside that call.
//
//   Routine Blink(Light* light) {
//     co_await WaitGameSeconds{0.5f};
//     light->Toggle();
//   }
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

class RoutineScheduler;

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    uint32_t slot = 0;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from kept free lists by size, so starting a routine (a health bar's hiding,
    // a body's removal) allocates nothing once the game has run a while.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Routine& operator=(Routine&&) = delete;
  ~Routine() { if (handle_) handle_.destroy(); }
  /// Hands the coroutine over to the scheduler.
  Handle Release() { auto h = handle_; handle_ = {}; return h; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

/// One owner's running routines, linked through the scheduler's slots in the order they
/// started: the owner keeps only the first one's place, so starting, ending and stopping its
/// routines allocates nothing. The owner stops them all (RoutineScheduler::StopAll) before it
/// goes.
struct RoutineList {
  static constexpr uint32_t kNone = UINT32_MAX;
  uint32_t first = kNone;
  bool Empty() const { return first == kNone; }
};

/// Names a started routine. Empty (IsValid false) when nothing was started.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineScheduler* s, uint32_t slot, uint32_t generation) : scheduler_(s), slot_(slot), generation_(generation) {}
  bool IsValid() const { return scheduler_ != nullptr; }
  /// True while the routine has neither finished nor been stopped.
  bool IsRunning() const;
  void Stop();
  bool operator==(const RoutineHandle&) const = default;

 private:
  friend class RoutineScheduler;
  RoutineScheduler* scheduler_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

// The awaitables. Each one parks the routine with the scheduler until its wake-up holds.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
/// Game seconds: follows the time scale, so it never ends at time scale 0.
struct WaitGameSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
/// Real seconds: ignores the time scale.
struct WaitRealSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
/// Resumes on the first frame on which the condition holds (checked once per frame).
struct WaitUntilTrue {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

}  // namespace platform
