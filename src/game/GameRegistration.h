#pragma once
// Every component class the game's content may name, and the game's set-up of the platform.
namespace Kelmont {
void RegisterGameComponents();
/// Resets the game's static state (singletons, counters) for a fresh world.
void ResetGameStatics();
}  // namespace Kelmont
