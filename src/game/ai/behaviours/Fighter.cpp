/*
 * Starts a melee attack from the fixed tick and deals its damage through a single raycast.
 * OnFixedTick stamps the time and raises the in-progress flag, then either leaves the rest to two
 * animation listeners or runs AttackHit and lowers the flag in the same call. AttackHit reads the
 * target afresh, so a delayed blow goes where the target is by then.
 */
#include "game/ai/behaviours/Fighter.h"

#include <string>

#include "game/ai/Health.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace Kelmont::AI::Behaviours {
using namespace platform;

namespace {
const std::string& AttackHitEvent() {
  static const std::string name(Animation::AnimatorHandler::ATTACK_HIT);
  return name;
}
const std::string& AttackEndEvent() {
  static const std::string name(Animation::AnimatorHandler::ATTACK_END);
  return name;
}
}  // namespace

bool Fighter::IsTargetSuitable(Target* target) const {
  if (!Interactor::IsTargetSuitable(target)) return false;
  const Health* health = target->GetHealth();
  return health && !health->IsDead();
}

void Fighter::OnFixedTick() {
  Interactor::OnFixedTick();
  if (!IsInteractionAvailable()) return;
  LastInteractionFixedTime = GetWorld().GetTime().fixedTime;
  SetIsInteractionInProgress(true);
  if (Animation::AnimatorHandler* animator = AnimatorHandler()) {
    animator->Interact();
    // The listeners hold the fighter by reference, so one that is gone by the event is skipped.
    Ref<Fighter> self(this);
    animator->AddListenerToAnimationEvent(AttackHitEvent(), [self] {
      if (Fighter* f = self.Get()) f->AttackHit();
    });
    animator->AddListenerToAnimationEvent(AttackEndEvent(), [self] {
      if (Fighter* f = self.Get()) f->AttackEnd();
    });
    return;
  }
  AttackHit();
  SetIsInteractionInProgress(false);
}

void Fighter::AttackHit() {
  // The hit event can come after the tick that started the attack, so a fighter that died in
  // between must not strike.
  if (!IsAlive()) return;
  const Vector3 origin = GetEntity().Position() + Vector3::Up();
  Target* target = GetTarget();
  const Vector3 direction = target ? (target->ClosestPoint(origin) - origin).Normalized() : GetEntity().Forward();
  RaycastHit hit;
  // The ray is only MaxInteractionRange() long: at 1.5, a target whose closest point is 2 away
  // goes unhurt.
  if (!GetWorld().Service<PhysicsWorld>().Raycast(origin, direction, MaxInteractionRange(), InteractionLayerMask(),
                                                   QueryTriggers::Include, hit) ||
      !hit.entity)
    return;
  // The current target answers through its own GetHealth(); another entity met first is asked for
  // a Health component and may have none.
  Health* victim = target && hit.entity == &target->GetEntity() ? target->GetHealth() : hit.entity->GetComponent<Health>();
  if (victim && !victim->IsDead()) victim->TakeDamage(Damage());
}

}  // namespace Kelmont::AI::Behaviours
