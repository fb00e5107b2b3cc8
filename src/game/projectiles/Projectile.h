#pragma once
// A pooled shot. Its launcher hands it a LaunchData record with two callbacks, one raised
// before every change of position (so the launcher tests the segment about to be flown) and
// one on arrival; the projectile decides nothing about hits itself. Its CurvilinearMover flies
// it. It goes back to its pool by being deactivated, through Deactivate.
//
// One shot, one outcome: from the Deactivate call on, the shot reports nothing more to its
// launcher and stops where it is, so it hits or explodes once even while its explosion is
// shown for the last second. A template without a mover jumps to the aim point at once.
#include <functional>
#include <memory>
#include <optional>

#include "game/projectiles/BaseReusable.h"
#include "game/projectiles/CurvilinearMover.h"
#include "platform/core/Entity.h"
#include "platform/core/Layers.h"
#include "platform/math/Vector.h"
#include "platform/routines/Routine.h"

namespace Kelmont {

class Projectile : public BaseReusable {
 public:
  /// Everything one shot needs; the launcher makes one per shot, and both callbacks get it.
  struct LaunchData {
    platform::Vector3 position;
    platform::Vector3 destination;
    platform::Ref<platform::Entity> target;
    std::function<void(Projectile* projectile, const LaunchData& launchData, platform::Vector3 currentPosition,
                       platform::Vector3 nextPosition)>
        onBeforeChangingPosition;
    std::function<void(Projectile* projectile, const LaunchData& launchData)> onDestinationReached;
    platform::LayerMask interactionLayerMask = 0;
    platform::LayerMask interactionBlockersLayerMask = 0;
    int damage = 0;
    int radius = 0;
  };

  /// A blank record for one shot. Every launcher takes its records here: their memory is
  /// recycled once the last holder lets go, so a steady fight makes shots without allocating.
  static std::shared_ptr<LaunchData> NewLaunchData();

  /// Starts a flight from `launchData.position`; none, or a record with a point that is not
  /// finite, sends the projectile back to its pool instead.
  void Launch(std::shared_ptr<LaunchData> launchData);
  /// Ends this shot: at once without an explosion, else after showing it for a second of
  /// game time. A second call while the explosion shows changes nothing.
  void Deactivate();

  /// How long an explosion shows before the projectile goes back to its pool, in game seconds.
  static constexpr float kExplosionSeconds = 1.f;

  /// The current shot's record; none while pooled.
  const LaunchData* CurrentLaunchData() const { return launchData.get(); }
  /// Deactivate was called for this shot and its explosion is showing.
  bool IsExploding() const { return exploding; }
  float MovementSpeed() const { return movementSpeed; }

  template <class V> void Describe(V& v) {
    v("curvilinearMover", curvilinearMover);
    v("movementSpeed", movementSpeed);
    v("explosion", explosion);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 protected:
  /// The sideways and upward multipliers to impose on the mover, or none to keep the ones of
  /// the curvatures it picks. Asked once per launch.
  virtual std::optional<float> CurveMultiplierX() const { return std::nullopt; }
  virtual std::optional<float> CurveMultiplierY() const { return std::nullopt; }
  /// The straight distance from the launch point to the aim point; 0 without a shot.
  float FlightDistance() const;

  std::shared_ptr<LaunchData> launchData;

 private:
  static bool IsFinite(const LaunchData& data);
  /// Where the shot is aimed now: the followed target's position, else the destination.
  platform::Vector3 AimPoint() const;
  void OnBeforeChangingPosition(platform::Vector3 currentPosition, platform::Vector3 nextPosition);
  void OnDestinationReached();
  void ShowExplosion(bool shown);
  platform::Routine ExplodeAndDeactivate();

  platform::Ref<CurvilinearMover> curvilinearMover;
  float movementSpeed = 0;
  // The effect's entity, kept hidden until the shot ends; shown for the explosion's second and
  // told to "Play" then, so an effect on it may start on either.
  platform::Ref<platform::Entity> explosion;

  bool exploding = false;
  platform::RoutineHandle explosionRoutine;
};

/// Arcs upwards in proportion to the range and keeps its authored sideways spread.
class Bullet : public Projectile {
 protected:
  std::optional<float> CurveMultiplierX() const override;
  std::optional<float> CurveMultiplierY() const override;
};

/// Swerves sideways and arcs upwards in proportion to the range, five times a bullet's arc.
class Rocket : public Projectile {
 protected:
  std::optional<float> CurveMultiplierX() const override;
  std::optional<float> CurveMultiplierY() const override;
};

}  // namespace Kelmont
