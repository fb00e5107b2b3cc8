#pragma once
// Owns the suspended routines of one world and wakes them in the frame loop's routine and
// end-of-frame phases. Wait lists are recycled, so steady waiting allocates nothing per frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/routines/Routine.h"

namespace platform {

class Component;
struct Time;

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Takes the routine and runs its first step now; if it is still running after that step,
  /// it joins the end of `owner` (when given).
  RoutineHandle Start(Routine routine, RoutineList* owner);
  bool IsRunning(const RoutineHandle& h) const;
  void Stop(const RoutineHandle& h);
  /// Stops every routine of `owner` and empties it; one started while they stop is not one
  /// of them.
  void StopAll(RoutineList& owner);
  size_t RunningCount() const { return slots_.size() - freeSlots_.size(); }

  /// Resumes the waits for a frame, seconds or a condition that were begun in earlier frames.
  void ResumeFrameWaits();
  /// Resumes the routines waiting for the end of the current frame.
  void ResumeEndOfFrameWaits();

  // Timed invocations of named steps (see Component::Invoke).
  void Schedule(Component* owner, const std::string& name, double dueGameTime);
  bool IsScheduled(const Component* owner, const std::string& name) const;
  void Cancel(const Component* owner, const std::string* name);
  void RunDueInvocations();

  // Used by the awaitables.
  enum class WaitKind : uint8_t { Frame, EndOfFrame, GameSeconds, RealSeconds, Condition };
  void Park(Routine::Handle h, WaitKind kind, double deadline = 0);
  void ParkOnCondition(Routine::Handle h, std::function<bool()> condition);
  static RoutineScheduler& Of(Routine::Handle h) { return *h.promise().scheduler; }

 private:
  struct Slot {
    Routine::Handle handle;
    uint32_t generation = 1;
    bool running = false;        // its step is executing now
    bool stopRequested = false;  // stop arrived while it was executing
    // The owner's list this routine is on, and its neighbours there. The first one's prev is
    // the last, so joining the end needs no walk.
    RoutineList* owner = nullptr;
    uint32_t prevOfOwner = RoutineList::kNone;
    uint32_t nextOfOwner = RoutineList::kNone;
    std::function<bool()> condition;
  };
  struct Wait {
    uint32_t slot;
    uint32_t generation;
    WaitKind kind;
    int64_t frame;  // frame in which the wait began
    double deadline;
  };
  struct Invocation {
    Ref<Component> owner;
    std::string name;
    double due;
  };

  void Resume(uint32_t slot);
  void StopSlot(uint32_t slot);
  void Free(uint32_t slot);
  void Link(uint32_t slot, RoutineList& owner);
  void Unlink(uint32_t slot);
  bool IsCurrent(const Wait& w) const { return slots_[w.slot].generation == w.generation && slots_[w.slot].handle; }
  void ResumeList(std::vector<Wait>& list, bool endOfFrame);

  const Time& time_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Wait> waits_, endOfFrameWaits_, scratch_;
  std::vector<Invocation> invocations_;
};

}  // namespace platform
