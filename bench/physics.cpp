// Collision queries over 2,000 colliders of mixed shapes on eight layers in a 100 x 100 field,
// and over a battle: 1,000 moving unit capsules on six layers among static obstacle boxes.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <array>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

using namespace platform;


namespace {

constexpr int kColliders = 2000;
constexpr int kLayers = 8;

// The seed is fixed, so repeated runs on the same standard library query the same scene. Adding,
// removing or reordering a draw from rng shifts the positions, sizes and directions drawn after
// it, and figures from before and after such a change no longer compare.
struct Field {
  Field() {
    world.CreateScene("Bench");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-50.f, 50.f), size(0.5f, 3.f), angle(0.f, 360.f);
    for (int i = 0; i < kColliders; ++i) {
      Entity* e = world.CreateEntity("c");
      // 2,000 colliders over eight layers gives 250 on each, with the three shapes mixed on every
      // layer because 3 and 8 share no factor.
      e->SetLayer(i % kLayers);
      e->SetPosition({xz(rng), 1, xz(rng)});
      e->SetRotation(Quaternion::Euler(0, angle(rng), 0));
      switch (i % 3) {
        case 0: e->AddComponent<BoxCollider>()->SetSize({size(rng), 2, size(rng)}); break;
        case 1: e->AddComponent<SphereCollider>()->SetRadius(size(rng) * 0.5f); break;
        default: e->AddComponent<CapsuleCollider>()->SetRadius(size(rng) * 0.3f); break;
      }
      // Every tenth collider is a trigger, 200 in total. These indices are even, so triggers fall
      // on even layers and layer 3, which the one-layer queries use, holds none.
      if (i % 10 == 0) e->GetComponent<Collider>()->SetIsTrigger(true);
      entities.push_back(e);
    }
    // The count is a power of two so that the benchmarks can wrap an index with & 255: iteration
    // 300 reads point 44. Changing the size means changing those masks too.
    for (int i = 0; i < 256; ++i) points.push_back({xz(rng), 1, xz(rng)});
    for (int i = 0; i < 256; ++i) {
      float a = angle(rng) * kDeg2Rad;
      directions.push_back({std::cos(a), 0, std::sin(a)});
    }
    physics = &world.Service<PhysicsWorld>();
    // Bringing the bounds up to date here keeps that one-off cost out of the first measured query.
    physics->SyncTransforms();
  }
  World world;
  PhysicsWorld* physics = nullptr;
  std::vector<Entity*> entities;
  std::vector<Vector3> points, directions;
};

// Built on the first call and then shared by the benchmarks that ask for it, including the
// repeated calls the library makes to settle an iteration count. Callers fetch it before their
// timed loop, so construction is not measured.
Field& TheField() {
  static Field field;
  return field;
}

// A circle of radius 10 covers about 314 of the field's 10,000 square metres, so away from the
// edges roughly 8 of the layer's 250 collider centres lie within reach, close to the ten slots of
// the buffer.
void BM_OverlapSphereRadius10OneLayer(benchmark::State& state) {
  Field& f = TheField();
  std::array<Collider*, 10> buffer{};
  size_t i = 0;
  int64_t found = 0;
  for (auto _ : state) {
    int n = f.physics->OverlapSphere(f.points[i++ & 255], 10.f, buffer, LayerTable::Bit(3), QueryTriggers::Include);
    found += n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OverlapSphereRadius10OneLayer);

void BM_RaycastLength50(benchmark::State& state) {
  Field& f = TheField();
  RaycastHit hit;
  size_t i = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    // Stepping the direction index by 7, which is odd, still visits all 256 directions but pairs
    // them with the points out of step: i = 37 takes point 37 and direction 259 & 255 = 3. The
    // rays repeat after 256 iterations.
    bool h = f.physics->Raycast(f.points[i & 255], f.directions[(i * 7) & 255], 50.f, kAllLayers,
                                QueryTriggers::Ignore, hit);
    ++i;
    hits += h;
    benchmark::DoNotOptimize(h);
  }
  state.counters["hit rate"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RaycastLength50);

void BM_LinecastSegment2OneLayer(benchmark::State& state) {
  // A projectile's step: a short segment against one layer.
  Field& f = TheField();
  RaycastHit hit;
  size_t i = 0;
  for (auto _ : state) {
    Vector3 from = f.points[i & 255];
    // The directions have unit length, so the factor 2 is the segment's length in metres.
    bool h = f.physics->Linecast(from, from + f.directions[(i * 7) & 255] * 2.f, LayerTable::Bit(3),
                                 QueryTriggers::Include, hit);
    ++i;
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_LinecastSegment2OneLayer);

void BM_MoveAllThenQuery(benchmark::State& state) {
  // Bounds update cost: every collider moved, then one query brings them up to date.
  Field& f = TheField();
  std::array<Collider*, 10> buffer{};
  float offset = 0.01f;
  for (auto _ : state) {
    for (Entity* e : f.entities) e->SetPosition(e->Position() + Vector3{offset, 0, 0});
    // Flipping the sign makes the colliders step back and forth by 0.01 instead of drifting across
    // the field, so the layout stays the same however many iterations run.
    offset = -offset;
    // The small radius keeps the query itself cheap, leaving the moves and the bounds update as
    // the bulk of the time.
    benchmark::DoNotOptimize(f.physics->OverlapSphere({0, 1, 0}, 1.f, buffer));
  }
}
BENCHMARK(BM_MoveAllThenQuery)->Unit(benchmark::kMicrosecond);

// The battle: 1,000 unit capsules on six layers that have all moved since they joined, and 300
// obstacle boxes that never move, in a 100 x 100 field.
constexpr int kUnits = 1000;
constexpr int kObstacles = 300;
constexpr int kObstacleLayer = 6;
constexpr int kFirstUnitLayer = 12;
constexpr int kUnitLayers = 6;

struct Battle {
  Battle() {
    world.CreateScene("Battle");
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xz(-50.f, 50.f), size(1.f, 4.f), angle(0.f, 360.f);
    for (int i = 0; i < kObstacles; ++i) {
      Entity* e = world.CreateEntity("obstacle");
      e->SetLayer(kObstacleLayer);
      e->SetPosition({xz(rng), 1, xz(rng)});
      e->SetRotation(Quaternion::Euler(0, angle(rng), 0));
      e->AddComponent<BoxCollider>()->SetSize({size(rng), 2, size(rng)});
    }
    for (int i = 0; i < kUnits; ++i) {
      Entity* e = world.CreateEntity("unit");
      // Units take layers 12 to 17 in turn: 167 on each of the first four and 166 on the last two.
      e->SetLayer(kFirstUnitLayer + i % kUnitLayers);
      e->SetPosition({xz(rng), 1, xz(rng)});
      auto* c = e->AddComponent<CapsuleCollider>();
      c->SetRadius(0.4f);
      c->SetHeight(1.8f);
      units.push_back(e);
    }
    for (int i = 0; i < 256; ++i) points.push_back({xz(rng), 1, xz(rng)});
    physics = &world.Service<PhysicsWorld>();
    physics->SyncTransforms();
    // The first sync takes in the starting positions; moving and syncing again then leaves the
    // units as colliders that have moved and the obstacles as ones that have not.
    MoveAll();
    physics->SyncTransforms();
  }
  void MoveAll() {
    for (Entity* e : units) e->SetPosition(e->Position() + Vector3{step, 0, 0});
    // The sign is kept in the fixture, so units alternate between two positions 0.05 apart even
    // across separate benchmark runs.
    step = -step;
  }
  World world;
  PhysicsWorld* physics = nullptr;
  std::vector<Entity*> units;
  std::vector<Vector3> points;
  // Initialised before the constructor body runs, which matters because the body already calls
  // MoveAll.
  float step = 0.05f;
};

Battle& TheBattle() {
  static Battle battle;
  return battle;
}

/// Wall time per iteration in microseconds, as a counter the report shows beside the others.
class PerQuery {
 public:
  // The clock starts here, so declare the timer after the setup and right before the loop.
  explicit PerQuery(benchmark::State& state) : state_(state), start_(std::chrono::steady_clock::now()) {}
  ~PerQuery() {
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start_).count();
    // Runs when the benchmark function returns, so the figure spans the whole loop body, not just
    // the query. The lower bound of 1 avoids dividing by zero when no iteration ran.
    state_.counters["us_per_query"] = us / static_cast<double>(std::max<int64_t>(state_.iterations(), 1));
  }

 private:
  benchmark::State& state_;
  std::chrono::steady_clock::time_point start_;
};

void BM_BattleOverlapRadius10OneLayer(benchmark::State& state) {
  Battle& b = TheBattle();
  std::array<Collider*, 10> buffer{};
  size_t i = 0;
  int64_t found = 0;
  PerQuery timer(state);
  for (auto _ : state) {
    // Point and layer advance together, giving 768 different pairs before the sequence repeats; i
    // = 8 searches layer 14 around point 8.
    int n = b.physics->OverlapSphere(b.points[i & 255], 10.f, buffer, LayerTable::Bit(kFirstUnitLayer + i % kUnitLayers),
                                     QueryTriggers::Include);
    ++i;
    found += n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BattleOverlapRadius10OneLayer);

void BM_BattleLinecast30OverObstacles(benchmark::State& state) {
  // A reachability check: 30 m towards another point, blocked only by obstacles.
  Battle& b = TheBattle();
  RaycastHit hit;
  size_t i = 0;
  int64_t hits = 0;
  PerQuery timer(state);
  for (auto _ : state) {
    // The + 3 keeps the two indices different: they would match only if 6i + 3 were a multiple of
    // 256, and it is odd. Without it, i = 0 would pair point 0 with itself and leave no direction
    // to normalise.
    Vector3 from = b.points[i & 255], to = b.points[(i * 7 + 3) & 255];
    Vector3 d = (to - from).Normalized();
    bool h = b.physics->Linecast(from, from + d * 30.f, LayerTable::Bit(kObstacleLayer), QueryTriggers::Ignore, hit);
    ++i;
    hits += h;
    benchmark::DoNotOptimize(h);
  }
  state.counters["hit rate"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BattleLinecast30OverObstacles);

void BM_BattleOneUnitScan(benchmark::State& state) {
  // One unit's target search: one overlap per attraction layer, radii 10 to 45, into a shared
  // buffer of ten, then a line cast to what it picked.
  Battle& b = TheBattle();
  std::array<Collider*, 10> buffer{};
  RaycastHit hit;
  size_t i = 0;
  PerQuery timer(state);
  for (auto _ : state) {
    Vector3 at = b.points[i & 255];
    // Fallback target 30 m along x, so the line cast still has a full-length segment when no layer
    // yields a unit.
    Vector3 pick = at + Vector3{30, 0, 0};
    for (int layer = 0; layer < kUnitLayers; ++layer) {
      int n = b.physics->OverlapSphere(at, 10.f + 7.f * layer, buffer, LayerTable::Bit(kFirstUnitLayer + layer),
                                       QueryTriggers::Include);
      // Read before the next overlap reuses the buffer. A later layer overwrites the pick of an
      // earlier one, so the last layer with a find decides.
      if (n > 0) pick = buffer[0]->GetEntity().Position();
    }
    Vector3 d = pick - at;
    float m = d.Magnitude();
    // Caps the cast at 30 m: a pick 45 m away is pulled in to two thirds of the distance. The test
    // also keeps m = 0 out of the division.
    if (m > 30.f) pick = at + d * (30.f / m);
    benchmark::DoNotOptimize(
        b.physics->Linecast(at, pick, LayerTable::Bit(kObstacleLayer), QueryTriggers::Ignore, hit));
    ++i;
  }
}
BENCHMARK(BM_BattleOneUnitScan);

void BM_BattleMoveAllThenSync(benchmark::State& state) {
  // A fixed tick's movement: all 1,000 units step, then the world brings them up to date.
  Battle& b = TheBattle();
  int64_t before = 0, allocations = 0;
  PerQuery timer(state);
  for (auto _ : state) {
    b.MoveAll();
    // The count is taken around the sync alone, so allocations made while moving the units are
    // left out, whereas the time covers both.
    before = bench::Allocations();
    b.physics->SyncTransforms();
    allocations += bench::Allocations() - before;
  }
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BattleMoveAllThenSync)->Unit(benchmark::kMicrosecond);

}  // namespace
