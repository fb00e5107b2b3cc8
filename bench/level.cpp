// The cost of one frame of a level of the shipped content with many units on the field: the
// baseline that unit behaviours will be measured against.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/Application.h"
#include "game/GameRegistration.h"
#include "game/ai/Target.h"
#include "game/flow/LevelManager.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"

namespace {

using namespace platform;

void BM_LevelFrameWithUnits(benchmark::State& state) {
  const int units = static_cast<int>(state.range(0));
  Kelmont::ResetGameStatics();
  Log::SetLevel(LogLevel::Warning);
  World world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  options.dataDir = std::filesystem::temp_directory_path() / "kelmont-bench-level";
  if (!app::ConfigureWorld(world, options)) {
    state.SkipWithError("content does not load");
    return;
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
  for (auto _ : state) world.StepFrame(1.0 / 60);
  state.counters["units"] = units;
  Kelmont::ResetGameStatics();
  std::filesystem::remove_all(options.dataDir);
}

BENCHMARK(BM_LevelFrameWithUnits)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
