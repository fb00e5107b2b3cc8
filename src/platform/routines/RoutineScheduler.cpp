#include "platform/routines/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <new>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/FreeList.h"
#include "platform/core/Log.h"
#include "platform/core/Slots.h"
#include "platform/time/Time.h"

namespace platform {

namespace {
// Routine frames by size class of 64 bytes up to 4 KiB; larger ones go to the heap. The lists
// have no destructor to run, so a routine ended during the process's own teardown still has
// one to go back to.
constexpr std::size_t kFrameClass = 64, kFrameClasses = 64;
constinit FreeList g_frames[kFrameClasses];
std::size_t FrameClassOf(std::size_t size) { return std::max<std::size_t>(1, (size + kFrameClass - 1) / kFrameClass); }
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const std::size_t c = FrameClassOf(size);
  return c < kFrameClasses ? g_frames[c].Take(c * kFrameClass) : ::operator new(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  const std::size_t c = FrameClassOf(size);
  if (c < kFrameClasses) g_frames[c].Give(frame, c * kFrameClass);
  else ::operator delete(frame);
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("Routine stopped by an exception: {}", e.what());
  } catch (...) {
    Log::Error("Routine stopped by an unknown exception");
  }
}

bool RoutineHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(*this); }
void RoutineHandle::Stop() { if (scheduler_) scheduler_->Stop(*this); }

void NextFrame::await_suspend(Routine::Handle h) const { RoutineScheduler::Of(h).Park(h, RoutineScheduler::WaitKind::Frame); }
void EndOfFrame::await_suspend(Routine::Handle h) const { RoutineScheduler::Of(h).Park(h, RoutineScheduler::WaitKind::EndOfFrame); }
void WaitGameSeconds::await_suspend(Routine::Handle h) const {
  RoutineScheduler::Of(h).Park(h, RoutineScheduler::WaitKind::GameSeconds, seconds);
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  RoutineScheduler::Of(h).Park(h, RoutineScheduler::WaitKind::RealSeconds, seconds);
}
void WaitUntilTrue::await_suspend(Routine::Handle h) { RoutineScheduler::Of(h).ParkOnCondition(h, std::move(condition)); }

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : slots_)
    if (s.handle) s.handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Routine routine, RoutineList* owner) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint32_t index = TakeSlot(slots_, freeSlots_);
  Slot& s = slots_[index];
  s.handle = h;
  h.promise().scheduler = this;
  h.promise().slot = index;
  RoutineHandle handle(this, index, s.generation);
  Resume(index);
  // Joined after its first step: one that ends there, or is stopped there, never joins, and
  // routines its first step starts on the same owner come before it.
  if (owner && IsRunning(handle)) Link(index, *owner);
  return handle;
}

bool RoutineScheduler::IsRunning(const RoutineHandle& h) const {
  return h.scheduler_ == this && h.slot_ < slots_.size() && slots_[h.slot_].generation == h.generation_ &&
         slots_[h.slot_].handle && !slots_[h.slot_].stopRequested;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
  if (!IsRunning(h)) return;
  StopSlot(h.slot_);
}

void RoutineScheduler::StopSlot(uint32_t index) {
  Slot& s = slots_[index];
  if (s.running) {
    s.stopRequested = true;  // destroyed once its current step returns
    Unlink(index);           // its owner is done with it now, and may go before the step ends
  } else {
    Free(index);
  }
}

void RoutineScheduler::StopAll(RoutineList& owner) {
  // The list leaves its owner whole before any routine stops, so one started meanwhile begins
  // a new list. Stopping a routine destroys its frame and no other slot: handles own nothing.
  uint32_t index = owner.first;
  owner.first = RoutineList::kNone;
  while (index != RoutineList::kNone) {
    Slot& s = slots_[index];
    const uint32_t next = s.nextOfOwner;
    s.owner = nullptr;
    s.prevOfOwner = s.nextOfOwner = RoutineList::kNone;
    if (s.handle && !s.stopRequested) StopSlot(index);
    index = next;
  }
}

void RoutineScheduler::Link(uint32_t index, RoutineList& owner) {
  Slot& s = slots_[index];
  s.owner = &owner;
  s.nextOfOwner = RoutineList::kNone;
  if (owner.Empty()) {
    owner.first = index;
    s.prevOfOwner = index;
    return;
  }
  const uint32_t last = slots_[owner.first].prevOfOwner;
  s.prevOfOwner = last;
  slots_[last].nextOfOwner = index;
  slots_[owner.first].prevOfOwner = index;
}

void RoutineScheduler::Unlink(uint32_t index) {
  Slot& s = slots_[index];
  RoutineList* owner = s.owner;
  if (!owner) return;
  const uint32_t prev = s.prevOfOwner, next = s.nextOfOwner;
  if (owner->first == index) {
    owner->first = next;
    if (next != RoutineList::kNone) slots_[next].prevOfOwner = prev;  // the last one
  } else {
    slots_[prev].nextOfOwner = next;
    slots_[next != RoutineList::kNone ? next : owner->first].prevOfOwner = prev;
  }
  s.owner = nullptr;
  s.prevOfOwner = s.nextOfOwner = RoutineList::kNone;
}

void RoutineScheduler::Free(uint32_t index) {
  Unlink(index);
  Slot& s = slots_[index];
  if (s.handle) s.handle.destroy();
  s.handle = {};
  s.condition = nullptr;
  s.running = false;
  s.stopRequested = false;
  if (++s.generation == 0) s.generation = 1;
  freeSlots_.push_back(index);
}

void RoutineScheduler::Resume(uint32_t index) {
  slots_[index].running = true;
  Routine::Handle h = slots_[index].handle;
  h.resume();
  Slot& s = slots_[index];  // slots_ may have grown during the step
  s.running = false;
  if (h.done() || s.stopRequested) Free(index);
}

void RoutineScheduler::Park(Routine::Handle h, WaitKind kind, double seconds) {
  uint32_t index = h.promise().slot;
  double deadline = kind == WaitKind::GameSeconds ? time_.time + seconds
                    : kind == WaitKind::RealSeconds ? time_.realtime + seconds
                                                    : 0;
  Wait w{index, slots_[index].generation, kind, time_.frameCount, deadline};
  (kind == WaitKind::EndOfFrame ? endOfFrameWaits_ : waits_).push_back(w);
}

void RoutineScheduler::ParkOnCondition(Routine::Handle h, std::function<bool()> condition) {
  slots_[h.promise().slot].condition = std::move(condition);
  Park(h, WaitKind::Condition);
}

void RoutineScheduler::ResumeList(std::vector<Wait>& list, bool endOfFrame) {
  // Work on a snapshot: waits begun while resuming belong to a later pass.
  scratch_.swap(list);
  for (size_t i = 0; i < scratch_.size(); ++i) {
    Wait w = scratch_[i];
    if (!IsCurrent(w)) continue;
    bool due = false;
    if (endOfFrame) {
      due = true;
    } else if (w.frame < time_.frameCount) {
      switch (w.kind) {
        case WaitKind::Frame: due = true; break;
        case WaitKind::GameSeconds: due = time_.time >= w.deadline; break;
        case WaitKind::RealSeconds: due = time_.realtime >= w.deadline; break;
        case WaitKind::Condition: {
          auto& cond = slots_[w.slot].condition;
          due = !cond || cond();
          break;
        }
        case WaitKind::EndOfFrame: due = true; break;
      }
    }
    if (!IsCurrent(w)) continue;  // a condition may have stopped it
    if (due) {
      slots_[w.slot].condition = nullptr;
      Resume(w.slot);
    } else {
      list.push_back(w);
    }
  }
  scratch_.clear();
}

void RoutineScheduler::ResumeFrameWaits() { ResumeList(waits_, false); }
void RoutineScheduler::ResumeEndOfFrameWaits() { ResumeList(endOfFrameWaits_, true); }

void RoutineScheduler::Schedule(Component* owner, const std::string& name, double due) {
  invocations_.push_back({Ref<Component>(owner), name, due});
}

bool RoutineScheduler::IsScheduled(const Component* owner, const std::string& name) const {
  for (auto& inv : invocations_)
    if (inv.owner.Get() == owner && inv.name == name) return true;
  return false;
}

void RoutineScheduler::Cancel(const Component* owner, const std::string* name) {
  std::erase_if(invocations_, [&](const Invocation& inv) {
    return inv.owner.Get() == owner && (!name || inv.name == *name);
  });
}

void RoutineScheduler::RunDueInvocations() {
  if (invocations_.empty()) return;
  // Take the due ones out first: a step may schedule or cancel others.
  std::vector<Invocation> due;
  std::erase_if(invocations_, [&](Invocation& inv) {
    if (!inv.owner) return true;
    if (inv.due > time_.time) return false;
    due.push_back(std::move(inv));
    return true;
  });
  std::stable_sort(due.begin(), due.end(), [](const Invocation& a, const Invocation& b) { return a.due < b.due; });
  for (auto& inv : due)
    if (Component* c = inv.owner.Get()) c->RunStep(inv.name);
}

}  // namespace platform
