/*
 * Shows or hides a sorted list of entries, checked from the highest required ratio down. The list
 * is built on creation; activation subscribes to the followed Health, hides every entry and runs
 * the first check, and later change events repeat the check.
 */
#include "game/ai/HealthDependentActivator.h"

#include <limits>

namespace Kelmont::AI::Behaviours {
using namespace platform;

void HealthDependentActivator::OnCreate() {
  // The entity always carries a Health; one is added when it has none.
  Health* own = GetComponent<Health>();
  if (!own) own = GetEntity().AddComponent<Health>();
  // An authored Health, perhaps on another entity, wins over the entity's own.
  if (!health) health = own;
  entries.clear();
  entries.reserve(activables.size());
  for (const auto& a : activables)
    if (a && a->Target()) entries.push_back(*a);
  activables.clear();
  // The stable sort keeps equal ratios in authored order, so with onlyTheLast the later of two
  // equals is shown.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Activable& a, const Activable& b) { return a.RequiredRatio() < b.RequiredRatio(); });
}

void HealthDependentActivator::OnActivate() {
  if (health) health->onHealthChanged.Subscribe(this, &HealthDependentActivator::OnHealthChanged);
  DeactivateAllActivables();
  CheckActivables();
}

void HealthDependentActivator::OnDeactivate() {
  // Unsubscribing first keeps a late change from showing entries again after they are hidden.
  if (health) health->onHealthChanged.Unsubscribe(this, &HealthDependentActivator::OnHealthChanged);
  DeactivateAllActivables();
}

void HealthDependentActivator::OnHealthChanged(int, int) { CheckActivables(); }

void HealthDependentActivator::DeactivateAllActivables() {
  for (const Activable& a : entries)
    if (Entity* e = a.Target()) e->SetActive(false);
}

void HealthDependentActivator::CheckActivables() {
  const Health* h = health.Get();
  const int max = h ? h->MaxHealth() : 0;
  // No maximum gives a ratio that reaches nothing, so every entry is hidden.
  const float ratio = max > 0 ? static_cast<float>(h->CurrentHealth()) / static_cast<float>(max)
                              : std::numeric_limits<float>::quiet_NaN();
  // Ratios 0.3, 0.6 and 1 at 50 of 100 hit points: 1 and 0.6 are hidden, then 0.3 is shown.
  for (size_t i = entries.size(); i-- > 0;) {
    Entity* e = entries[i].Target();
    if (!e) continue;
    if (ratio >= entries[i].RequiredRatio()) {
      e->SetActive(true);
      if (onlyTheLast) {
        // Higher entries were already hidden on earlier turns, so just the lower ones remain.
        for (size_t k = 0; k < i; ++k)
          if (Entity* below = entries[k].Target()) below->SetActive(false);
        return;
      }
    } else {
      e->SetActive(false);
    }
  }
}

}  // namespace Kelmont::AI::Behaviours
