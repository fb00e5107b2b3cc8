/*
 * Plays the level's waves in order. OnStart reads the data and calls NextWave; OnFrameTick spawns
 * entries that are due and, after a completed wave's delay, calls NextWave again. Targets join and
 * leave through the static calls, and Unregister completes the wave when no entry is waiting and
 * no enemy is left. The target list and each target's registryIndex mirror each other and must
 * change together.
 */
#include "game/flow/LevelManager.h"

#include <algorithm>
#include <ranges>

#include "game/ai/Target.h"
#include "game/configuration/Constants.h"
#include "game/configuration/DataKeeper.h"
#include "game/extensions/StringExtensions.h"
#include "game/flow/BaseScene.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/storage/Preferences.h"

namespace Kelmont {
using namespace platform;
using AI::Target;

Ref<LevelManager> LevelManager::staticThis;

// A manager marked for destruction counts as none, so a new one can take its place and the static
// target calls pass the old one by.
LevelManager* LevelManager::Current() {
  LevelManager* m = staticThis.Get();
  return m && !m->GetEntity().IsBeingDestroyed() ? m : nullptr;
}

void LevelManager::RegisterTarget(Target* target) {
  if (LevelManager* m = Current()) m->Register(target);
}

void LevelManager::UnregisterTarget(Target* target) {
  if (LevelManager* m = Current()) m->Unregister(target);
}

void LevelManager::TargetDied(Target* target) {
  if (LevelManager* m = Current()) m->Unregister(target, true);
}

void LevelManager::OnCreate() {
  if (Current()) {
    Log::Error("На сцене уже имеется один LevelManager!");
    GetEntity().Destroy();
    return;
  }
  staticThis = this;
  for (auto& spot : spawnSpots)
    if (spot) spot->SetIsTrigger(true);
}

void LevelManager::OnStart() {
  mainScene = GetWorld().FindComponent<MainScene>();
  Preferences& prefs = GetWorld().Prefs();
  // The first run stores level 1, so the default of 0 in RefreshLevelNumber is not what OnStart
  // ends up with.
  if (!prefs.HasKey(LEVEL_NUMBER_KEY)) prefs.SetInt(LEVEL_NUMBER_KEY, 1);
  RefreshLevelNumber();
  auto file = Configuration::DataKeeper::ReadLevelFile(levelNumber);
  // A broken file is no level: after its error line nothing is loaded, no wave starts and no
  // popup opens. (A missing one is a level without data, won at once.)
  if (file.outcome == Configuration::DataKeeper::LevelFile::Outcome::Unreadable) return;
  levelData = std::move(file.data);
  // A list that is empty or holds only missing spots gets one error line; otherwise each missing
  // entry is reported by its index.
  if (spawnSpots.empty() || std::none_of(spawnSpots.begin(), spawnSpots.end(), [](auto& s) { return bool(s); })) {
    Log::Error("LevelManager \"{}\" has no spawn spots: units spawn at its own position", GetEntity().Name());
  } else {
    for (size_t i = 0; i < spawnSpots.size(); ++i)
      if (!spawnSpots[i])
        Log::Error("LevelManager \"{}\" has no spawn spot {}: its units spawn at the manager's position",
                   GetEntity().Name(), i);
  }
  if (levelData && !Extensions::IsNullOrWhiteSpace(levelData->LevelEnvSceneName())) {
    const std::string& scene = levelData->LevelEnvSceneName();
    // The check keeps an environment that is already loaded from being added a second time.
    if (!GetWorld().IsSceneLoaded(scene)) GetWorld().LoadSceneAsync(scene, SceneLoadMode::Additive);
  }
  NextWave();
}

void LevelManager::RefreshLevelNumber() { levelNumber = GetWorld().Prefs().GetInt(LEVEL_NUMBER_KEY, 0); }

int LevelManager::WaveCount() const { return levelData ? static_cast<int>(std::ranges::size(levelData->Waves())) : 0; }

LevelManager::Wave* LevelManager::WaveAt(int index) {
  if (!levelData || index < 0 || index >= WaveCount()) return nullptr;
  return &levelData->Waves()[index];
}

// Waves without units are passed over: with sizes 2, 0 and 3, the call after wave index 0 moves
// straight to index 2. Running past the last wave opens the win popup, and a level without data
// gets there on the first call.
void LevelManager::NextWave() {
  while (true) {
    ++currentWaveIndex;
    if (currentWaveIndex >= WaveCount()) {
      onProgressChanged.Raise();
      if (mainScene) mainScene->OpenWinPopup();
      return;
    }
    Wave* wave = WaveAt(currentWaveIndex);
    if (!wave || std::ranges::size(wave->Units()) < 1) continue;
    currentWave = wave;
    currentWave->SetStartTime(static_cast<float>(GetWorld().GetTime().time));
    onProgressChanged.Raise();
    return;
  }
}

void LevelManager::OnFrameTick() {
  const float now = static_cast<float>(GetWorld().GetTime().time);
  if (!currentWave || std::ranges::size(currentWave->Units()) == 0) {
    unitsLeftToSpawn = 0;
  } else {
    const float elapsed = now - currentWave->StartTime();
    int left = 0;
    for (Wave::Unit& unit : currentWave->Units()) {
      if (unit.AlreadySpawned()) continue;
      // For a wave that started at 10 and a delay of 2.5, the entry spawns on the first tick at
      // 12.5 or later.
      if (elapsed >= unit.DelayFromWaveStart()) {
        Spawn(unit);
        // Set whatever Spawn managed to place, so an entry is tried once and cannot hold the wave
        // open.
        unit.SetAlreadySpawned(true);
      } else {
        ++left;
      }
    }
    // Written only after the loop, so an Unregister that happens during Spawn still sees the
    // previous tick's count.
    unitsLeftToSpawn = left;
  }
  // A wave completed at 30 with a delay of 5 gives way on the first tick at 35 or later. The flag
  // is cleared first, so one completion advances the level once.
  if (waitForNextWave && currentWave && now - currentWave->CompletionTime() >= currentWave->DelayBeforeNextWave()) {
    waitForNextWave = false;
    NextWave();
  }
}

Bounds LevelManager::SpotBounds(int spotIndex) const {
  // Indices keep meaning the authored list even where an entry is missing, so a missing spot
  // never shifts entries onto its neighbour.
  if (spawnSpots.empty()) return Bounds{GetEntity().Position(), Vector3{}};
  // Out-of-range indices go to the nearest end: with four spots, 7 becomes 3 and -1 becomes 0.
  int index = std::clamp(spotIndex, 0, static_cast<int>(spawnSpots.size()) - 1);
  BoxCollider* spot = spawnSpots[static_cast<size_t>(index)].Get();
  return spot ? spot->WorldBounds() : Bounds{GetEntity().Position(), Vector3{}};
}

void LevelManager::Spawn(Wave::Unit& unit) {
  if (Extensions::IsNullOrWhiteSpace(unit.SourceID())) return;
  const Bounds area = SpotBounds(unit.SpotIndex());
  int copies = unit.Amount();
  if (copies > MAX_COPIES_PER_ENTRY) {
    // A typo in a level file must not make the game build entities until memory runs out.
    Log::Error("Level {}: entry \"{}\" asks for {} copies; {} are spawned", levelNumber, unit.SourceID(), copies,
               MAX_COPIES_PER_ENTRY);
    copies = MAX_COPIES_PER_ENTRY;
  }
  for (int i = 0; i < copies; ++i) {
    // The limit counts all registered targets, not just this entry's copies, and is tested before
    // each copy. If every copy registers itself, 1990 targets and an entry of 20 give 10 placed
    // and 10 reported.
    if (static_cast<int>(targets.size()) >= MAX_LIVE_UNITS) {
      // The entry still counts as spawned, so its wave can complete.
      Log::Error("Level {}: {} units are in play; {} of \"{}\" are not spawned", levelNumber, MAX_LIVE_UNITS,
                 copies - i, unit.SourceID());
      return;
    }
    Target* target = ResourcesManager::Get<Target>(unit.SourceID());
    // One failed request gives up the entry's remaining copies as well.
    if (!target) return;
    float x = Random::Range(area.Min().x, area.Max().x);
    float z = Random::Range(area.Min().z, area.Max().z);
    // The position is set before activation, so anything that runs on activation already finds the
    // unit in its place. Height is fixed at 0; only x and z are drawn from the spot's area.
    target->GetEntity().SetPosition({x, 0, z});
    target->GetEntity().SetActive(true);
    ++spawnedCount;
  }
}

// The index must be in range and its slot must hold this very target, so -1 or an index left from
// another registry does not match.
bool LevelManager::IsRegistered(const Target& target) const {
  return target.registryIndex >= 0 && target.registryIndex < static_cast<int>(targets.size()) &&
         targets[static_cast<size_t>(target.registryIndex)] == &target;
}

void LevelManager::Register(Target* target) {
  if (!target || IsRegistered(*target)) return;
  target->registryIndex = static_cast<int>(targets.size());
  // The layer is judged once and remembered, so a later layer change cannot unbalance
  // registeredEnemies when the target leaves.
  target->registeredAsEnemy = Constants::Layers::IsEnemy(target->GetEntity().Layer());
  targets.emplace_back(target);
  if (target->registeredAsEnemy) {
    ++registeredEnemies;
    onProgressChanged.Raise();
  }
}

// Removes in constant time by moving the last entry into the gap; the caller must have checked
// IsRegistered. Removing B from A, B, C, D moves D to index 1, updates D's registryIndex and drops
// the last slot, leaving A, D, C.
void LevelManager::RemoveFromRegistry(Target& target) {
  auto index = static_cast<size_t>(target.registryIndex);
  if (index + 1 != targets.size()) {
    targets[index] = targets.back();
    targets[index]->registryIndex = static_cast<int>(index);
  }
  targets.pop_back();
  target.registryIndex = -1;
  if (target.registeredAsEnemy) {
    --registeredEnemies;
    onProgressChanged.Raise();
  }
}

void LevelManager::Unregister(Target* target, bool died) {
  if (!target || !IsRegistered(*target)) return;
  // Only a registered target can die into a kill, so a death is counted once and an enemy
  // put away alive (a scene unload, a pool cleared) is none.
  if (died && target->registeredAsEnemy) ++killedCount;
  // This resets registryIndex, so when a dead target is unregistered again on deactivation, the
  // call returns early.
  RemoveFromRegistry(*target);
  // A target whose destruction is under way still exists: it leaves through its deactivation,
  // and its going completes a wave like any other leaving. Without a current wave (a level
  // with no waves) there is nothing to complete.
  if (currentWave && unitsLeftToSpawn == 0 && !HasAnyEnemy()) CompleteTheWave();
}

void LevelManager::CompleteTheWave() {
  waitForNextWave = true;
  currentWave->SetCompletionTime(static_cast<float>(GetWorld().GetTime().time));
  // The count follows the wave's position, so skipped empty waves are included: completing index 2
  // gives 3. The maximum keeps it from ever falling.
  completedWaveCount = std::max(completedWaveCount, currentWaveIndex + 1);
  onProgressChanged.Raise();
}

void LevelManager::UnloadEnvironment() {
  if (levelData && !Extensions::IsNullOrWhiteSpace(levelData->LevelEnvSceneName())) GetWorld().UnloadSceneAsync(levelData->LevelEnvSceneName());
}

void LevelManager::NextLevel() {
  UnloadEnvironment();
  const int buildScenes = GetWorld().BuildSceneCount();
  Preferences& prefs = GetWorld().Prefs();
  // With 7 build scenes, levels below 5 advance by one; from 5 on, the next level is drawn at
  // random with the bounds 1 and 6.
  int next = levelNumber < buildScenes - 2 ? prefs.GetInt(LEVEL_NUMBER_KEY, 0) + 1 : Random::Range(1, buildScenes - 1);
  // Stored before the main scene is loaded again, because OnStart takes its level from the
  // preferences.
  prefs.SetInt(LEVEL_NUMBER_KEY, next);
  RefreshLevelNumber();
  GetWorld().LoadSceneAsync(MAIN_SCENE_NAME, SceneLoadMode::Single);
}

// Leaves the stored level number alone, so the reloaded main scene plays the same level again.
void LevelManager::RetryLevel() {
  UnloadEnvironment();
  GetWorld().LoadSceneAsync(MAIN_SCENE_NAME, SceneLoadMode::Single);
}

}  // namespace Kelmont
