/*
 * Damage, healing, activation and deactivation all change the hit points through one setter, which
 * clamps the value and raises the change event when the result differs. Damage and healing also
 * show the bar for a while, and damage that reaches 0 raises death last. Deactivation drops to 0
 * as well, which listeners hear as a change but not as a death.
 */
#include "game/ai/Health.h"

#include <algorithm>
#include <limits>

#include "game/extensions/Coroutines.h"
#include "game/ui/ProgressBar.h"
#include "platform/core/Entity.h"

namespace Kelmont::AI {
using Extensions::Coroutines;

namespace {
constexpr float kBarShownSeconds = 3;
}

// The inner max keeps the upper bound from falling below 0, where std::clamp is undefined.
int Health::CurrentHealth() const { return std::clamp(currentHealth, 0, std::max(maxHealth, 0)); }

bool Health::Working() const { return Enabled() && GetEntity().ActiveInHierarchy(); }

void Health::SetCurrentHealth(int value) {
  int previous = CurrentHealth();
  currentHealth = std::clamp(value, 0, std::max(maxHealth, 0));
  if (CurrentHealth() != previous) OnHealthChanged(previous);
}

void Health::OnHealthChanged(int previousHealth) {
  if (progressBar) progressBar->SetValue(static_cast<float>(CurrentHealth()));
  onHealthChanged.Raise(previousHealth, CurrentHealth());
}

void Health::TakeDamage(int damage) {
  // The dead test keeps further blows from raising onDie again.
  if (!Working() || IsDead()) return;
  SetCurrentHealth(CurrentHealth() - std::max(damage, 0));
  ShowProgressBar();
  if (CurrentHealth() == 0) Die();
}

void Health::TakeHeal(int heal) {
  if (!Working()) return;
  // Saturating: a heal too large to add must fill up, not wrap round to no hit points.
  const int current = CurrentHealth(), gain = std::max(heal, 0);
  // Compares against the room left, as the sum itself could overflow; the setter then caps the
  // result at maxHealth.
  SetCurrentHealth(gain > std::numeric_limits<int>::max() - current ? std::numeric_limits<int>::max() : current + gain);
  ShowProgressBar();
}

void Health::StopHiding() {
  hideBar.Stop();
  hideBar = {};
}

void Health::ShowProgressBar() {
  // Dropping the running countdown gives each change its full time: hits at 0 and 2 seconds hide
  // the bar at 5, not at 3.
  StopHiding();
  if (!Working()) return;
  if (progressBar) progressBar->GetEntity().SetActive(true);
  hideBar = Coroutines::WaitForSeconds(this, kBarShownSeconds, false, [this] {
    if (progressBar) progressBar->GetEntity().SetActive(false);
    hideBar = {};
  });
}

void Health::OnCreate() {
  if (!progressBar) progressBar = GetComponentInChildren<ProgressBar>(true);
}

void Health::OnActivate() {
  // The product is taken in float and truncated; out-of-range ratios are capped before the
  // conversion, which is undefined for values an int cannot hold.
  const float start = startHealthRatio * static_cast<float>(maxHealth);
  // With maxHealth 75 and a ratio of 0.5, 37.5 becomes 37. A NaN ratio fails both comparisons and
  // gives 0.
  SetCurrentHealth(start >= static_cast<float>(maxHealth) ? maxHealth : start > 0 ? static_cast<int>(start) : 0);
  if (progressBar) {
    progressBar->Reinit(0, static_cast<float>(maxHealth), static_cast<float>(CurrentHealth()));
    progressBar->GetEntity().SetActive(false);
  }
}

void Health::OnDeactivate() {
  // From here the next activation is reported as a rise from 0, which HealthSounds relies on to
  // stay silent.
  SetCurrentHealth(0);
  StopHiding();
  if (progressBar) progressBar->GetEntity().SetActive(false);
}

}  // namespace Kelmont::AI
