#include "game/ai/behaviours/Shooter.h"

#include "game/ai/Health.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/configuration/Constants.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace Kelmont::AI::Behaviours {
using namespace platform;

bool Shooter::IsTargetSuitable(Target* target) const {
  return Interactor::IsTargetSuitable(target) && IsLivingTarget(target);
}

void Shooter::OnCreate() {
  Interactor::OnCreate();
  // Shootable fences stop other behaviours, not a shooter's line of fire.
  InteractionBlockersLayerMask = LayerTable::Bit(Constants::Layers::obstacle.number);
  shotPoints.ReportIfEmpty("Shooter", GetEntity());
}

void Shooter::OnFixedTick() {
  Interactor::OnFixedTick();
  if (!IsInteractionAvailable()) return;
  LastInteractionFixedTime = GetWorld().GetTime().fixedTime;
  SetIsInteractionInProgress(true);
  if (Animation::AnimatorHandler* animator = AnimatorHandler()) animator->Interact();
  MakeShot();
}

Vector3 Shooter::AimPoint(Vector3 muzzle, Vector3 closest) {
  const Vector3 toTarget = closest - muzzle;
  return closest + toTarget.Normalized() * (toTarget.Magnitude() * 0.5f);
}

Health* Shooter::PointBlank(Target& target, Vector3 muzzle) const {
  if (target.ClosestPoint(muzzle) == muzzle) return target.GetHealth();
  const Vector3 p = GetEntity().Position();
  RaycastHit hit;
  if (!GetWorld().Service<PhysicsWorld>().Linecast({p.x, muzzle.y, p.z}, muzzle, InteractionLayerMask(),
                                                   QueryTriggers::Include, hit) ||
      !hit.entity)
    return nullptr;
  return hit.entity->GetComponent<Health>();
}

void Shooter::MakeShot() {
  Target* target = GetTarget();
  auto [projectile, muzzle] = shotPoints.Take(IsAlive() && target, AmmoID());
  // An enemy at arm's length holds the muzzle, or stands between it and the shooter: a shot's
  // steps from the muzzle on would never meet it, so it is hit where it stands.
  Health* struck = muzzle ? PointBlank(*target, muzzle->Position()) : nullptr;
  if (struck && !struck->IsDead()) {
    struck->TakeDamage(Damage());
  } else if (muzzle) {
    auto data = Projectile::NewLaunchData();
    data->position = muzzle->Position();
    data->destination = AimPoint(data->position, target->ClosestPoint(data->position));
    data->onBeforeChangingPosition = &Shooter::CheckHit;
    data->onDestinationReached = &Shooter::OnDestinationReached;
    data->interactionLayerMask = InteractionLayerMask();
    data->interactionBlockersLayerMask = InteractionBlockersLayerMask;
    data->damage = Damage();
    data->radius = 0;
    projectile->Launch(std::move(data));
  }
  SetIsInteractionInProgress(false);
}

void Shooter::CheckHit(Projectile* projectile, const Projectile::LaunchData& launchData, Vector3 currentPosition,
                       Vector3 nextPosition) {
  if (!projectile) return;
  RaycastHit hit;
  if (!FirstOnStep(*projectile, launchData, currentPosition, nextPosition, hit) || !hit.entity) return;
  // The nearest thing on the segment decides: no health or a dead body there, and the shot
  // flies on, even past a living unit behind it.
  Health* health = hit.entity->GetComponent<Health>();
  if (!health || health->IsDead()) return;
  health->TakeDamage(launchData.damage);
  projectile->Deactivate();
}

void Shooter::OnDestinationReached(Projectile* projectile, const Projectile::LaunchData&) {
  if (projectile) projectile->Deactivate();
}

}  // namespace Kelmont::AI::Behaviours
