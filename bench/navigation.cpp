// Navigation on a 100 x 100 field with 25 box obstacles: mesh build time and the crowd step
// for 500 and 1,000 agents, walking, standing, and on the tick after the whole crowd was sent
// somewhere new at once (the game re-targets every unit on the same fixed tick).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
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
constexpr int kCrowd = 1000;
// The game hands out new destinations every tenth fixed tick.
constexpr int kRetargetEvery = 10;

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

/// A mesh point 10-40 m from `from`, inside the field.
Vector3 FarFrom(std::mt19937& rng, NavigationMesh& mesh, Vector3 from) {
  std::uniform_real_distribution<float> angle(0.f, 6.2831853f), dist(10.f, 40.f);
  for (;;) {
    float a = angle(rng), d = dist(rng);
    Vector3 q{from.x + d * std::cos(a), 0, from.z + d * std::sin(a)};
    Vector3 p;
    if (std::fabs(q.x) < 48.f && std::fabs(q.z) < 48.f && mesh.SamplePosition(q, p)) return p;
  }
}

/// A mesh point within a metre of `from` (a target that moved a little since the last scan).
Vector3 Near(std::mt19937& rng, NavigationMesh& mesh, Vector3 from) {
  std::uniform_real_distribution<float> off(-0.7f, 0.7f);
  Vector3 p;
  if (mesh.SamplePosition({from.x + off(rng), from.y, from.z + off(rng)}, p)) return p;
  return from;
}

/// 1,000 agents on the field, each walking 10-40 m; `walking` false leaves them standing.
struct Crowd {
  explicit Crowd(bool walking) : mesh(world.Service<NavigationMesh>()) {
    BuildField(world);
    mesh.Rebuild();
    for (int i = 0; i < kCrowd; ++i) {
      Entity* e = world.CreateEntity("agent");
      e->SetPosition(RandomFree(rng, mesh));
      agents.push_back(e->AddComponent<NavigationAgent>());
      goals.push_back(FarFrom(rng, mesh, e->Position()));
      if (walking) agents.back()->SetDestination(goals.back());
    }
    // Past the first path searches, so the figures are the steady cost.
    for (int t = 0; t < 50; ++t) Step();
  }
  void Step() {
    mesh.Step(Time::kFixedDeltaTime);
    ++ticks;
  }
  /// Every agent's next goal: near its last one, or a new far one for those that have arrived.
  void NextGoals() {
    for (size_t i = 0; i < agents.size(); ++i) {
      bool arrived = Vector3::Distance(agents[i]->GetEntity().Position(), goals[i]) < 1.f;
      goals[i] = arrived ? FarFrom(rng, mesh, goals[i]) : Near(rng, mesh, goals[i]);
    }
  }
  void SendAll() {
    for (size_t i = 0; i < agents.size(); ++i) agents[i]->SetDestination(goals[i]);
  }

  World world;
  NavigationMesh& mesh;
  std::mt19937 rng{11};
  std::vector<NavigationAgent*> agents;
  std::vector<Vector3> goals;
  int64_t ticks = 0;
};

/// Times one iteration (one crowd step) and reports the mean as plain counters.
struct StepTimer {
  explicit StepTimer(benchmark::State& s) : state(s) {}
  void Begin() { begin = std::chrono::steady_clock::now(); }
  void End() {
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    total += s;
    state.SetIterationTime(s);
  }
  void Report(int agents) {
    double perStep = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
    state.counters["ms_per_step"] = perStep * 1e3;
    state.counters["us_per_agent"] = perStep * 1e6 / agents;
  }
  benchmark::State& state;
  std::chrono::steady_clock::time_point begin;
  double total = 0;
};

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

/// One ordinary crowd step of 1,000 walking agents, re-targeted every tenth step to a point near
/// the old one; the re-target ticks are left out here (BM_Crowd1000AfterRetarget has them).
void BM_Crowd1000Walking(benchmark::State& state) {
  Crowd crowd(true);
  StepTimer timer(state);
  for (auto _ : state) {
    if (crowd.ticks % kRetargetEvery == 0) {
      crowd.NextGoals();
      crowd.SendAll();
    }
    timer.Begin();
    crowd.Step();
    timer.End();
  }
  timer.Report(kCrowd);
}
BENCHMARK(BM_Crowd1000Walking)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

/// One crowd step of 1,000 agents that have nowhere to go.
void BM_Crowd1000Idle(benchmark::State& state) {
  Crowd crowd(false);
  StepTimer timer(state);
  for (auto _ : state) {
    timer.Begin();
    crowd.Step();
    timer.End();
  }
  timer.Report(kCrowd);
}
BENCHMARK(BM_Crowd1000Idle)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

/// The scan tick: all 1,000 walking agents get a new destination near the old one, then the
/// crowd steps. Timed: the 1,000 SetDestination calls and that step; the nine ordinary steps
/// until the next scan run untimed.
void BM_Crowd1000AfterRetarget(benchmark::State& state) {
  Crowd crowd(true);
  StepTimer timer(state);
  double setSeconds = 0;
  int64_t plans = 0;
  for (auto _ : state) {
    while (crowd.ticks % kRetargetEvery != 0) crowd.Step();
    crowd.NextGoals();
    int64_t before = crowd.mesh.PathPlans();
    timer.Begin();
    crowd.SendAll();
    plans += crowd.mesh.PathPlans() - before;
    setSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - timer.begin).count();
    crowd.Step();
    timer.End();
  }
  timer.Report(kCrowd);
  state.counters["ms_in_set_destination"] = setSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["plans_per_scan"] = static_cast<double>(plans) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Crowd1000AfterRetarget)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
