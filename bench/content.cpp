// The cost of making a pooled unit from its template: what every spawn pays before the unit
// is placed. Counts heap allocations too, since those are most of it.
#include <benchmark/benchmark.h>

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
std::atomic<long> g_allocations{0};
}

// The replacements pair malloc with free; GCC cannot see that through the inlined new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
    long before = g_allocations.load(std::memory_order_relaxed);
    Entity* unit = Instantiate(world, *tree);
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(unit);
    unit->Destroy();
    world.FlushDestroyed();
  }
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  Kelmont::ResetGameStatics();
}

BENCHMARK(BM_InstantiateUnitTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
