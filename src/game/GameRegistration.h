#pragma once
// Every component class the game's content may name, and the game's set-up of the platform.
namespace Kelmont {
/// Also configures the game's layers (ConfigureGameLayers).
void RegisterGameComponents();
/// Gives the platform's layer table the game's layer names and numbers.
void ConfigureGameLayers();
/// Resets the game's static state (singletons, counters) for a fresh world.
void ResetGameStatics();
}  // namespace Kelmont
