/*
 * Follows the tracker's target and caches whether it can be reached, refreshing that flag when the
 * target changes and on every tenth fixed frame. The availability test combines the cached flag
 * with life, movement, the progress flag and the time since the last interaction. Derived
 * behaviours set the progress flag and that time; this base reads them, and clears them on death
 * and deactivation.
 */
#include "game/ai/Interactor.h"

#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "game/ai/TargetTracker.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/configuration/Constants.h"
#include "game/flow/GameManager.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace Kelmont::AI {
using namespace platform;

// With a maximum of 5, a preferred range of 3 gives 3, while 0 or 7 gives 5.
float Interactor::PreferredInteractionRange() const {
  const float max = MaxInteractionRange();
  return preferredInteractionRange > 0 && preferredInteractionRange < max ? preferredInteractionRange : max;
}

Animation::AnimatorHandler* Interactor::AnimatorHandler() const { return animatorHandler.Get(); }

bool Interactor::IsAlive() const { return AI::IsAlive(health.Get()); }

LayerMask Interactor::InteractionLayerMask() const { return targetTracker ? targetTracker->LayerMask() : 0; }

// A rate of 4 gives 0.25 seconds. A rate of 0 or less gives infinity, which no elapsed time
// exceeds, so the interaction never becomes available.
double Interactor::DelayBetweenInteractions() const {
  return maxInteractionRatePerSecond > 0 ? 1.0 / maxInteractionRatePerSecond : std::numeric_limits<double>::infinity();
}

bool Interactor::IsBlockedByMovement() const {
  IMover* m = mover.Get();
  return m && m->MovementInProgress() && isInteractionBlockingMovement;
}

bool Interactor::IsInteractionAvailable() const {
  return IsAlive() && IsTargetReachable() && !isInteractionInProgress && !IsBlockedByMovement() &&
         GetWorld().GetTime().fixedTime - LastInteractionFixedTime > DelayBetweenInteractions();
}

void Interactor::OnCreate() {
  if (!targetTracker) targetTracker = RequireComponent<TargetTracker>();
  health = GetComponent<Health>();
  mover = FindInterface<IMover>(GetEntity());
  animatorHandler = GetComponentInChildren<Animation::AnimatorHandler>(true);
  InteractionBlockersLayerMask = LayerTable::Bit(Constants::Layers::obstacle.number) |
                                 LayerTable::Bit(Constants::Layers::obstacleButShootable.number);
}

void Interactor::OnActivate() {
  if (targetTracker) targetTracker->onTargetChanged.Subscribe(this, &Interactor::OnTargetChanged);
  if (health) health->onDie.Subscribe(this, &Interactor::OnDie);
  // The event tells of later changes alone, so the target the tracker already holds is taken over
  // here.
  SetTarget(targetTracker ? targetTracker->GetTarget() : nullptr);
}

void Interactor::OnDeactivate() {
  if (targetTracker) targetTracker->onTargetChanged.Unsubscribe(this, &Interactor::OnTargetChanged);
  if (health) health->onDie.Unsubscribe(this, &Interactor::OnDie);
  ClearMembers();
}

void Interactor::OnFixedTick() {
  if (GameManager::FixedFrameIndex() % 10 == 0) CheckReachability();
}

void Interactor::SetTarget(Target* value) {
  Target* old = target.Get();
  target = value;
  // A new target's reachability is known on the tick it arrives, not ten ticks later.
  if (value != old) CheckReachability();
}

void Interactor::CheckReachability() {
  bool reachable = false;
  if (Target* t = target.Get()) {
    // Range and ray both start one up vector above the entity's position, so the distance tested
    // is also the length of the ray.
    const Vector3 origin = GetEntity().Position() + Vector3::Up();
    const Vector3 closest = t->ClosestPoint(origin);
    const float distance = Vector3::Distance(origin, closest);
    if (MaxInteractionRange() >= distance) {
      reachable = true;
      RaycastHit hit;
      if (GetWorld().Service<PhysicsWorld>().Raycast(origin, (closest - origin).Normalized(), distance,
                                                     InteractionBlockersLayerMask, QueryTriggers::Ignore, hit))
        reachable = hit.entity == &t->GetEntity();
    }
  }
  isTargetReachable = reachable;
}

void Interactor::ClearMembers() {
  SetTarget(nullptr);
  isTargetReachable = false;
  isInteractionInProgress = false;
  // Minus infinity makes the elapsed time infinite, so the first interaction after a reset does
  // not wait for the delay.
  LastInteractionFixedTime = -std::numeric_limits<double>::infinity();
}

}  // namespace Kelmont::AI
