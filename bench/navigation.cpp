// Navigation on a 100 x 100 field with 25 box obstacles: mesh build time and the crowd step
// for 500 agents.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationMesh.h"
#include "platform/physics/Collider.h"

using namespace platform;

namespace {

constexpr int kAgents = 500;

void BuildField(World& world) {
  world.CreateScene("Bench");
  Entity* ground = world.CreateEntity("ground");
  ground->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      Entity* box = world.CreateEntity("obstacle");
      box->SetPosition({-40.f + 20.f * i, 1, -40.f + 20.f * j});
      box->SetRotation(Quaternion::Euler(0, 15.f * (i + j), 0));
      box->AddComponent<BoxCollider>()->SetSize({4, 2, 4});
    }
}

Vector3 RandomFree(std::mt19937& rng, NavigationMesh& mesh) {
  std::uniform_real_distribution<float> xz(-48.f, 48.f);
  Vector3 p;
  while (!mesh.SamplePosition({xz(rng), 0, xz(rng)}, p)) {}
  return p;
}

void BM_NavMeshBuild100x100With25Boxes(benchmark::State& state) {
  World world;
  BuildField(world);
  auto& mesh = world.Service<NavigationMesh>();
  for (auto _ : state) benchmark::DoNotOptimize(mesh.Rebuild());
}
BENCHMARK(BM_NavMeshBuild100x100With25Boxes)->Unit(benchmark::kMillisecond);

void BM_Crowd500AgentsOneTick(benchmark::State& state) {
  World world;
  BuildField(world);
  auto& mesh = world.Service<NavigationMesh>();
  mesh.Rebuild();
  std::mt19937 rng(11);
  std::vector<NavigationAgent*> agents;
  for (int i = 0; i < kAgents; ++i) {
    Entity* e = world.CreateEntity("agent");
    e->SetPosition(RandomFree(rng, mesh));
    auto* a = e->AddComponent<NavigationAgent>();
    a->SetDestination(RandomFree(rng, mesh));
    agents.push_back(a);
  }
  // Warm up past the first path searches so the figure is the steady walking cost.
  for (int t = 0; t < 50; ++t) mesh.Step(Time::kFixedDeltaTime);
  int64_t ticks = 0;
  for (auto _ : state) {
    mesh.Step(Time::kFixedDeltaTime);
    if (++ticks % 100 == 0) {
      state.PauseTiming();
      for (auto* a : agents)
        if (a->Velocity().SqrMagnitude() < 0.01f) a->SetDestination(RandomFree(rng, mesh));
      state.ResumeTiming();
    }
  }
  state.counters["per agent"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kAgents, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(BM_Crowd500AgentsOneTick)->Unit(benchmark::kMillisecond);

}  // namespace
