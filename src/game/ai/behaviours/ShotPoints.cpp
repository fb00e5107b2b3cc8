/*
 * Pairs a pooled projectile with the muzzle it leaves from, and looks along one step of its flight
 * for a hit.
 */
#include "game/ai/behaviours/ShotPoints.h"

#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont::AI::Behaviours {

bool FirstOnStep(const Projectile& projectile, const Projectile::LaunchData& launchData, platform::Vector3 from,
                 platform::Vector3 to, platform::RaycastHit& hit) {
  return projectile.GetWorld().Service<platform::PhysicsWorld>().Linecast(
      from, to, launchData.interactionLayerMask, platform::QueryTriggers::Include, hit);
}

ShotPoints::Shot ShotPoints::Take(bool ready, const std::string& ammoID) {
  Shot shot;
  if (ready && !Empty()) shot.projectile = ResourcesManager::Get<Projectile>(ammoID);
  // Asking for the projectile first means a failed request does not use up a muzzle's turn. The
  // muzzle can still be null when its point is gone, so callers test it before launching.
  if (shot.projectile) shot.muzzle = Next();
  return shot;
}

void ShotPoints::ReportIfEmpty(std::string_view behaviour, const platform::Entity& owner) const {
  if (points.empty()) platform::Log::Error("{} on \"{}\" has no shot points: it will not fire", behaviour, owner.Name());
}

}  // namespace Kelmont::AI::Behaviours
