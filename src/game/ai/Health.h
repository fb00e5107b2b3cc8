#pragma once
// Hit points of a unit, the player's character or the shelter: damage, healing, a bar shown
// for a while after each change, and the change and death events the unit's other parts
// listen to. Every activation resets it, which is how pooled units come back whole.
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "game/ui/ProgressBar.h"
#include "platform/routines/Routine.h"

namespace Kelmont::AI {

class Health : public platform::Component {
 public:
  /// Stored hit points read clamped into 0..maxHealth.
  int CurrentHealth() const;
  int MaxHealth() const { return maxHealth; }
  /// A disabled Health is never dead.
  bool IsDead() const { return Enabled() && CurrentHealth() == 0; }

  void TakeDamage(int damage);
  void TakeHeal(int heal);

  platform::Event<int, int> onHealthChanged;  // previous, current
  platform::Event<> onDie;

  template <class V> void Describe(V& v) {
    v("progressBar", progressBar);
    v("maxHealth", maxHealth);
    v("startHealthRatio", startHealthRatio);
    v("currentHealth", currentHealth);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  void SetCurrentHealth(int value);
  void OnHealthChanged(int previousHealth);
  void ShowProgressBar();
  void StopHiding();
  void Die() { onDie.Raise(); }
  bool Working() const;

  platform::Ref<ProgressBar> progressBar;
  int maxHealth = 0;
  float startHealthRatio = 1;
  int currentHealth = 0;
  platform::RoutineHandle hideBar;
};

/// The alive test every unit part uses: no Health, a disabled one, or one that is not dead.
inline bool IsAlive(const Health* health) { return !health || !health->Enabled() || !health->IsDead(); }

}  // namespace Kelmont::AI
