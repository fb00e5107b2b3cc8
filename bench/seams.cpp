// Costs of the engine seams: running a named step, sending one to an entity, and a frame with
// a thousand tweens running.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/effects/Tween.h"

namespace {

using namespace platform;

struct Part : Component {
  int runs = 0;
};

// Names as animation events spell them: long, sharing a prefix.
std::vector<std::string> StepNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("AnimationEvent_Footstep_" + std::to_string(i));
  return names;
}

// The last of `range(0)` steps on one component, by name.
void BM_RunStepByName(benchmark::State& state) {
  World world;
  world.CreateScene("Bench");
  Part* part = world.CreateEntity("E")->AddComponent<Part>();
  auto names = StepNames(static_cast<int>(state.range(0)));
  for (auto& n : names) part->RegisterStep(n, [part] { ++part->runs; });
  const std::string& last = names.back();
  for (auto _ : state) part->RunStep(last);
  benchmark::DoNotOptimize(part->runs);
}
BENCHMARK(BM_RunStepByName)->Arg(1)->Arg(8);

// The same with the name's hash worked out once, as a caller that runs a name often keeps it.
void BM_RunStepByKeptName(benchmark::State& state) {
  World world;
  world.CreateScene("Bench");
  Part* part = world.CreateEntity("E")->AddComponent<Part>();
  auto names = StepNames(static_cast<int>(state.range(0)));
  for (auto& n : names) part->RegisterStep(n, [part] { ++part->runs; });
  const StepName last = names.back();
  for (auto _ : state) part->RunStep(last);
  benchmark::DoNotOptimize(part->runs);
}
BENCHMARK(BM_RunStepByKeptName)->Arg(1)->Arg(8);

// One send to an entity of ten components, three of which have the step among four others.
void BM_SendStepToEntity(benchmark::State& state) {
  World world;
  world.CreateScene("Bench");
  Entity* e = world.CreateEntity("E");
  auto names = StepNames(5);
  int runs = 0;
  for (int c = 0; c < 10; ++c) {
    Part* part = e->AddComponent<Part>();
    for (int n = 0; n < 4; ++n) part->RegisterStep(names[n], [] {});
    if (c % 3 == 0) part->RegisterStep(names[4], [&runs] { ++runs; });
  }
  const StepName step = names[4];
  for (auto _ : state) SendStep(*e, step);
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_SendStepToEntity);

// A whole frame with `range(0)` entities each moving under a tween that does not end.
void BM_FrameWithTweens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  World world;
  world.CreateScene("Bench");
  auto& tweens = world.Service<TweenSystem>();
  for (int i = 0; i < count; ++i) {
    Entity* e = world.CreateEntity("Unit");
    tweens.MoveTo(*e, {static_cast<float>(i), -5, 0}, 1e9f);
  }
  for (int i = 0; i < 3; ++i) world.StepFrame(1.0 / 60);
  for (auto _ : state) world.StepFrame(1.0 / 60);
  state.counters["per_tween"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithTweens)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
