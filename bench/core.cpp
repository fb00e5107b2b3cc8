// Frame cost of the engine loop with many ticking components, and allocations per frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/routines/Routine.h"
#include "platform/PlatformRegistration.h"
#include "platform/ui/Widgets.h"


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

// What a fight does with routines: 1,000 units each start a wait (a health bar's hiding, a
// body's removal) and are then put back in their pool, which stops it, and taken out again.
// Per unit (a frame included), with the allocations that make.
struct Waiter : Component {};

Routine WaitASecond() { co_await WaitGameSeconds{1}; }

void BM_RoutineStartedAndStoppedByDeactivation(benchmark::State& state) {
  World world;
  world.CreateScene("Bench");
  std::vector<Waiter*> waiters;
  for (int i = 0; i < 1000; ++i) waiters.push_back(world.CreateEntity("Unit")->AddComponent<Waiter>());
  auto round = [&] {
    for (Waiter* w : waiters) w->StartRoutine(WaitASecond());
    for (Waiter* w : waiters) w->GetEntity().SetActive(false);
    for (Waiter* w : waiters) w->GetEntity().SetActive(true);
    world.StepFrame(0.02);  // their starts run, as they would before the next fight frame
  };
  for (int i = 0; i < 3; ++i) round();  // lists and frames at their size
  const int64_t before = bench::Allocations();
  for (auto _ : state) round();
  state.counters["per_unit"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_unit"] =
      static_cast<double>(bench::Allocations() - before) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RoutineStartedAndStoppedByDeactivation)->Unit(benchmark::kMicrosecond);

// A click bound in content to the last of eight steps on the last of six components, against
// finding that component by type name and its step by name on every call.
struct Counter : Component {
  int count = 0;
  void OnCreate() override {
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) RegisterStep(name, [] {});
    RegisterStep("Count", [this] { ++count; });
  }
};

Entity* BoundButton(World& world) {
  RegisterPlatformComponents();
  ComponentRegistry::Instance().Register<Counter>("BenchCounter");
  auto root = ParseJson(R"({ "name": "Root", "id": "root", "components": [
      { "type": "UiRect" }, { "type": "Image" }, { "type": "Text" }, { "type": "Shape" },
      { "type": "Button", "onClick": [ { "target": {"ref": "root"}, "component": "BenchCounter", "operation": "Count" } ] },
      { "type": "BenchCounter" } ] })",
                        "bench");
  static EntityTemplate tree;
  tree = EntityTemplate{"bench", "bench", *root};
  return Instantiate(world, tree);
}

void BM_BoundClick(benchmark::State& state) {
  World world;
  world.CreateScene("Bench");
  Button* button = BoundButton(world)->GetComponent<Button>();
  button->onClick.Raise();  // the first raise finds the step
  long allocationsBefore = bench::Allocations();
  for (auto _ : state) button->onClick.Raise();
  state.counters["allocs_per_call"] = static_cast<double>(bench::Allocations() - allocationsBefore) / state.iterations();
}
BENCHMARK(BM_BoundClick);

void BM_LookUpByNamesEveryCall(benchmark::State& state) {
  World world;
  world.CreateScene("Bench");
  Entity* entity = BoundButton(world);
  const std::string type = "BenchCounter", step = "Count";
  for (auto _ : state) {
    for (size_t i = 0; i < entity->ComponentCount(); ++i)
      if (Component* c = entity->ComponentAt(i); c->TypeName() == type) {
        c->RunStep(step);
        break;
      }
  }
}
BENCHMARK(BM_LookUpByNamesEveryCall);

}  // namespace
