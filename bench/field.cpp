// The dense field: 1,000 pooled units of mixed layers on a 100 x 100 m ground with obstacles,
// the shelter and the content's attraction table, every unit a navigation agent. The load the
// unit behaviours put on the engine: every unit scans on the same fixed tick, every unit walks.
//
//   Scan      a tracker-like scan of every unit on one tick: one overlap per attraction layer
//             into a shared buffer of 10, the pick of the nearest Target, one reachability cast
//   Crowd     one crowd step of 1,000 walking agents
//   Pool      a Get from a pool of 1,000 with 999 busy
//   Bars      1,000 health bars into the UI draw list
//   Lookup    GetComponent of a class, of a base class and of an interface on a unit
//   Pose      world position, rotation and a point transform of an entity three levels deep
//   PoolMiss  a Get when all are busy: a new instance from the template
//   Registry  one unit of 1,000 leaving play and coming back (colliders, agents, targets, UI)
//   Sync      every unit moved, then the collision world brought up to date
//   Tick      whole fixed ticks of the field: crowd, sync, on every tenth the scan and new
//             destinations for everyone; mean, p99 and worst, and the tick over the crowd alone
//   Units     the same field played by the shipped unit templates themselves (tracker, mover,
//             behaviour, animator and its handler) seeking and fighting each other: the fixed
//             tick (mean, p99, worst, over the crowd alone), the whole frame it runs in
//             (animators included) and the pooled projectiles in flight
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "app/Application.h"
#include "game/GameRegistration.h"
#include "game/ai/Target.h"
#include "game/configuration/Constants.h"
#include "game/configuration/DataKeeper.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/ai/Mover.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "platform/animation/Animator.h"
#include "game/ai/TargetTracker.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationMesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Camera.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace platform;
using Kelmont::AI::Target;
using Kelmont::Configuration::DataKeeper;
using Kelmont::Configuration::Data::AttractionDependencies;
using Clock = std::chrono::steady_clock;

constexpr int kUnits = 1000;
constexpr float kHalfField = 50.f;
constexpr LayerMask kBlockers = (1u << 6) | (1u << 7);  // obstacle, obstacleButShootable

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// Wall time of a benchmark's loop, reported per item (a unit, a lookup, a pose).
class PerItem {
 public:
  PerItem() : start_(Clock::now()) {}
  double Per(benchmark::State& state, double itemsPerIteration, double scale) const {
    double items = static_cast<double>(state.iterations()) * itemsPerIteration;
    return items > 0 ? std::chrono::duration<double>(Clock::now() - start_).count() * scale / items : 0;
  }

 private:
  Clock::time_point start_;
};

/// What both fields stand on: the managers a level has and the 100 x 100 m ground.
void AddManagersAndGround(World& world) {
  world.CreateEntity("DataKeeper")->AddComponent<DataKeeper>();
  world.CreateEntity("LevelManager")->AddComponent<Kelmont::LevelManager>();
  world.CreateEntity("ResourcesManager")->AddComponent<Kelmont::ResourcesManager>();
  Entity* ground = world.CreateEntity("Ground");
  auto* box = ground->AddComponent<BoxCollider>();
  box->SetCenter({0, -0.5f, 0});
  box->SetSize({2 * kHalfField, 1, 2 * kHalfField});
}

/// Mixed kinds, zombies half of them: the order units are taken from the pools in.
constexpr const char* kKinds[] = {"Zombie", "Zombie", "Zombie", "ZombieFast", "ZombieFast", "ZombieBoss",
                                  "Soldier", "Soldier", "Bomber", "Medic", "Mechanic"};

/// One unit's search table, as a tracker builds it once: (layer, modifier, radius).
struct Attraction {
  int layer;
  float modifier;
  float radius;
};

struct Unit {
  Entity* entity;
  Target* target;
  Collider* collider;
  NavigationAgent* agent;
  std::vector<Attraction> table;
  Target* nearest = nullptr;
};

class Field {
 public:
  Field() {
    Kelmont::ResetGameStatics();
    Log::SetLevel(LogLevel::Off);
    app::Options options;  // no data directory: preferences stay in memory
    options.contentDir = KELMONT_CONTENT_DIR;
    if (!app::ConfigureWorld(world, options)) return;
    world.Prefs().SetInt("levelNumber", 999);  // no such level: the manager keeps a registry only
    Scene& scene = world.CreateScene("Field");
    (void)scene;

    // The crowd is timed from hooks on either side of the navigation's own.
    // The crowd plans on a worker while the frame runs; each step's planning time is read once
    // the step has been written back, before the fixed tick's components run.
    navigation = &world.Service<NavigationMesh>();
    world.AddHook(LoopHook::BeforeFixedTick, [this] { crowdMs_ += navigation->LastUpdateMilliseconds(); });
    NavigationSettings settings = navigation->Settings();
    settings.maxAgents = std::max(settings.maxAgents, 2048);
    settings.cellSize = 0.3f;
    navigation->SetSettings(settings);
    physics = &world.Service<PhysicsWorld>();

    // A camera high over the field that sees all of it, so every bar is drawn.
    Entity* eye = world.CreateEntity("Camera");
    eye->SetPosition({0, 90, -60});
    eye->LookAt({0, 0, 0});
    eye->AddComponent<Camera>();
    AddManagersAndGround(world);

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xz(-kHalfField + 2, kHalfField - 2), size(1.f, 3.f), angle(0.f, 90.f);
    for (int i = 0; i < 40; ++i) {
      Entity* e = world.CreateEntity("Obstacle");
      e->SetLayer(i % 4 == 0 ? 7 : 6);
      e->SetPosition({xz(rng), 0, xz(rng)});
      e->SetRotation(Quaternion::Euler(0, angle(rng), 0));
      auto* c = e->AddComponent<BoxCollider>();
      c->SetCenter({0, 1, 0});
      c->SetSize({size(rng), 2, size(rng)});
    }
    if (Entity* shelter = Kelmont::ResourcesManager::Get<Entity>("Shelter")) {
      shelter->SetPosition({0, 0, 0});
      shelter->SetActive(true);
    }

    // Zombies half the field, allies the other half, mixed over the whole ground.
    for (int i = 0; i < kUnits; ++i) {
      Target* t = Kelmont::ResourcesManager::Get<Target>(kKinds[i % std::size(kKinds)]);
      if (!t) return;
      Entity& e = t->GetEntity();
      // This field plays the units' choices itself (ScanAll, Retarget) and measures the engine
      // under them: the units' own parts stay off (Units below runs them).
      for (Component* own : {static_cast<Component*>(e.GetComponent<Kelmont::AI::TargetTracker>()),
                             static_cast<Component*>(e.GetComponent<Kelmont::AI::Mover>()),
                             static_cast<Component*>(e.GetComponent<Kelmont::AI::Animation::AnimatorHandler>()),
                             static_cast<Component*>(e.GetComponent<Animator>())})
        if (own) own->SetEnabled(false);
      auto* agent = e.GetComponent<NavigationAgent>();
      if (!agent) agent = e.AddComponent<NavigationAgent>();
      agent->SetRadius(0.4f);
      e.SetPosition({xz(rng), 0, xz(rng)});
      e.SetActive(true);
      if (Entity* bar = e.FindChild("HealthBar")) bar->SetActive(true);
      units.push_back({&e, t, t->GetCollider(), agent, TableFor(e.Layer())});
    }
    for (int i = 0; i < 5; ++i) world.StepFrame(0.02);  // mesh build, starts
    for (auto& u : units) u.agent->SetDestination(Near(u.entity->Position(), rng, 10.f, 40.f));
    for (int i = 0; i < 50; ++i) world.StepFrame(0.02);  // everyone under way
    ready = units.size() == kUnits && navigation->HasMesh();
  }
  ~Field() { Kelmont::ResetGameStatics(); }

  static std::vector<Attraction> TableFor(int layer) {
    std::vector<Attraction> table;
    const AttractionDependencies* deps = DataKeeper::AttractionDependencies();
    if (!deps) return table;
    for (const auto& a : deps->Attractions()) {
      if (a.TargetLayer() != layer) continue;
      for (const auto& d : a.Dependencies())
        table.push_back({d.TargetLayer(), d.Parameters()->AttractionModifier(), d.Parameters()->MaxDetectionRange()});
      break;
    }
    return table;
  }

  static Vector3 Near(Vector3 p, std::mt19937& rng, float minDistance, float maxDistance) {
    std::uniform_real_distribution<float> a(0.f, 6.2831853f), r(minDistance, maxDistance);
    float angle = a(rng), d = r(rng);
    Vector3 q = p + Vector3{std::cos(angle) * d, 0, std::sin(angle) * d};
    q.x = std::clamp(q.x, -kHalfField + 1, kHalfField - 1);
    q.z = std::clamp(q.z, -kHalfField + 1, kHalfField - 1);
    return q;
  }

  /// What a target tracker does for one unit on a scanning tick: one overlap per attraction
  /// layer, on the current target's layer only about as far as the target (never below 1 m),
  /// the nearest by weighted distance with the current target re-examined at the last index,
  /// then the interaction's reachability cast toward the pick.
  void ScanUnit(Unit& u) {
    static std::array<PhysicsWorld::OverlapHit, 10> contacts;
    const Vector3 position = u.entity->Position();
    Target* current = u.nearest && u.nearest->IsActiveAndEnabled() ? u.nearest : nullptr;
    const int currentLayer = current ? current->GetEntity().Layer() : -1;
    Target* nearest = nullptr;
    float best = INFINITY;
    auto consider = [&](auto* owner, float distance, float modifier) {
      float w = distance / modifier;  // first: one that cannot win is turned down untouched
      if (nearest && !(w < best)) return;
      Target* candidate = owner ? owner->template As<Target>() : nullptr;
      if (!candidate || !candidate->IsActiveAndEnabled()) return;
      nearest = candidate;
      best = w;
    };
    const float currentDistance = current ? (current->ClosestPoint(position) - position).Magnitude() : 0.f;
    for (const Attraction& a : u.table) {
      float radius = a.radius;
      if (currentLayer == a.layer) radius = std::min(std::max(currentDistance + 0.2f, 1.f), a.radius);
      int count = physics->OverlapSphere(position, radius, contacts, LayerTable::Bit(a.layer));
      hits += count;
      for (int i = 0; i < count; ++i) {
        if (contacts[i].collider != u.collider && contacts[i].owner)
          consider(contacts[i].owner, contacts[i].distance, a.modifier);
        if (i == count - 1 && currentLayer == a.layer && current != nearest)
          consider(current, currentDistance, a.modifier);
      }
    }
    u.nearest = nearest;
    if (nearest) {
      RaycastHit hit;
      Vector3 origin = position + Vector3::Up();
      physics->Linecast(origin, nearest->ClosestPoint(origin), kBlockers, QueryTriggers::Ignore, hit);
      ++picks;
    }
  }

  void ScanAll() {
    for (auto& u : units) ScanUnit(u);
  }

  /// The movers' refresh after a scan: walk toward the pick, or on to somewhere near.
  void Retarget(std::mt19937& rng) {
    for (auto& u : units) {
      Vector3 to = u.nearest ? u.nearest->GetEntity().Position() : Near(u.entity->Position(), rng, 5.f, 20.f);
      u.agent->SetDestination(Near(to, rng, 0.5f, 2.f));
    }
  }

  World world;
  PhysicsWorld* physics = nullptr;
  NavigationMesh* navigation = nullptr;
  std::vector<Unit> units;
  int64_t picks = 0, hits = 0;
  bool ready = false;
  double crowdMs_ = 0;
};

Field& TheField() {
  static Field* field = new Field();  // kept to the end of the process; worlds tear down slowly
  return *field;
}

bool Ready(benchmark::State& state, Field& f) {
  if (!f.ready) state.SkipWithError("the field could not be built from content");
  return f.ready;
}

void BM_Scan(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  f.picks = 0;
  f.hits = 0;
  PerItem timer;
  for (auto _ : state) f.ScanAll();
  state.counters["us_per_unit"] = timer.Per(state, kUnits, 1e6);
  state.counters["picked"] = static_cast<double>(f.picks) / static_cast<double>(state.iterations()) / kUnits;
  state.counters["hits_per_unit"] = static_cast<double>(f.hits) / static_cast<double>(state.iterations()) / kUnits;
}

void BM_Crowd(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  std::mt19937 rng(3);
  int step = 0;
  Clock::duration stepping{};
  for (auto _ : state) {
    auto start = Clock::now();
    f.navigation->Step(0.02f);
    stepping += Clock::now() - start;
    if (++step % 100 == 0)  // keep everyone walking; not timed
      for (auto& u : f.units) u.agent->SetDestination(Field::Near(u.entity->Position(), rng, 10.f, 40.f));
  }
  double steps = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["ms_per_step"] = Ms(stepping) / steps;
  state.counters["us_per_unit"] = Ms(stepping) * 1e3 / steps / kUnits;
}

/// 1,000 pooled instances of one template, all but the last in use.
void BM_Pool(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  static std::vector<Target*> pool;
  if (pool.empty()) {
    for (int i = 0; i < kUnits; ++i) {
      Target* t = Kelmont::ResourcesManager::Get<Target>("ZombieBoss");
      if (!t) break;
      // Below the field and apart, so they neither meet the units nor each other.
      t->GetEntity().SetPosition({static_cast<float>(i % 32) * 4.f - 64.f, -50, static_cast<float>(i / 32) * 4.f - 64.f});
      t->GetEntity().SetActive(true);
      pool.push_back(t);
    }
    if (!pool.empty()) pool.back()->GetEntity().SetActive(false);
  }
  Target* got = nullptr;
  PerItem timer;
  for (auto _ : state) {
    got = Kelmont::ResourcesManager::Get<Target>("ZombieBoss");
    benchmark::DoNotOptimize(got);
  }
  if (got != pool.back()) state.SkipWithError("the pool did not hand out its one ready instance");
  state.counters["us_per_unit"] = timer.Per(state, 1, 1e6);
}

/// A Get when every pooled instance is busy: a new one from the template.
void BM_PoolMiss(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  int64_t allocations = 0;
  Clock::duration making{};
  int i = 0;
  std::vector<Entity*> made;
  for (auto _ : state) {
    int64_t before = bench::Allocations();
    auto start = Clock::now();
    Target* t = Kelmont::ResourcesManager::Get<Target>("Medic");
    making += Clock::now() - start;
    allocations += bench::Allocations() - before;
    if (!t) {
      state.SkipWithError("no instance");
      return;
    }
    t->GetEntity().SetPosition({static_cast<float>(i % 32) * 4.f - 64.f, -80, static_cast<float>(i / 32) * 4.f - 64.f});
    ++i;
    t->GetEntity().SetActive(true);  // busy, so the next Get misses again
    made.push_back(&t->GetEntity());
  }
  // Back to the pool: left active, these medics would live on in the field's later benchmarks.
  for (Entity* e : made) e->SetActive(false);
  double n = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["us_per_unit"] = Ms(making) * 1e3 / n;
  state.counters["allocs_per_miss"] = static_cast<double>(allocations) / n;
}

void BM_Bars(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  UiSystem& ui = f.world.Service<UiSystem>();
  std::vector<UiDrawItem> items;
  items.reserve(8 * kUnits);
  PerItem timer;
  for (auto _ : state) {
    items.clear();
    ui.BuildDrawList(items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["items"] = static_cast<double>(items.size());
  state.counters["us_per_unit"] = timer.Per(state, kUnits, 1e6);
}

void BM_Lookup(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  size_t i = 0;
  int64_t found = 0;
  PerItem timer;
  for (auto _ : state) {
    Entity& e = *f.units[i++ % kUnits].entity;
    switch (state.range(0)) {
      case 0: found += e.GetComponent<Target>() != nullptr; break;
      case 1: found += e.GetComponent<Collider>() != nullptr; break;
      default: found += e.GetComponent<Kelmont::IReusable>() != nullptr; break;
    }
  }
  if (found != static_cast<int64_t>(state.iterations())) state.SkipWithError("a lookup missed");
  state.SetLabel(state.range(0) == 0 ? "Target" : state.range(0) == 1 ? "Collider (base)" : "IReusable (interface)");
  state.counters["ns_per_lookup"] = timer.Per(state, 1, 1e9);
}

void BM_Pose(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  std::vector<Entity*> deep;  // unit > health bar > fill, under the pool's own entity
  for (auto& u : f.units)
    if (Entity* bar = u.entity->FindChild("HealthBar"); bar && bar->ChildCount()) deep.push_back(bar->Child(0));
  if (deep.empty()) {
    state.SkipWithError("no nested entities");
    return;
  }
  size_t i = 0;
  Vector3 sum;
  PerItem timer;
  for (auto _ : state) {
    Entity& e = *deep[i++ % deep.size()];
    sum = sum + e.Position() + e.Rotation() * Vector3::Forward() + e.TransformPoint({1, 1, 1});
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns_per_pose"] = timer.Per(state, 1, 1e9);
}

void BM_Registry(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  size_t i = 0;
  PerItem timer;
  for (auto _ : state) {
    Entity& e = *f.units[(i++ * 7) % kUnits].entity;  // from all over the registries
    e.SetActive(false);
    e.SetActive(true);
  }
  state.counters["us_per_unit"] = timer.Per(state, 1, 1e6);
  f.world.StepFrame(0.02);  // compact and settle
}

/// Every unit moved a little, then the collision world brought up to date.
void BM_Sync(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  Clock::duration syncing{};
  float sign = 1;
  for (auto _ : state) {
    for (auto& u : f.units) u.entity->SetPosition(u.entity->Position() + Vector3{0.01f * sign, 0, 0});
    sign = -sign;
    auto start = Clock::now();
    f.physics->SyncTransforms();
    syncing += Clock::now() - start;
  }
  state.counters["us_per_sync"] = Ms(syncing) * 1e3 / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_Tick(benchmark::State& state) {
  Field& f = TheField();
  if (!Ready(state, f)) return;
  std::mt19937 rng(5);
  std::vector<double> ticks;
  ticks.reserve(4096);
  int64_t allocations = 0, steadyTicks = 0;
  double afterScan = 0;
  f.crowdMs_ = 0;
  int n = 0;
  for (auto _ : state) {
    int64_t before = bench::Allocations();
    auto start = Clock::now();
    f.world.StepFrame(0.02);  // exactly one fixed tick
    if (++n % 10 == 0) {
      f.ScanAll();
      f.Retarget(rng);
    }
    ticks.push_back(Ms(Clock::now() - start));
    if (n % 10 == 1) afterScan += ticks.back();
    // Steady ticks: neither the scan's tick nor the one after it, which re-plan paths.
    if (n % 10 != 0 && n % 10 != 1) {
      allocations += bench::Allocations() - before;
      ++steadyTicks;
    }
  }
  std::vector<double> sorted = ticks;
  std::sort(sorted.begin(), sorted.end());
  double mean = 0;
  for (double t : ticks) mean += t;
  mean /= static_cast<double>(std::max<size_t>(ticks.size(), 1));
  double crowdMean = f.crowdMs_ / static_cast<double>(std::max<size_t>(ticks.size(), 1));
  state.counters["mean_ms"] = mean;
  state.counters["p99_ms"] = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  state.counters["worst_ms"] = sorted.empty() ? 0 : sorted.back();
  state.counters["crowd_ms"] = crowdMean;
  state.counters["crowd_ratio"] = crowdMean > 0 ? mean / crowdMean : 0;
  state.counters["after_scan_ms"] = afterScan / std::max(1.0, static_cast<double>(n / 10));
  state.counters["allocs_per_steady_tick"] =
      steadyTicks ? static_cast<double>(allocations) / static_cast<double>(steadyTicks) : 0;
}

/// The shipped templates on the field, left to choose, walk and animate by themselves.
class UnitField {
 public:
  UnitField() {
    Kelmont::ResetGameStatics();
    Log::SetLevel(LogLevel::Off);
    app::Options options;
    options.contentDir = KELMONT_CONTENT_DIR;
    if (!app::ConfigureWorld(world, options)) return;
    world.Prefs().SetInt("levelNumber", 999);
    world.CreateScene("Units");
    // The fixed tick runs from the first hook before it to the frame ticks' hook; the crowd's
    // planning (on a worker, beside the rest of the frame) is read once written back.
    world.AddHook(LoopHook::BeforeFixedTick, [this] { fixedStart_ = Clock::now(); });
    NavigationMesh& navigation = world.Service<NavigationMesh>();
    world.AddHook(LoopHook::BeforeFixedTick, [this, &navigation] { crowdMs_ += navigation.LastUpdateMilliseconds(); });
    world.AddHook(LoopHook::BeforeFrameTick, [this] {
      if (fixedStart_ != Clock::time_point{}) lastFixed_ = Clock::now() - fixedStart_;
      fixedStart_ = {};
    });
    NavigationSettings settings = navigation.Settings();
    settings.cellSize = 0.3f;
    navigation.SetSettings(settings);
    world.CreateEntity("GameManager")->AddComponent<Kelmont::GameManager>();
    AddManagersAndGround(world);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> xz(-kHalfField + 2, kHalfField - 2);
    if (Entity* shelter = Kelmont::ResourcesManager::Get<Entity>("Shelter")) {
      shelter->SetPosition({0, 0, 0});
      shelter->SetActive(true);
    }
    int made = 0;
    for (int i = 0; i < kUnits; ++i) {
      Target* t = Kelmont::ResourcesManager::Get<Target>(kKinds[i % std::size(kKinds)]);
      if (!t || !t->GetEntity().GetComponent<Kelmont::AI::Mover>()) return;  // not a walking unit template
      t->GetEntity().SetPosition({xz(rng), 0, xz(rng)});
      t->GetEntity().SetActive(true);
      units.push_back(&t->GetEntity());
      ++made;
    }
    for (int i = 0; i < 100; ++i) world.StepFrame(0.02);  // mesh, first scans, everyone under way
    ready = made == kUnits && navigation.HasMesh();
    if (Kelmont::ResourcesManager* r = world.FindComponent<Kelmont::ResourcesManager>()) resources = &r->GetEntity();
  }

  /// Units back in the pool after their death come back elsewhere, as a level would send
  /// them, so the fight keeps its thousand. Between frames, off the clock.
  void Respawn() {
    for (Entity* e : units)
      if (!e->ActiveSelf()) {
        e->SetPosition({place(rng), 0, place(rng)});
        e->SetActive(true);
      }
  }
  /// Shots flying now: the pool's projectiles that are out. Read between frames, off the clock.
  int InFlight() const {
    int n = 0;
    for (size_t i = 0; resources && i < resources->ChildCount(); ++i) {
      Entity* e = resources->Child(i);
      if (e->ActiveSelf() && e->GetComponent<Kelmont::Projectile>()) ++n;
    }
    return n;
  }

  World world;
  bool ready = false;
  Entity* resources = nullptr;
  std::vector<Entity*> units;
  std::mt19937 rng{12};
  std::uniform_real_distribution<float> place{-kHalfField + 2, kHalfField - 2};
  Clock::time_point fixedStart_;
  Clock::duration lastFixed_{};
  double crowdMs_ = 0;
};

void BM_Units(benchmark::State& state) {
  static UnitField* field = new UnitField();  // like the other field, kept to the end of the process
  UnitField& f = *field;
  if (!f.ready) {
    state.SkipWithError("the unit templates could not be placed (each needs a mover)");
    return;
  }
  std::vector<double> ticks, frames, scanTicks, otherTicks;
  ticks.reserve(4096);
  frames.reserve(4096);
  int64_t allocations = 0, steadyAllocations = 0;
  double inFlight = 0;
  int peakInFlight = 0;
  f.crowdMs_ = 0;
  for (auto _ : state) {
    f.lastFixed_ = {};
    const int64_t before = bench::Allocations();
    const auto start = Clock::now();
    f.world.StepFrame(0.02);  // one frame of exactly one fixed tick: ticks, frame ticks, animators
    const auto end = Clock::now();
    const int64_t made = bench::Allocations() - before;  // the world's alone, not the harness's
    allocations += made;
    // The fight ramps up over its first few hundred frames, and pools grow to its peaks;
    // the second half of the run is the steady fight.
    if (static_cast<int64_t>(frames.size()) >= state.max_iterations / 2) steadyAllocations += made;
    frames.push_back(Ms(end - start));
    ticks.push_back(Ms(f.lastFixed_));
    (Kelmont::GameManager::FixedFrameIndex() % 10 == 0 ? scanTicks : otherTicks).push_back(ticks.back());
    state.PauseTiming();
    const int flying = f.InFlight();
    f.Respawn();
    state.ResumeTiming();
    inFlight += flying;
    peakInFlight = std::max(peakInFlight, flying);
  }
  auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
  };
  std::vector<double> sorted = ticks;
  std::sort(sorted.begin(), sorted.end());
  const double n = static_cast<double>(std::max<size_t>(ticks.size(), 1));
  const double crowdMean = f.crowdMs_ / n;
  state.counters["mean_ms"] = mean(ticks);
  state.counters["p99_ms"] = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  state.counters["worst_ms"] = sorted.empty() ? 0 : sorted.back();
  state.counters["crowd_ms"] = crowdMean;
  state.counters["crowd_ratio"] = crowdMean > 0 ? mean(ticks) / crowdMean : 0;
  state.counters["frame_ms"] = mean(frames);
  state.counters["scan_tick_ms"] = mean(scanTicks);  // every tenth: every unit scans and re-plans
  state.counters["other_tick_ms"] = mean(otherTicks);  // the fixed tick with the frame's ticks and animators
  state.counters["allocs_per_tick"] = static_cast<double>(allocations) / n;
  state.counters["steady_allocs"] = static_cast<double>(steadyAllocations);  // in the second half, in all
  state.counters["in_flight"] = inFlight / n;  // mean projectiles in flight after a frame
  state.counters["peak_in_flight"] = peakInFlight;
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolMiss)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lookup)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Pose);
BENCHMARK(BM_Registry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sync)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tick)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Units)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
