#pragma once
// Tweens: an entity moved to a world position over a duration of game time, eased, as a world
// service (world.Service<TweenSystem>()).
//
// - Stepped once per frame in the animation hook (after frame ticks and routines, which are
//   where tweens get started, and before late ticks and drawing, so followers and the picture
//   see this frame's position). A tween moves from the frame after the one it was started in,
//   by each frame's game delta: it stands still at time scale 0 and is independent of when in
//   a frame it was started.
// - One tween per entity: a new MoveTo on an entity replaces the running one, which is
//   cancelled where it stands (its completion callback does not run) and the new one starts
//   from the entity's current position.
// - Cancelled, without its callback, by its handle or when the entity is destroyed.
// - On arrival the entity is put exactly on the target, then the callback runs; it may start
//   the next tween on the same entity.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/math/Vector.h"

namespace platform {

class Entity;

/// Easing of a tween's progress, from 0 at the start to 1 at arrival.
enum class Ease : uint8_t {
  Linear,
  InQuad,     // starts slow
  OutQuad,    // slows into the target (the default: things come to rest)
  InOutQuad,  // slow at both ends
};
float ApplyEase(Ease ease, float t);

class TweenSystem;

/// Names one tween. Empty when default-made.
class TweenHandle {
 public:
  TweenHandle() = default;
  bool IsRunning() const;
  /// Stops it where it stands; its callback does not run. Nothing once it has finished.
  void Cancel();

 private:
  friend class TweenSystem;
  TweenHandle(TweenSystem* s, uint32_t slot, uint32_t generation) : system_(s), slot_(slot), generation_(generation) {}
  TweenSystem* system_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

class TweenSystem {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem();
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// Moves the entity's world position from where it is now to `target` over `seconds` of game
  /// time (none or less: arrives on the next step).
  TweenHandle MoveTo(Entity& entity, Vector3 target, float seconds, Ease ease = Ease::OutQuad,
                     std::function<void()> onComplete = {});
  bool IsRunning(const TweenHandle& h) const;
  void Cancel(const TweenHandle& h);
  size_t RunningCount() const { return byEntity_.size(); }

 private:
  struct Tween {
    Ref<Entity> entity;
    uint64_t entityKey = 0;
    Vector3 from, to;
    double duration = 0;
    double elapsed = 0;  // summed frame deltas; double, so sixty 1/60 s frames make a second
    int64_t startFrame = 0;
    Ease ease = Ease::OutQuad;
    bool live = false;
    uint32_t generation = 1;
    std::function<void()> onComplete;
  };
  struct Running {
    uint32_t slot;
    uint32_t generation;
  };

  void Step();
  void Free(uint32_t slot);

  World& world_;
  HookHandle hook_;
  std::vector<Tween> slots_;
  std::vector<uint32_t> freeSlots_;
  // In start order; entries of cancelled tweens are dropped at the next step.
  std::vector<Running> running_;
  // The running tween of each entity, by the entity's object handle (never reused).
  std::unordered_map<uint64_t, uint32_t> byEntity_;
};

}  // namespace platform
