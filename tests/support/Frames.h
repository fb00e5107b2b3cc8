#pragma once
// Helpers for stepping a world on the simulated clock.
#include "game/GameRegistration.h"
#include "platform/core/World.h"

namespace test {

inline constexpr double kFrame = 1.0 / 60.0;

inline void StepFrames(platform::World& world, int frames, double realDelta = kFrame) {
  for (int i = 0; i < frames; ++i) world.StepFrame(realDelta);
}

/// Steps until `seconds` of real time have passed.
inline void StepSeconds(platform::World& world, double seconds, double realDelta = kFrame) {
  double end = world.GetTime().realtime + seconds - 1e-9;
  while (world.GetTime().realtime < end) world.StepFrame(realDelta);
}

/// A world with the game's statics reset, as a fresh process has them.
struct GameWorld {
  GameWorld() {
    Kelmont::ResetGameStatics();
    Kelmont::ConfigureGameLayers();
  }
  ~GameWorld() { Kelmont::ResetGameStatics(); }
  platform::World world;
};

}  // namespace test
