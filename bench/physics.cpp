// Collision queries over 2,000 colliders of mixed shapes on eight layers in a 100 x 100 field.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

using namespace platform;

namespace {

constexpr int kColliders = 2000;
constexpr int kLayers = 8;

struct Field {
  Field() {
    world.CreateScene("Bench");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> xz(-50.f, 50.f), size(0.5f, 3.f), angle(0.f, 360.f);
    for (int i = 0; i < kColliders; ++i) {
      Entity* e = world.CreateEntity("c");
      e->SetLayer(i % kLayers);
      e->SetPosition({xz(rng), 1, xz(rng)});
      e->SetRotation(Quaternion::Euler(0, angle(rng), 0));
      switch (i % 3) {
        case 0: e->AddComponent<BoxCollider>()->SetSize({size(rng), 2, size(rng)}); break;
        case 1: e->AddComponent<SphereCollider>()->SetRadius(size(rng) * 0.5f); break;
        default: e->AddComponent<CapsuleCollider>()->SetRadius(size(rng) * 0.3f); break;
      }
      if (i % 10 == 0) e->GetComponent<Collider>()->SetIsTrigger(true);
      entities.push_back(e);
    }
    for (int i = 0; i < 256; ++i) points.push_back({xz(rng), 1, xz(rng)});
    for (int i = 0; i < 256; ++i) {
      float a = angle(rng) * kDeg2Rad;
      directions.push_back({std::cos(a), 0, std::sin(a)});
    }
    physics = &world.Service<PhysicsWorld>();
    physics->SyncTransforms();
  }
  World world;
  PhysicsWorld* physics = nullptr;
  std::vector<Entity*> entities;
  std::vector<Vector3> points, directions;
};

Field& TheField() {
  static Field field;
  return field;
}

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
    offset = -offset;
    benchmark::DoNotOptimize(f.physics->OverlapSphere({0, 1, 0}, 1.f, buffer));
  }
}
BENCHMARK(BM_MoveAllThenQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
