#pragma once
// Shows and hides entities (usually damage stages of a unit or building) by the share of hit
// points left: an entry is shown while the share reaches its required ratio. With onlyTheLast
// only the highest reached entry is shown; without it, every reached one.
#include <algorithm>
#include <optional>
#include <vector>

#include "game/ai/Health.h"
#include "platform/core/Component.h"
#include "platform/core/Entity.h"

namespace Kelmont::AI::Behaviours {

class HealthDependentActivator : public platform::Component {
 public:
  struct Activable {
    /// The authored ratio clamped into 0..1.
    float RequiredRatio() const { return std::clamp(requiredRatio, 0.0f, 1.0f); }
    platform::Entity* Target() const { return target.Get(); }

    template <class V> void Describe(V& v) {
      v("requiredRatio", requiredRatio);
      v("target", target);
    }

    float requiredRatio = 0;
    platform::Ref<platform::Entity> target;
  };

  template <class V> void Describe(V& v) {
    v("health", health);
    v("onlyTheLast", onlyTheLast);
    v("activables", activables);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  void OnHealthChanged(int previous, int current);
  void DeactivateAllActivables();
  void CheckActivables();

  platform::Ref<Health> health;
  bool onlyTheLast = true;
  std::vector<std::optional<Activable>> activables;  // as authored; a null entry reads as missing
  std::vector<Activable> entries;                    // the ones with a target, by ratio ascending
};

}  // namespace Kelmont::AI::Behaviours
