#pragma once
// Every monetization component class content may name.
namespace Monetization {
void RegisterMonetizationComponents();
/// Resets the layer's static state (singletons, play-time counters) for a fresh world.
void ResetMonetizationStatics();
}  // namespace Monetization
