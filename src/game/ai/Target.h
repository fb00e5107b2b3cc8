#pragma once
// What makes an entity something units can aim at, walk to, hit and heal, and the pooled
// handle of a unit. On death it takes the unit out of play, then deactivates it a little
// later, which returns it to its pool.
#include "game/ai/Health.h"
#include "game/projectiles/IReusable.h"
#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/physics/Collider.h"

namespace Kelmont {
class LevelManager;
}

namespace Kelmont::AI {

namespace Animation {
class AnimatorHandler;
}

class Target : public platform::Component, public IReusable {
 public:
  Health* GetHealth() const { return health.Get(); }
  platform::Collider* GetCollider() const { return _collider.Get(); }
  bool ReadyForReuse() const override;
  /// The collider's point nearest to `position`; the entity's position without a collider.
  platform::Vector3 ClosestPoint(platform::Vector3 position) const;

  template <class V> void Describe(V& v) {
    v("_collider", _collider);
    v("health", health);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnStart() override;
  void OnDeactivate() override;

 private:
  void OnDie();
  void DeathEnd();

  platform::Ref<platform::Collider> _collider;
  platform::Ref<Health> health;
  platform::Ref<Animation::AnimatorHandler> animatorHandler;

  // The level manager's registry keeps its own place in the target, so leaving it is O(1).
  friend class ::Kelmont::LevelManager;
  int registryIndex = -1;
  bool registeredAsEnemy = false;
};

}  // namespace Kelmont::AI
