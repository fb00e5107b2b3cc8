/*
 * Turns an available interaction into one launched projectile, and the end of its flight into an
 * explosion. The fixed tick stamps the time, triggers the animation and shoots at once, without
 * waiting for an animation event. What the blast needs travels in the launch data and the flight
 * callbacks are static, so they never reach back to the bomber. Whichever callback ends the
 * flight, the damage is dealt in Explode.
 */
#include "game/ai/behaviours/Bomber.h"

#include "game/ai/Health.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/configuration/Constants.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace Kelmont::AI::Behaviours {
using namespace platform;

std::array<Collider*, Bomber::kMaxContacts> Bomber::contacts{};

bool Bomber::IsTargetSuitable(Target* target) const {
  return Interactor::IsTargetSuitable(target) && IsLivingTarget(target);
}

void Bomber::OnCreate() {
  Interactor::OnCreate();
  // Set after the base call, so this mask replaces one made there. MakeShot hands the same mask to
  // the projectile.
  InteractionBlockersLayerMask = LayerTable::Bit(Constants::Layers::obstacle.number) |
                                 LayerTable::Bit(Constants::Layers::obstacleButShootable.number);
  shotPoints.ReportIfEmpty("Bomber", GetEntity());
}

void Bomber::OnFixedTick() {
  Interactor::OnFixedTick();
  if (!IsInteractionAvailable()) return;
  // Stamped before the shot is attempted, so the time moves on even when MakeShot launches
  // nothing.
  LastInteractionFixedTime = GetWorld().GetTime().fixedTime;
  SetIsInteractionInProgress(true);
  if (Animation::AnimatorHandler* animator = AnimatorHandler()) animator->Interact();
  MakeShot();
}

void Bomber::MakeShot() {
  Target* target = GetTarget();
  auto [projectile, muzzle] = shotPoints.Take(IsAlive() && target, AmmoID());
  // The only guard before the target is dereferenced: Take must return no muzzle when its first
  // argument is false.
  if (muzzle) {
    auto data = Projectile::NewLaunchData();
    data->position = muzzle->Position();
    // Followed: the flight ends on the target's position of its last tick.
    data->target = &target->GetEntity();
    data->onBeforeChangingPosition = &Bomber::CheckHit;
    data->onDestinationReached = &Bomber::OnDestinationReached;
    data->interactionLayerMask = InteractionLayerMask();
    data->interactionBlockersLayerMask = InteractionBlockersLayerMask;
    data->damage = Damage();
    data->radius = Radius();
    projectile->Launch(std::move(data));
  }
  // Cleared on both paths; otherwise a tick without a launch would leave the interaction marked as
  // running.
  SetIsInteractionInProgress(false);
}

void Bomber::CheckHit(Projectile* projectile, const Projectile::LaunchData& launchData, Vector3 currentPosition,
                      Vector3 nextPosition) {
  if (!projectile) return;
  RaycastHit hit;
  if (!FirstOnStep(*projectile, launchData, currentPosition, nextPosition, hit)) return;
  // Anything on the target layers sets it off, living or not.
  if (projectile->IsActiveAndEnabled()) Explode(projectile->GetWorld(), hit.point, launchData);
  projectile->Deactivate();
}

void Bomber::OnDestinationReached(Projectile* projectile, const Projectile::LaunchData& launchData) {
  if (!projectile) return;
  if (projectile->IsActiveAndEnabled()) Explode(projectile->GetWorld(), projectile->GetEntity().Position(), launchData);
  projectile->Deactivate();
}

void Bomber::Explode(World& world, Vector3 position, const Projectile::LaunchData& launchData) {
  const int count = world.Service<PhysicsWorld>().OverlapSphere(position, static_cast<float>(launchData.radius),
                                                                contacts, launchData.interactionLayerMask,
                                                                QueryTriggers::Include);
  for (int i = 0; i < count; ++i) {
    Collider* collider = contacts[static_cast<size_t>(i)];
    // Damage dealt earlier in this loop can have consequences for entities still in the buffer, so
    // each is checked just before use.
    if (!collider || collider->GetEntity().IsBeingDestroyed()) continue;
    // The collider's own entity only: a part without health on a child causes nothing.
    Health* health = collider->GetEntity().GetComponent<Health>();
    if (health && !health->IsDead()) health->TakeDamage(launchData.damage);
  }
}

}  // namespace Kelmont::AI::Behaviours
