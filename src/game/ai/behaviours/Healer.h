#pragma once
// Healing: the healer restores hit points of a hurt unit within reach, one heal per rate
// delay, at once and without waiting for an animation event. Its heal animation stays on
// between heals while the patient is reachable and goes off when it is not.
#include "game/ai/Interactor.h"

namespace Kelmont::AI::Behaviours {

class Healer : public Interactor {
 public:
  /// Only units below their full hit points, whether their health is enabled or not.
  bool IsTargetSuitable(Target* target) const override;

  template <class V> void Describe(V& v) {
    Interactor::Describe(v);
    v("heal", heal);
  }

  void OnFixedTick() override;

 private:
  int Heal() const { return heal; }
  void MakeHeal();

  int heal = 0;
};

}  // namespace Kelmont::AI::Behaviours
