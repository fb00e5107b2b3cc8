// The cost of making a pooled unit from its template: what every spawn pays before the unit
// is placed. Counts heap allocations too, since those are most of it.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/Application.h"
#include "game/GameRegistration.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"


namespace {

using namespace platform;

void BM_InstantiateUnitTemplate(benchmark::State& state) {
  Kelmont::ResetGameStatics();
  Log::SetLevel(LogLevel::Warning);
  World world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;  // no data directory: preferences stay in memory
  if (!app::ConfigureWorld(world, options)) {
    state.SkipWithError("content does not load");
    return;
  }
  world.CreateScene("Bench");
  auto tree = world.Resources().LoadTemplate("Kelmont/Sources/Zombie");
  if (!tree || !Instantiate(world, *tree)) {
    state.SkipWithError("the unit template does not instantiate");
    return;
  }
  world.FlushDestroyed();
  long allocations = 0;
  for (auto _ : state) {
    long before = bench::Allocations();
    Entity* unit = Instantiate(world, *tree);
    allocations += bench::Allocations() - before;
    benchmark::DoNotOptimize(unit);
    unit->Destroy();
    world.FlushDestroyed();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  Kelmont::ResetGameStatics();
}

BENCHMARK(BM_InstantiateUnitTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
