#pragma once
// A one-line account of the level being played, for headless runs and their tests.
#include <optional>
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
  int kills = 0;                    // enemies that died since the level started
  std::optional<int> shelterHp;     // none while no shelter is in play

  /// What the world shows now: the living level manager's counts, won or lost while a win or
  /// lose popup is open, and the current shelter's hit points.
  static LevelSummary Of(const platform::World& world);
  /// "level=3 outcome=running waves=1/4 spawned=12 game_time=30.0 kills=7 shelter_hp=940";
  /// "shelter_hp=none" without a shelter.
  std::string Line() const;
};

}  // namespace Kelmont
