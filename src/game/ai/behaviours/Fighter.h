#pragma once
// Melee: the fighter strikes along a short ray from one unit above its feet towards its
// target. With an animator the blow lands on the attack clip's "AttackHit" event and the
// attack lasts until its "AttackEnd"; without one it lands at once. The first unit of the
// target layers on the line takes it, which may be one standing in front of the target.
#include "game/ai/Interactor.h"

namespace Kelmont::AI::Behaviours {

class Fighter : public Interactor {
 public:
  /// Only living targets: a dead one is not worth a blow.
  bool IsTargetSuitable(Target* target) const override;

  template <class V> void Describe(V& v) {
    Interactor::Describe(v);
    v("damage", damage);
  }

  void OnFixedTick() override;

 private:
  int Damage() const { return damage; }
  void AttackHit();
  void AttackEnd() { SetIsInteractionInProgress(false); }

  int damage = 0;
};

}  // namespace Kelmont::AI::Behaviours
