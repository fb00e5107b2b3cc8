#pragma once
// Ranged attack: whenever an interaction is available the shooter fires one pooled projectile
// from its next muzzle point at a fixed point half the muzzle-to-target distance beyond the
// target, so the shot's line passes through it. The flight is tested segment by segment: the
// nearest collider on the target layers that is a living unit takes the damage and ends the
// shot; an enemy already at or past the muzzle is hit at once. Only "obstacle" blocks its
// reachability, so it fires over shootable fences.
#include <string>

#include "game/ai/Interactor.h"
#include "game/ai/behaviours/ShotPoints.h"
#include "game/projectiles/Projectile.h"

namespace Kelmont::AI::Behaviours {

class Shooter : public Interactor {
 public:
  /// Only living targets.
  bool IsTargetSuitable(Target* target) const override;

  template <class V> void Describe(V& v) {
    Interactor::Describe(v);
    v("shotPoints", shotPoints.points);
    v("ammoID", ammoID);
    v("damage", damage);
  }

  void OnCreate() override;
  void OnFixedTick() override;

  /// The index of the muzzle point used last; -1 before the first shot.
  int PreviousShotPointIndex() const { return shotPoints.PreviousIndex(); }

  /// Where a shot from `muzzle` at a target whose nearest point is `closest` is aimed.
  static platform::Vector3 AimPoint(platform::Vector3 muzzle, platform::Vector3 closest);

 private:
  const std::string& AmmoID() const { return ammoID; }
  int Damage() const { return damage; }
  void MakeShot();
  /// The unit a shot from `muzzle` meets before it leaves the barrel, if any.
  Health* PointBlank(Target& target, platform::Vector3 muzzle) const;

  static void CheckHit(Projectile* projectile, const Projectile::LaunchData& launchData,
                       platform::Vector3 currentPosition, platform::Vector3 nextPosition);
  static void OnDestinationReached(Projectile* projectile, const Projectile::LaunchData& launchData);

  ShotPoints shotPoints;
  std::string ammoID;
  int damage = 0;
};

}  // namespace Kelmont::AI::Behaviours
