// The cost of one frame of a level of the shipped content with many units on the field: the
// baseline that unit behaviours will be measured against.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Application.h"
#include "game/GameRegistration.h"
#include "game/ai/Target.h"
#include "game/flow/LevelManager.h"
#include "game/player/Autopilot.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"

namespace {

using namespace platform;

/// Level 10 of the shipped content with `units` more units placed on a grid; false (the
/// benchmark skipped) when the content does not load.
bool StartLevel(World& world, app::Options& options, int units, benchmark::State& state) {
  Kelmont::ResetGameStatics();
  Log::SetLevel(LogLevel::Warning);
  options.contentDir = KELMONT_CONTENT_DIR;
  options.dataDir = std::filesystem::temp_directory_path() / "kelmont-bench-level";
  if (!app::ConfigureWorld(world, options)) {
    state.SkipWithError("content does not load");
    return false;
  }
  world.Prefs().SetInt("levelNumber", 10);
  world.LoadSceneNow(0, SceneLoadMode::Single);
  for (int i = 0; i < 60; ++i) world.StepFrame(1.0 / 60);  // boot, main scene, environment
  const char* kinds[] = {"Zombie", "ZombieFast", "Soldier", "Medic"};
  for (int i = 0; i < units; ++i) {
    auto* t = Kelmont::ResourcesManager::Get<Kelmont::AI::Target>(kinds[i % 4]);
    if (!t) break;
    t->GetEntity().SetPosition({static_cast<float>(i % 30) - 15, 0, static_cast<float>(i / 30) - 10});
    t->GetEntity().SetActive(true);
  }
  for (int i = 0; i < 10; ++i) world.StepFrame(1.0 / 60);
  return true;
}

void BM_LevelFrameWithUnits(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  World world;
  app::Options options;
  if (!StartLevel(world, options, units, state)) return;
  for (auto _ : state) world.StepFrame(1.0 / 60);
  state.counters["units"] = units;
  Kelmont::ResetGameStatics();
  std::filesystem::remove_all(options.dataDir);
}

BENCHMARK(BM_LevelFrameWithUnits)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

/// The autopilot's look and choice for one frame: the nearest enemy among the registered units.
void BM_AutopilotStep(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  World world;
  app::Options options;
  if (!StartLevel(world, options, units, state)) return;
  Kelmont::Player::Autopilot pilot(world);
  for (auto _ : state) benchmark::DoNotOptimize(pilot.Step());
  state.counters["registered"] = Kelmont::LevelManager::Current() ? Kelmont::LevelManager::Current()->Targets().size() : 0;
  Kelmont::ResetGameStatics();
  std::filesystem::remove_all(options.dataDir);
}

BENCHMARK(BM_AutopilotStep)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
