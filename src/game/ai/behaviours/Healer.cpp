#include "game/ai/behaviours/Healer.h"

#include "game/ai/Health.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "platform/core/World.h"

namespace Kelmont::AI::Behaviours {

bool Healer::IsTargetSuitable(Target* target) const {
  if (!Interactor::IsTargetSuitable(target)) return false;
  const Health* health = target->GetHealth();
  return health && health->CurrentHealth() < health->MaxHealth();
}

void Healer::OnFixedTick() {
  Interactor::OnFixedTick();
  Animation::AnimatorHandler* animator = AnimatorHandler();
  if (IsInteractionAvailable()) {
    LastInteractionFixedTime = GetWorld().GetTime().fixedTime;
    SetIsInteractionInProgress(true);
    if (animator) animator->Interaction(true);
    MakeHeal();
  } else if (!IsTargetReachable() && animator) {
    // Only losing the patient stops the animation: waiting for the next heal keeps it going.
    animator->Interaction(false);
  }
}

void Healer::MakeHeal() {
  // A patient that died or got well meanwhile is still healed; Health decides what that does.
  if (IsAlive() && IsTargetReachable())
    if (Health* health = GetTarget()->GetHealth()) health->TakeHeal(Heal());
  SetIsInteractionInProgress(false);
}

}  // namespace Kelmont::AI::Behaviours
