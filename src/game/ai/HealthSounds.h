#pragma once
// What a unit's hit points sound like: a knock when it is hurt, a chime when it is healed and
// a groan when it dies. It only listens to its Health, so the unit plays the same with or
// without it, and a headless run (where sound never starts) hears nothing.
#include <string>

#include "platform/core/Component.h"

namespace Kelmont::AI {

class Health;

class HealthSounds : public platform::Component {
 public:
  std::string hitSound = "hit";
  std::string healSound = "heal";
  std::string deathSound = "death";

  template <class V> void Describe(V& v) {
    v("hitSound", hitSound);
    v("healSound", healSound);
    v("deathSound", deathSound);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  void OnHealthChanged(int previous, int current);
  void OnDie();

  platform::Ref<Health> health;
};

}  // namespace Kelmont::AI
