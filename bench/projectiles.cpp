// Shots in flight: 500 shipped bullets on their curves, each step relayed to its launcher's
// callback, with and without the ranged launcher's segment test against a field of 1,000
// units. Reports the cost per projectile per fixed tick and the heap allocations per tick.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <memory>
#include <vector>

#include "app/Application.h"
#include "game/GameRegistration.h"
#include "game/configuration/Constants.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using namespace platform;
using Kelmont::Projectile;

constexpr int kShots = 500;
constexpr int kUnits = 1000;

long g_hits = 0;

void SegmentTest(Projectile* p, const Projectile::LaunchData& d, Vector3 current, Vector3 next) {
  RaycastHit hit;
  if (p->GetWorld().Service<PhysicsWorld>().Linecast(current, next, d.interactionLayerMask, QueryTriggers::Include, hit))
    ++g_hits;
}
void NoTest(Projectile*, const Projectile::LaunchData&, Vector3, Vector3) {}
// A shot that lands flies again from its start with the same record, so no record is made
// while the figures are taken.
std::vector<std::shared_ptr<Projectile::LaunchData>> g_records;

void BM_ShotsInFlight(benchmark::State& state) {
  const bool segmentTests = state.range(0) != 0;
  Kelmont::ResetGameStatics();
  Log::SetLevel(LogLevel::Off);
  World world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  if (!app::ConfigureWorld(world, options)) {
    state.SkipWithError("no world");
    return;
  }
  world.CreateScene("Range");
  world.CreateEntity("ResourcesManager")->AddComponent<Kelmont::ResourcesManager>();

  // A field of units 4 m apart, which the shots cross high over their heads and between.
  const int zombie = Kelmont::Constants::Layers::zombie.number;
  for (int i = 0; i < kUnits; ++i) {
    Entity* unit = world.CreateEntity("Unit");
    unit->SetLayer(zombie);
    unit->SetPosition({static_cast<float>(i % 40) * 4.f - 80.f, 0, static_cast<float>(i / 40) * 4.f});
    unit->AddComponent<SphereCollider>()->SetRadius(0.5f);
  }
  g_records.clear();
  std::vector<Projectile*> shots;
  for (int i = 0; i < kShots; ++i) {
    Projectile* p = Kelmont::ResourcesManager::Get<Projectile>("Bullet");
    if (!p) {
      state.SkipWithError("no bullet template");
      return;
    }
    auto data = std::make_shared<Projectile::LaunchData>();
    data->position = {static_cast<float>(i % 50) * 3.f - 75.f, 3.f, -10.f};
    data->destination = data->position + Vector3(static_cast<float>(i % 7) - 3.f, 0, 120.f);
    data->onBeforeChangingPosition = segmentTests ? SegmentTest : NoTest;
    data->onDestinationReached = [i](Projectile* p, const Projectile::LaunchData&) { p->Launch(g_records[i]); };
    data->interactionLayerMask = 1u << zombie;
    data->damage = 1;
    g_records.push_back(data);
    p->Launch(data);
    shots.push_back(p);
  }
  for (int i = 0; i < 10; ++i) world.StepFrame(0.02);  // lists settled, every shot flying

  const int64_t before = bench::Allocations();
  for (auto _ : state) world.StepFrame(0.02);  // one fixed tick a frame
  const int64_t allocations = bench::Allocations() - before;
  state.counters["per_projectile_tick"] = benchmark::Counter(
      static_cast<double>(kShots) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_tick"] = static_cast<double>(allocations) / state.iterations();
  benchmark::DoNotOptimize(g_hits);
  g_records.clear();
}

BENCHMARK(BM_ShotsInFlight)->Arg(0)->Arg(1)->ArgName("segment_tests")->Unit(benchmark::kMicrosecond);

}  // namespace
