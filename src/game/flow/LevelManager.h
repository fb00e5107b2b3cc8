#pragma once
// Runs one level inside the main scene: reads the stored level number and that level's file,
// loads its environment scene, spawns each wave's entries as their delays pass, and keeps
// the registry of targets by which it knows a wave has been cleared. After the last wave it
// opens the win popup; the popups call NextLevel and RetryLevel.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/configuration/LevelData.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Vector.h"
#include "platform/physics/Collider.h"

namespace Kelmont {

namespace AI {
class Target;
}
class MainScene;

class LevelManager : public platform::Component {
 public:
  using LevelData = ::Kelmont::LevelData;
  using Wave = LevelData::Wave;

  static constexpr const char* LEVEL_NUMBER_KEY = "levelNumber";
  /// The most copies one level entry spawns, however many it asks for.
  static constexpr int MAX_COPIES_PER_ENTRY = 500;
  /// The most registered units a level keeps in play; spawning stops there.
  static constexpr int MAX_LIVE_UNITS = 2000;

  static void RegisterTarget(AI::Target* target);
  static void UnregisterTarget(AI::Target* target);
  /// A target's death: it leaves the registry, and an enemy among the registered is a kill.
  static void TargetDied(AI::Target* target);

  void NextLevel();
  void RetryLevel();
  void RefreshLevelNumber();

  /// The registered targets; their order carries no meaning.
  const std::vector<platform::Ref<AI::Target>>& Targets() const { return targets; }
  int LevelNumber() const { return levelNumber; }
  const LevelData* GetLevelData() const { return levelData.get(); }
  /// Waves of the level file, and how many of them have been completed at least once.
  int WaveCount() const;
  int CompletedWaveCount() const { return completedWaveCount; }
  /// Instances placed and activated since the level started.
  int SpawnedCount() const { return spawnedCount; }
  /// The wave being played, counted from 1 (0 before the first, the last once all are done).
  int CurrentWaveNumber() const { return std::min(currentWaveIndex + 1, WaveCount()); }
  /// Registered targets on an enemy layer.
  int EnemyCount() const { return registeredEnemies; }
  /// Raised when one of the counts above may have changed: a wave began or was completed, an
  /// enemy joined or left. Raised as it happens, many times in a frame of big spawns, so a
  /// listener that redraws should only take note and redraw once a frame.
  platform::Event<> onProgressChanged;
  /// Enemies that died while registered since the level started; each death counts once.
  int KilledCount() const { return killedCount; }
  /// The living manager of the current main scene, or none.
  static LevelManager* Current();

  template <class V> void Describe(V& v) { v("spawnSpots", spawnSpots); }

  void OnCreate() override;
  void OnStart() override;
  void OnFrameTick() override;

  static void ResetStatics() { staticThis.Reset(); }

 private:
  static constexpr const char* MAIN_SCENE_NAME = "MainScene";

  void Register(AI::Target* target);
  void Unregister(AI::Target* target, bool died = false);
  bool IsRegistered(const AI::Target& target) const;
  void RemoveFromRegistry(AI::Target& target);
  bool HasAnyEnemy() const { return registeredEnemies > 0; }
  void CompleteTheWave();
  void NextWave();
  void Spawn(Wave::Unit& unit);
  platform::Bounds SpotBounds(int spotIndex) const;
  void UnloadEnvironment();
  Wave* WaveAt(int index);

  static platform::Ref<LevelManager> staticThis;

  std::vector<platform::Ref<platform::BoxCollider>> spawnSpots;
  std::vector<platform::Ref<AI::Target>> targets;
  int registeredEnemies = 0;  // of targets, those on an enemy layer when they registered
  platform::Ref<MainScene> mainScene;
  std::unique_ptr<LevelData> levelData;
  int levelNumber = 0;
  int currentWaveIndex = -1;
  Wave* currentWave = nullptr;
  int unitsLeftToSpawn = 0;
  bool waitForNextWave = false;
  int completedWaveCount = 0;
  int spawnedCount = 0;
  int killedCount = 0;
};

}  // namespace Kelmont
