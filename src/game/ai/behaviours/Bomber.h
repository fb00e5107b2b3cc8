#pragma once
// Area attack: whenever an interaction is available the bomber throws one pooled projectile
// from its next muzzle point that follows the target. It goes off where its flight first
// touches anything on the target layers, or where the flight ends, and every unit of those
// layers within the radius of the blast takes the full damage: no falloff, no line of sight.
// Both obstacle layers block its reachability, so it does not throw over shootable fences.
#include <array>
#include <string>

#include "game/ai/Interactor.h"
#include "game/ai/behaviours/ShotPoints.h"
#include "game/projectiles/Projectile.h"

namespace platform {
class Collider;
}

namespace Kelmont::AI::Behaviours {

class Bomber : public Interactor {
 public:
  /// At most this many colliders are hurt by one explosion.
  static constexpr size_t kMaxContacts = 10;

  /// Only living targets.
  bool IsTargetSuitable(Target* target) const override;

  template <class V> void Describe(V& v) {
    Interactor::Describe(v);
    v("shotPoints", shotPoints.points);
    v("ammoID", ammoID);
    v("damage", damage);
    v("radius", radius);
  }

  void OnCreate() override;
  void OnFixedTick() override;

  /// The index of the muzzle point used last; -1 before the first shot.
  int PreviousShotPointIndex() const { return shotPoints.PreviousIndex(); }

  /// Hurts every living unit of the launch's target layers within its radius of `position`,
  /// at most kMaxContacts colliders, each by itself.
  static void Explode(platform::World& world, platform::Vector3 position, const Projectile::LaunchData& launchData);

 private:
  const std::string& AmmoID() const { return ammoID; }
  int Damage() const { return damage; }
  int Radius() const { return radius; }
  void MakeShot();

  static void CheckHit(Projectile* projectile, const Projectile::LaunchData& launchData,
                       platform::Vector3 currentPosition, platform::Vector3 nextPosition);
  static void OnDestinationReached(Projectile* projectile, const Projectile::LaunchData& launchData);

  ShotPoints shotPoints;
  std::string ammoID;
  int damage = 0;
  int radius = 0;

  // Shared by every bomber; filled and read inside one explosion.
  static std::array<platform::Collider*, kMaxContacts> contacts;
};

}  // namespace Kelmont::AI::Behaviours
