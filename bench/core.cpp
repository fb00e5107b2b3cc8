// Frame cost of the engine loop with many ticking components, and allocations per frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/Entity.h"
#include "platform/core/World.h"


namespace {

using namespace platform;

struct Spinner : Component {
  float angle = 0;
  void OnFrameTick() override { angle += 0.5f; }
};

struct FixedSpinner : Component {
  float angle = 0;
  void OnFixedTick() override { angle += 0.5f; }
};

// 10,000 components on 1,000 entities, ticking every frame; the frame is 1/50 s so exactly
// one fixed step runs too.
template <class C>
void BM_FrameWithTickingComponents(benchmark::State& state) {
  const int components = static_cast<int>(state.range(0));
  World world;
  world.CreateScene("Bench");
  for (int e = 0; e < components / 10; ++e) {
    Entity* entity = world.CreateEntity("E");
    for (int c = 0; c < 10; ++c) entity->AddComponent<C>();
  }
  for (int i = 0; i < 10; ++i) world.StepFrame(0.02);  // starts done, lists settled
  long allocationsBefore = bench::Allocations();
  for (auto _ : state) world.StepFrame(0.02);
  long allocations = bench::Allocations() - allocationsBefore;
  // Shown in seconds with an SI prefix: "3.6n" is 3.6 ns per component tick.
  state.counters["per_tick"] = benchmark::Counter(
      static_cast<double>(components) * state.iterations(),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / state.iterations();
}

BENCHMARK_TEMPLATE(BM_FrameWithTickingComponents, Spinner)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FrameWithTickingComponents, FixedSpinner)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
