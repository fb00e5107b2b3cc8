#pragma once
// A one-line account of the level being played, for headless runs and their tests.
#include <string>

namespace platform {
class World;
}

namespace Kelmont {

struct LevelSummary {
  enum class Outcome { Running, Won, Lost };
  int level = 0;
  Outcome outcome = Outcome::Running;
  int wavesCompleted = 0;
  int waveCount = 0;
  int spawned = 0;
  double gameTime = 0;

  /// What the world shows now: the living level manager's counts, and won or lost while a
  /// win or lose popup is open.
  static LevelSummary Of(const platform::World& world);
  /// "level=3 outcome=running waves=1/4 spawned=12 game_time=30.0"
  std::string Line() const;
};

}  // namespace Kelmont
