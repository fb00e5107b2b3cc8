/*
 * Moves entities to target positions over game time. MoveTo frees the tween an entity already has,
 * fills a slot and adds it to the running list, which Step walks in the animation hook. The map
 * holds the live tween of each entity, while the running list may still hold stale entries; Step
 * tells them by their generation. Handles carry the same slot and generation, so one kept after
 * the end does nothing.
 */
#include "platform/effects/Tween.h"

#include <cmath>

#include "platform/core/Entity.h"
#include "platform/core/Slots.h"

namespace platform {
namespace {
uint64_t KeyOf(const Entity& e) {
  // Slot 3 with generation 2 gives 3 * 2^32 + 2, so a new entity in a reused slot gets another
  // key.
  ObjectTable::Handle h = e.Handle();
  return (static_cast<uint64_t>(h.slot) << 32) | h.generation;
}
}  // namespace

float ApplyEase(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
  }
  return t;
}

bool TweenHandle::IsRunning() const { return system_ && system_->IsRunning(*this); }
void TweenHandle::Cancel() { if (system_) system_->Cancel(*this); }

TweenSystem::TweenSystem(World& world) : world_(world) {
  hook_ = world_.AddHook(LoopHook::Animation, [this] { Step(); });
}

TweenSystem::~TweenSystem() { world_.RemoveHook(hook_); }

TweenHandle TweenSystem::MoveTo(Entity& entity, Vector3 target, float seconds, Ease ease,
                                std::function<void()> onComplete) {
  const uint64_t key = KeyOf(entity);
  if (auto it = byEntity_.find(key); it != byEntity_.end()) Free(it->second);
  uint32_t slot = TakeSlot(slots_, freeSlots_);
  Tween& t = slots_[slot];
  t.entity = Ref<Entity>(&entity);
  t.entityKey = key;
  t.from = entity.Position();
  t.to = target;
  // NaN, infinite, zero and negative durations become 0, so the tween arrives on its next step and
  // the division by duration in Step is not reached.
  t.duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0.f;
  t.elapsed = 0;
  t.startFrame = world_.GetTime().frameCount;
  t.ease = ease;
  t.live = true;
  t.onComplete = std::move(onComplete);
  byEntity_[key] = slot;
  running_.push_back({slot, t.generation});
  return TweenHandle(this, slot, t.generation);
}

bool TweenSystem::IsRunning(const TweenHandle& h) const {
  return h.system_ == this && h.slot_ < slots_.size() && slots_[h.slot_].generation == h.generation_ &&
         slots_[h.slot_].live;
}

void TweenSystem::Cancel(const TweenHandle& h) {
  if (IsRunning(h)) Free(h.slot_);
}

void TweenSystem::Free(uint32_t slot) {
  Tween& t = slots_[slot];
  if (auto it = byEntity_.find(t.entityKey); it != byEntity_.end() && it->second == slot) byEntity_.erase(it);
  t.live = false;
  // From here on, handles and running entries made for this tween no longer match, even when the
  // slot is taken again.
  ++t.generation;
  t.entity.Reset();
  t.onComplete = nullptr;
  freeSlots_.push_back(slot);
}

void TweenSystem::Step() {
  if (running_.empty()) return;
  const Time& time = world_.GetTime();
  const bool frozen = !(time.deltaTime > 0);
  // Compacted in place; tweens started by a callback are appended past `count` and kept.
  const size_t count = running_.size();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    // Copied, and reached by index, because a callback further down may call MoveTo and make
    // running_ reallocate.
    const Running r = running_[i];
    Tween& t = slots_[r.slot];
    if (t.generation != r.generation || !t.live) continue;  // cancelled or replaced
    Entity* e = t.entity.Get();
    if (!e) {
      Free(r.slot);  // its entity was destroyed
      continue;
    }
    if (frozen || t.startFrame == time.frameCount) {
      running_[kept++] = r;
      continue;
    }
    t.elapsed += time.deltaTime;
    // A microsecond's tolerance keeps a tween of whole frames from losing a frame to rounding.
    if (t.elapsed + 1e-6 < t.duration) {
      e->SetPosition(Vector3::LerpUnclamped(t.from, t.to, ApplyEase(t.ease, static_cast<float>(t.elapsed / t.duration))));
      running_[kept++] = r;
      continue;
    }
    e->SetPosition(t.to);
    std::function<void()> done = std::move(t.onComplete);
    Free(r.slot);  // before the callback, which may start the next tween here (and grow slots_)
    if (done) done();
  }
  // With 5 entries at the start, 2 kept and 1 added by a callback, the entry at 5 moves to 2 and
  // the list ends with 3.
  for (size_t i = count; i < running_.size(); ++i) running_[kept++] = running_[i];
  running_.resize(kept);
}

}  // namespace platform
