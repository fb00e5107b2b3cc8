#pragma once
// What the two behaviours that fire projectiles share: their muzzle points, used in turn, the
// test that a target is still worth a shot, and the look along a shot's step.
#include <string>
#include <string_view>
#include <vector>

#include "game/ai/Target.h"
#include "game/projectiles/Projectile.h"
#include "platform/core/Entity.h"
#include "platform/core/Object.h"
#include "platform/physics/PhysicsWorld.h"

namespace Kelmont::AI::Behaviours {

/// A living target: it has a Health and that Health is not dead (a disabled one never is).
inline bool IsLivingTarget(const Target* target) {
  const Health* health = target ? target->GetHealth() : nullptr;
  return health && !health->IsDead();
}

/// The first thing of a shot's target layers (triggers included) on its step from `from` to
/// `to`, as both launchers' hit checks look for it.
bool FirstOnStep(const Projectile& projectile, const Projectile::LaunchData& launchData, platform::Vector3 from,
                 platform::Vector3 to, platform::RaycastHit& hit);

/// Muzzle points in list order, one per shot, starting with the first.
class ShotPoints {
 public:
  /// A projectile of `ammoID` from the pool and the muzzle it leaves from, when the launcher
  /// is `ready` (alive, with a target) and has points; the turn moves on only for a shot.
  struct Shot {
    Projectile* projectile = nullptr;
    platform::Entity* muzzle = nullptr;
  };
  Shot Take(bool ready, const std::string& ammoID);

  /// The point the next shot leaves from, or none when the list is empty or that point is
  /// gone; the turn moves on either way, so one lost point does not silence the rest.
  platform::Entity* Next() {
    if (points.empty()) return nullptr;
    if (++previousIndex >= static_cast<int>(points.size())) previousIndex = 0;
    return points[static_cast<size_t>(previousIndex)].Get();
  }
  bool Empty() const { return points.empty(); }
  int PreviousIndex() const { return previousIndex; }

  /// One error line for a behaviour that cannot fire: `behaviour` names its class.
  void ReportIfEmpty(std::string_view behaviour, const platform::Entity& owner) const;

  std::vector<platform::Ref<platform::Entity>> points;

 private:
  int previousIndex = -1;
};

}  // namespace Kelmont::AI::Behaviours
