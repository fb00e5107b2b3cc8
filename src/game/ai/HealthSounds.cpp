#include "game/ai/HealthSounds.h"

#include "game/ai/Health.h"
#include "platform/audio/Sounds.h"
#include "platform/core/Entity.h"

namespace Kelmont::AI {
using namespace platform;

void HealthSounds::OnCreate() { health = GetComponent<Health>(); }

void HealthSounds::OnActivate() {
  if (!health) return;
  health->onHealthChanged.Subscribe(this, &HealthSounds::OnHealthChanged);
  health->onDie.Subscribe(this, &HealthSounds::OnDie);
}

void HealthSounds::OnDeactivate() {
  if (!health) return;
  health->onHealthChanged.Unsubscribe(this, &HealthSounds::OnHealthChanged);
  health->onDie.Unsubscribe(this, &HealthSounds::OnDie);
}

void HealthSounds::OnHealthChanged(int previous, int current) {
  // Coming back whole from the pool (0 to full) and the last blow (the death has its own
  // sound) are not heard as a heal or a hit.
  if (current > previous && previous > 0) Sounds::Of(GetWorld()).Play(healSound);
  else if (current < previous && current > 0) Sounds::Of(GetWorld()).Play(hitSound);
}

void HealthSounds::OnDie() { Sounds::Of(GetWorld()).Play(deathSound); }

}  // namespace Kelmont::AI
