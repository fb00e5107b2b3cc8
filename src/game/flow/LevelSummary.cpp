/*
 * Takes a snapshot of the running level and prints it as one line of key=value text. Of starts
 * from the struct's defaults and overwrites only what the world can supply, so Line also works on
 * a snapshot taken with no level manager or shelter.
 */
#include "game/flow/LevelSummary.h"

#include <fmt/format.h>

#include "game/flow/LevelManager.h"
#include "game/flow/Popups.h"
#include "game/flow/Shelter.h"
#include "platform/core/World.h"

namespace Kelmont {

LevelSummary LevelSummary::Of(const platform::World& world) {
  LevelSummary s;
  s.gameTime = world.GetTime().time;
  if (const LevelManager* manager = LevelManager::Current()) {
    s.level = manager->LevelNumber();
    s.wavesCompleted = manager->CompletedWaveCount();
    s.waveCount = manager->WaveCount();
    s.spawned = manager->SpawnedCount();
    s.kills = manager->KilledCount();
  }
  if (const Shelter* shelter = Shelter::Current())
    if (const AI::Health* health = shelter->GetHealth()) s.shelterHp = health->CurrentHealth();
  // The win popup is looked for first and settles the outcome if both exist; with neither, it
  // stays Running.
  if (world.FindComponent<WinPopup>()) s.outcome = Outcome::Won;
  else if (world.FindComponent<LosePopup>()) s.outcome = Outcome::Lost;
  return s;
}

std::string LevelSummary::Line() const {
  const char* outcomeName = outcome == Outcome::Won ? "won" : outcome == Outcome::Lost ? "lost" : "running";
  return fmt::format("level={} outcome={} waves={}/{} spawned={} game_time={:.1f} kills={} shelter_hp={}", level,
                     outcomeName, wavesCompleted, waveCount, spawned, gameTime, kills,
                     shelterHp ? std::to_string(*shelterHp) : std::string("none"));
}

}  // namespace Kelmont
