/*
 * Lets shooters and bombers built from JSON fire at motionless victims, and checks the timing,
 * aim, hits, blasts and pooling of their shots. A scan gives the launcher its target and the
 * following ticks launch pooled projectiles. A logging component on the projectiles reports
 * launches through a global pointer, while health logs record the damage done. The fixture sets
 * that pointer and sets up the projectile templates and their pool before a launcher is made. Logs
 * must outlive the world they watch, so they are declared before it, both in the fixture and in
 * the tests that build a world of their own.
 */
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/Target.h"
#include "game/ai/behaviours/Bomber.h"
#include "game/ai/behaviours/Shooter.h"
#include "game/configuration/Constants.h"
#include "game/flow/GameManager.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"

using Kelmont::GameManager;
using Kelmont::Projectile;
using Kelmont::ResourcesManager;
using Kelmont::AI::Health;
using Kelmont::AI::Target;
using Kelmont::AI::Behaviours::Bomber;
using Kelmont::AI::Behaviours::Shooter;
using platform::Entity;
using platform::Vector3;

namespace {

// Soldiers and bombers go for zombies first; a boss is ten times less attractive, so bosses
// can stand in a shot's way without being chosen.
constexpr const char* kAttractions = R"({"attractions": [
  {"targetType": "soldier", "dependencies": [
    {"targetType": "zombie", "parameters": {"attractionModifier": 1, "maxDetectionRange": 30}},
    {"targetType": "zombieBoss", "parameters": {"attractionModifier": 0.1, "maxDetectionRange": 30}}]},
  {"targetType": "bomber", "dependencies": [
    {"targetType": "zombie", "parameters": {"attractionModifier": 1, "maxDetectionRange": 30}},
    {"targetType": "zombieBoss", "parameters": {"attractionModifier": 0.1, "maxDetectionRange": 30}}]}]})";

// The pool's error text, in Russian, for a resource it could not load. The trailing space matters,
// as the resource name follows directly.
constexpr const char* kMissing = "НЕ УДАЛОСЬ ЗАГРУЗИТЬ РЕСУРС С ИМЕНЕМ ";

// Value equals time with slope 1 throughout, so progress along the path is even. The flat curve
// below, with a multiplier of 0, adds no bend in x or y.
const std::string kLinear =
    R"({"keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1}, {"time": 1, "value": 1, "inTangent": 1, "outTangent": 1}]})";
const std::string kFlat = R"({"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 0}]})";

/// One launch as the projectile saw it when it became active.
struct Shot {
  Vector3 position, destination;
  // Null when the shot was aimed at a fixed point instead of following a unit.
  const Entity* followed;
  int tick;
};
// Projectiles are created from JSON and cannot be handed a log, so they find it here. It is shared
// by all worlds alive during a test, and null means launches are not recorded.
std::vector<Shot>* shotSink = nullptr;

/// On a test projectile: records every launch, which activates it with its record in place.
class ShotLog : public platform::Component {
 public:
  template <class V> void Describe(V&) {}
  // A pooled projectile is activated again for its next flight, so reuse adds a new entry. An
  // activation without launch data is skipped.
  void OnActivate() override {
    const Projectile::LaunchData* data = GetComponent<Projectile>()->CurrentLaunchData();
    if (shotSink && data)
      shotSink->push_back({data->position, data->destination, data->target.Get(), GameManager::FixedFrameIndex()});
  }
};

/// A projectile template: a straight flight at `speed` (none: it jumps to its aim point), with
/// an explosion child when asked.
std::string ProjectileJson(float speed, bool mover, bool explosion = false) {
  // The template starts inactive, so it becomes active, and is logged, when it is launched.
  std::string json = R"({"name": "Shot", "active": false, "components": [)";
  if (mover)
    json += R"({"type": "CurvilinearMover", "updateType": "Fixed", "mainCurve": )" + kLinear +
            R"(, "curvaturesInX": [{"animationCurve": )" + kFlat + R"(, "curveMultiplier": 0}], "curvaturesInY": [{"animationCurve": )" +
            kFlat + R"(, "curveMultiplier": 0}]}, )";
  json += R"({"type": "Projectile", "movementSpeed": )" + std::to_string(speed);
  if (explosion) json += R"(, "explosion": {"ref": "boom"})";
  json += R"(}, {"type": "ShotLog"}])";
  // The child's id must match the reference written in the projectile's explosion setting above.
  if (explosion) json += R"(, "children": [{"name": "Boom", "id": "boom", "active": false}])";
  return json + "}";
}

std::string Position(Vector3 p) {
  // Numbers are written with six decimals, so 0.3 becomes 0.300000.
  return "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "]";
}

/// A unit of `type` ("Shooter" or "Bomber") at the origin facing +z, with `muzzles` muzzle
/// points side by side at its feet's height, 0.6 in front.
std::string LauncherJson(const std::string& type, const std::string& settings, int muzzles = 1) {
  // The layer must be one that the attraction table gives targets to, or the launcher would have
  // nothing to choose.
  const std::string layer = type == "Shooter" ? "soldier" : "bomber";
  std::string points, children;
  for (int i = 0; i < muzzles; ++i) {
    const std::string id = "m" + std::to_string(i);
    points += (i ? ", " : "") + std::string(R"({"ref": ")") + id + R"("})";
    // Muzzles stand 0.3 apart starting at x = -0.3, so three lie at -0.3, 0 and 0.3. A single one
    // is at -0.3, not in the middle, which is why many victims are placed at x = -0.3.
    children += (i ? ", " : "") + std::string(R"({"name": "Muzzle)") + std::to_string(i) + R"(", "id": ")" + id +
                R"(", "position": )" + Position({0.3f * static_cast<float>(i) - 0.3f, 0, 0.6f}) + "}";
  }
  // The settings go inside the behaviour's own object after its shot points, so they must be a
  // non-empty list of pairs without a comma at either end. With no muzzles the shot point list is
  // empty.
  return R"({"name": ")" + type + R"(", "layer": ")" + layer + R"(", "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "Health", "maxHealth": 10}, {"type": "Target"},
      {"type": "TargetTracker"}, {"type": ")" + type + R"(", "shotPoints": [)" + points + "], " + settings + R"(}],
      "children": [)" + children + "]}";
}

/// A unit of the target layers with a sphere of radius 0.5 at its feet.
std::string VictimJson(const std::string& name, const std::string& layer, Vector3 at, int health = 100) {
  // There is no mover or behaviour, so the victim stays where it is put and does not fight back.
  return R"({"name": ")" + name + R"(", "layer": ")" + layer + R"(", "position": )" + Position(at) + R"(, "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "Health", "maxHealth": )" + std::to_string(health) +
         R"(}, {"type": "Target"}]})";
}

/// Hit points of one unit after each change.
struct HealthLog {
  void Watch(Entity* unit) {
    // The subscription keeps the address of this log, so the log must not be moved or destroyed
    // while the unit can still raise the event. Starting health is not recorded, only later
    // changes.
    unit->GetComponent<Health>()->onHealthChanged.Subscribe([this](int, int now) { values.push_back(now); });
  }
  std::vector<int> values;
};

/// The test's projectiles under the sources path, and the manager that pools them.
void AddProjectiles(test::UnitWorld& w) {
  const auto sources = w.content.Path() / "Kelmont/Sources";
  std::filesystem::create_directories(sources);
  struct Kind { const char* name; float speed; bool mover, explosion; };
  // At 0.02 s a tick, speed 25 covers 0.5 m a tick, speed 10 covers 0.2 m and speed 1 just 0.02 m.
  // The shot without a mover covers its whole way in one segment.
  for (Kind k : {Kind{"SlowShot", 1, true, false}, Kind{"FastShot", 25, true, false}, Kind{"JumpShot", 0, false, false},
                 Kind{"Flare", 25, true, true}, Kind{"Bomb", 10, true, true}})
    std::ofstream(sources / (std::string(k.name) + ".entity.json")) << ProjectileJson(k.speed, k.mover, k.explosion);
  // The files are written first, so they are in place whenever the manager loads them.
  w.world.CreateEntity("Resources")->AddComponent<ResourcesManager>();
}

class Launchers : public ::testing::Test {
 protected:
  Launchers() {
    // Templates name this component, so it must be known before the first of them is loaded.
    platform::ComponentRegistry::Instance().Register<ShotLog>("ShotLog");
    shotSink = &shots;
    AddProjectiles(units);
    manager = &units.world.FindComponent<ResourcesManager>()->GetEntity();
  }
  // The body runs before the members are destroyed, so nothing is recorded while the world is torn
  // down, and the pointer does not outlast the vector.
  ~Launchers() override { shotSink = nullptr; }

  Entity* Victim(const std::string& name, const std::string& layer, Vector3 at, HealthLog* log = nullptr,
                 int health = 100) {
    Entity* e = units.Make(VictimJson(name, layer, at, health));
    if (log) log->Watch(e);
    return e;
  }
  /// Runs until the first scan has chosen a target, then `ticks` more.
  void Play(int ticks) {
    units.ToNextScan();
    units.FixedTicks(ticks);
  }
  /// Projectiles of the pool now flying.
  size_t InFlight() const {
    size_t n = 0;
    // Pooled projectiles are children of the manager, and the active ones are those in flight.
    for (size_t i = 0; i < manager->ChildCount(); ++i) n += manager->Child(i)->ActiveSelf();
    return n;
  }

  /// A log that outlives the world, whose teardown still raises into it.
  HealthLog& NewLog() { return extraLogs.emplace_back(); }

  std::vector<Shot> shots;
  HealthLog log, other;  // before the world, like every log
  // A deque leaves its elements in place when it grows. The subscriptions hold their addresses,
  // which a growing vector would invalidate.
  std::deque<HealthLog> extraLogs;
  test::UnitWorld units{kAttractions};
  Entity* manager = nullptr;
};

// --- Shooter ---

TEST_F(Launchers, AShooterFiresAtItsRateFromItsMuzzlePointsInTurn) {
  Entity* soldier = units.Make(LauncherJson("Shooter", R"("ammoID": "SlowShot", "damage": 1,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 5)", 3));
  Victim("Zombie", "zombie", {0, 0, 10});
  Play(50);
  // With the first shot at tick 0 of the count, the others fall on 11, 22, 33 and 44, which makes
  // five within 50 ticks.
  ASSERT_GE(shots.size(), 5u);
  // Five a second at fifty ticks a second: ten ticks is exactly the delay, so eleven apart.
  for (size_t i = 1; i < shots.size(); ++i) EXPECT_EQ(shots[i].tick - shots[i - 1].tick, 11) << i;
  EXPECT_EQ(shots[0].tick % 10, 0) << "the first shot comes on the tick the target is chosen";
  for (size_t i = 0; i < shots.size(); ++i) {
    const Vector3 muzzle = soldier->FindChild("Muzzle" + std::to_string(i % 3))->Position();
    EXPECT_EQ(shots[i].position, muzzle) << "shot " << i;
    EXPECT_EQ(shots[i].followed, nullptr) << "a shooter aims at a point, not at the unit";
  }
}

TEST_F(Launchers, AShotIsAimedHalfTheMuzzleDistanceBeyondTheTargetsNearestPoint) {
  // The muzzle at (0, 0, 0.6) and the zombie's near surface at (0, 0, 10.6): 10 apart.
  Entity* soldier =
      units.Make(LauncherJson("Shooter", R"("ammoID": "SlowShot", "maxInteractionRange": 20, "maxInteractionRatePerSecond": 1)"));
  // The lone muzzle would otherwise sit at x = -0.3 and the line to the zombie would be slanted.
  soldier->FindChild("Muzzle0")->SetLocalPosition({0, 0, 0.6f});
  Victim("Zombie", "zombie", {0, 0, 11.1f});
  Play(1);
  ASSERT_EQ(shots.size(), 1u);
  // The near surface is at 11.1 - 0.5 = 10.6, and half of the 10 between it and the muzzle is 5,
  // which gives 15.6.
  EXPECT_EQ(shots[0].destination, Vector3(0, 0, 15.6f));

  // A muzzle inside the target's surface aims at that surface point itself.
  EXPECT_EQ(Shooter::AimPoint({0, 1, 0}, {0, 1, 0}), Vector3(0, 1, 0));
  // The surface point is 5 away, so the aim point lies 7.5 away in the same direction, at 1.5
  // times each coordinate.
  EXPECT_EQ(Shooter::AimPoint({0, 0, 0}, {3, 0, 4}), Vector3(4.5f, 0, 6));
}

TEST_F(Launchers, AShotHurtsTheNearestLivingUnitOnItsSegmentOnce) {
  // What stands between the soldier and its zombie (or nothing), and what each one takes.
  struct Case {
    const char* name;
    const char* ammo;
    const char* blocker;  // "", "living", "post" (no health), "body" (a dead one)
    std::vector<int> target, blocked;
  };
  // A hit takes 4 from 100 and leaves 96, and an empty list means the unit was not hurt. The jump
  // is one segment, so a post hit first uses up the shot. A flight is tested in steps of 0.5 m, so
  // the steps beyond the post or body can still find the zombie.
  const std::vector<Case> cases = {
      {"a clear line", "JumpShot", "", {96}, {}},
      {"a boss in the way", "JumpShot", "living", {}, {96}},
      {"a boss in the way of a flare", "Flare", "living", {}, {96}},
      {"a post in the way of a single jump", "JumpShot", "post", {}, {}},
      {"a body passed by a flight", "FastShot", "body", {96}, {}},
      {"a post passed by a flight", "FastShot", "post", {96}, {}},
  };
  for (const Case& c : cases) {
    // Both logs come before the world, which is destroyed first at the end of each round.
    HealthLog target, blocked;
    test::UnitWorld w{kAttractions};
    AddProjectiles(w);
    w.Make(LauncherJson("Shooter", std::string(R"("ammoID": ")") + c.ammo + R"(", "damage": 4,
        "maxInteractionRange": 20, "maxInteractionRatePerSecond": 1)"));
    target.Watch(w.Make(VictimJson("Zombie", "zombie", {-0.3f, 0, 10})));
    const std::string kind = c.blocker;
    if (kind == "living") blocked.Watch(w.Make(VictimJson("Boss", "zombieBoss", {-0.3f, 0, 5})));
    // The post has neither health nor a target component, so it stands in the way without being
    // able to take damage.
    if (kind == "post")
      w.Make(R"({"name": "Post", "layer": "zombie", "position": [-0.3, 0, 5], "components": [
          {"type": "SphereCollider", "radius": 0.5}]})");
    if (kind == "body") {
      // The body has health but no target component. It is killed before the first scan, so the
      // shot meets it already dead.
      Entity* body = w.Make(R"({"name": "Body", "layer": "zombie", "position": [-0.3, 0, 5], "components": [
          {"type": "SphereCollider", "radius": 0.5}, {"type": "Health", "maxHealth": 10}]})");
      body->GetComponent<Health>()->TakeDamage(100);
    }
    w.ToNextScan();
    // A flight at 0.5 m a tick needs about 18 ticks for the 8.9 m to the zombie, and at one shot a
    // second the next launch comes 51 ticks after the first.
    w.FixedTicks(45);  // one shot, landed, the next one not yet due
    EXPECT_EQ(target.values, c.target) << c.name;
    EXPECT_EQ(blocked.values, c.blocked) << c.name;
  }
}

TEST_F(Launchers, ADeadTargetIsNoLongerShotAt) {
  Shooter* shooter = units.Make(LauncherJson("Shooter", R"("ammoID": "FastShot", "damage": 5,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 10)", 2))->GetComponent<Shooter>();
  Entity* zombie = Victim("Zombie", "zombie", {0, 0, 6}, &log, 10);
  Play(60);
  // Two hits of 5 use up the 10 hit points. Shots leave 6 ticks apart and fly for about 10, so a
  // third can be in the air at the death, and it must add no entry.
  ASSERT_EQ(log.values, (std::vector<int>{5, 0}));
  ASSERT_TRUE(zombie->GetComponent<Health>()->IsDead());
  EXPECT_FALSE(shooter->IsTargetSuitable(zombie->GetComponent<Target>()));
  const size_t fired = shots.size();
  // At 6 ticks a shot, a launcher that kept firing would add some 16 launches here.
  units.FixedTicks(100);
  EXPECT_EQ(shots.size(), fired) << "nothing to shoot at any more";
}

TEST_F(Launchers, ProjectilesComeBackFromThePoolOnceWarm) {
  units.Make(LauncherJson("Shooter", R"("ammoID": "FastShot", "damage": 1,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 10)", 2));
  // With 1000 hit points and 1 damage a shot, the zombie outlives the roughly 100 shots of this
  // test.
  Victim("Zombie", "zombie", {0, 0, 8}, &log, 1000);
  Play(100);
  // The pool's size after the first 100 ticks is the mark that the next 500 must not exceed.
  const size_t warm = manager->ChildCount();
  const size_t fired = shots.size();
  ASSERT_GT(warm, 0u);
  units.FixedTicks(500);
  // Ten shots a second means 5 ticks of delay and so 6 ticks between launches, about 83 in 500
  // ticks.
  EXPECT_GE(shots.size() - fired, 80u);
  EXPECT_EQ(manager->ChildCount(), warm) << "every shot after the first few reuses a projectile";
  EXPECT_EQ(log.values.size(), shots.size() - InFlight()) << "each shot that has landed hit once";
}

// --- Both ---

TEST_F(Launchers, OnlyLivingTargetsAreSuitable) {
  Shooter* shooter = units.Make(LauncherJson("Shooter", R"("ammoID": "FastShot")"))->GetComponent<Shooter>();
  Bomber* bomber = units.Make(LauncherJson("Bomber", R"("ammoID": "Bomb")"))->GetComponent<Bomber>();
  Entity* living = Victim("Living", "zombie", {3, 0, 0});
  Entity* dead = Victim("Dead", "zombie", {4, 0, 0});
  dead->GetComponent<Health>()->TakeDamage(1000);
  Entity* disabled = Victim("Disabled", "zombie", {5, 0, 0});
  disabled->GetComponent<Health>()->SetEnabled(false);
  Entity* post = units.Make(R"({"name": "Post", "layer": "zombie", "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "Target"}]})");
  struct Case { Entity* unit; bool suitable; };
  // A switched-off health component still counts as living, while a unit with no health component
  // at all is not suitable.
  for (Case c : {Case{living, true}, Case{dead, false}, Case{disabled, true}, Case{post, false}}) {
    EXPECT_EQ(shooter->IsTargetSuitable(c.unit->GetComponent<Target>()), c.suitable) << c.unit->Name();
    EXPECT_EQ(bomber->IsTargetSuitable(c.unit->GetComponent<Target>()), c.suitable) << c.unit->Name();
  }
  EXPECT_FALSE(shooter->IsTargetSuitable(nullptr));
  EXPECT_FALSE(bomber->IsTargetSuitable(nullptr));
}

TEST_F(Launchers, AShooterFiresOverAShootableFenceWhereABomberDoesNot) {
  struct Case {
    const char* behaviour;
    const char* fence;
    bool hurt;
  };
  // The shooter is let through by the fence's layer, not by its shape, since the same box on the
  // plain obstacle layer stops it. The bomber is stopped by both.
  for (Case c : {Case{"Shooter", "obstacleButShootable", true}, Case{"Shooter", "obstacle", false},
                 Case{"Bomber", "obstacleButShootable", false}, Case{"Bomber", "obstacle", false}}) {
    HealthLog target;
    test::UnitWorld w{kAttractions};
    AddProjectiles(w);
    const std::string ammo = std::string(c.behaviour) == "Shooter" ? "FastShot" : "Bomb";
    Entity* unit = w.Make(LauncherJson(c.behaviour, R"("ammoID": ")" + ammo + R"(", "damage": 3, "radius": 1,
        "maxInteractionRange": 20, "maxInteractionRatePerSecond": 1)"));
    target.Watch(w.Make(VictimJson("Zombie", "zombie", {-0.3f, 0, 8})));
    // The fence is 4 wide and reaches from the ground to 3 m, halfway to the zombie, so it covers
    // the whole direct line.
    w.Make(std::string(R"({"name": "Fence", "layer": ")") + c.fence + R"(", "position": [0, 0, 4], "components": [
        {"type": "BoxCollider", "center": [0, 1.5, 0], "size": [4, 3, 0.3]}]})");
    w.ToNextScan();
    w.FixedTicks(60);
    const std::string what = std::string(c.behaviour) + " behind " + c.fence;
    auto* interactor = unit->GetComponent<Kelmont::AI::Interactor>();
    EXPECT_EQ(interactor->IsTargetReachable(), c.hurt) << what;
    // One hit leaves 97. The second shot starts around tick 51 and needs about 14 more to land, so
    // it falls outside the 60 ticks.
    EXPECT_EQ(target.values, c.hurt ? std::vector<int>{97} : std::vector<int>{}) << what;
  }
}

TEST_F(Launchers, ABehaviourWithoutMuzzlePointsOrAmmunitionSaysSoAndNeverFires) {
  platform::LogCapture capture;
  Entity* soldier = units.Make(LauncherJson("Shooter", R"("ammoID": "FastShot", "damage": 1,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 5)", 0));
  Victim("Zombie", "zombie", {0, 0, 5}, &log);
  // The error is already logged once when the unit is made, before a tick has run.
  EXPECT_EQ(capture.Count(platform::LogLevel::Error, "has no shot points"), 1u);
  EXPECT_TRUE(capture.Contains("Shooter on \"Shooter\""));
  Play(30);
  EXPECT_TRUE(shots.empty());
  EXPECT_TRUE(log.values.empty());
  // The shooter is removed and the log cleared so that the bomber's messages are counted alone.
  soldier->Destroy();

  // An unknown ammunition id: every attempt is refused by the pool, at the rate.
  capture.Clear();
  units.Make(LauncherJson("Bomber", R"("ammoID": "Nope", "damage": 1, "radius": 2,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 5)", 2));
  // Attempts fall on ticks 0, 11 and 22, and the next would come at 33, which gives three errors.
  // A refused attempt thus waits out the full delay like a real shot.
  Play(29);
  EXPECT_EQ(capture.Count(platform::LogLevel::Error, std::string(kMissing) + "Nope"), 3u);
  EXPECT_TRUE(shots.empty());
  EXPECT_TRUE(log.values.empty());
}

// --- Bomber ---

TEST_F(Launchers, ABombFollowsItsTargetAndGoesOffWhereItsFlightEnds) {
  // One shot in two seconds is a delay of 100 ticks, so a single bomb is launched during the 62
  // ticks played.
  Bomber* bomber = units.Make(LauncherJson("Bomber", R"("ammoID": "Bomb", "damage": 7, "radius": 2,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 0.5)", 3))->GetComponent<Bomber>();
  Entity* zombie = Victim("Zombie", "zombie", {0, 0, 10}, &log);
  // This boss is within the blast radius of the zombie's first position, its surface 1 m away, but
  // more than 2 m from the place the zombie moves to. It would be hurt if the bomb kept to the old
  // spot.
  Victim("Beside", "zombieBoss", {1.5f, 0, 10}, &other);
  HealthLog& far = NewLog();
  Victim("Far", "zombieBoss", {4, 0, 10}, &far);
  Play(2);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].followed, zombie);
  // The first bomb leaves from muzzle 0, at x = -0.3, so the zombie's new place is straight ahead
  // of it.
  EXPECT_EQ(bomber->PreviousShotPointIndex(), 0);
  zombie->SetPosition({-0.3f, 0, 8});  // it moves, and the bomb still lands on it
  units.FixedTicks(60);
  EXPECT_EQ(log.values, (std::vector<int>{93}));
  EXPECT_TRUE(far.values.empty()) << "beyond the radius";
  EXPECT_TRUE(other.values.empty()) << "the zombie moved away from it";
}

TEST_F(Launchers, ABombGoesOffWhereItsFlightFirstTouchesTheTargetLayers) {
  units.Make(LauncherJson("Bomber", R"("ammoID": "Bomb", "damage": 7, "radius": 2,
      "maxInteractionRange": 20, "maxInteractionRatePerSecond": 0.5)"));
  Victim("Zombie", "zombie", {-0.3f, 0, 12}, &log);
  // Bosses, not chosen while a zombie is about: one in the way, one beside it, one farther on.
  Victim("Crossed", "zombieBoss", {-0.3f, 0, 5}, &other);
  HealthLog &near = NewLog(), &beyond = NewLog(), &ally = NewLog();
  // The flight first touches the crossed boss at z = 4.5. This one's surface starts at 5.7, 1.2
  // away and inside the radius of 2, while the next one's starts at 8, 3.5 away.
  Victim("Near", "zombieBoss", {-0.3f, 0, 6.2f}, &near);
  Victim("Beyond", "zombieBoss", {-0.3f, 0, 8.5f}, &beyond);
  // The ally's surface is about 0.3 from the crossing point, so its layer, not its distance, is
  // what spares it.
  ally.Watch(units.Make(VictimJson("Ally", "soldier", {0.5f, 0, 4.5f})));
  // 80 ticks stay below the 100 of delay, so all the damage comes from one bomb.
  Play(80);
  EXPECT_EQ(other.values, (std::vector<int>{93})) << "the crossed one";
  EXPECT_EQ(near.values, (std::vector<int>{93})) << "within the radius of the crossing";
  EXPECT_TRUE(beyond.values.empty());
  EXPECT_TRUE(log.values.empty()) << "the target was never reached";
  EXPECT_TRUE(ally.values.empty()) << "not on the target layers";
}

TEST_F(Launchers, AnExplosionHurtsAtMostTenCollidersEachByItself) {
  // The launch data is filled in by hand and the blast set off directly, with no bomber or flight
  // involved.
  Projectile::LaunchData data;
  data.interactionLayerMask = platform::LayerTable::Bit(Kelmont::Constants::Layers::zombie.number);
  data.damage = 5;
  data.radius = 3;
  // Fourteen zombies in range.
  std::vector<HealthLog*> logs;
  for (int i = 0; i < 14; ++i) logs.push_back(&NewLog());
  // Rows of five at 0.3 spacing put the farthest zombie about 1.24 from the centre, well inside
  // the radius of 3, so distance cannot be what spares four of them.
  for (int i = 0; i < 14; ++i)
    Victim("Zombie" + std::to_string(i), "zombie", {0.3f * static_cast<float>(i % 5), 0, 0.3f * static_cast<float>(i / 5)},
           logs[static_cast<size_t>(i)]);
  Bomber::Explode(units.world, {0, 0, 0}, data);
  int hurt = 0;
  for (const HealthLog* l : logs) {
    hurt += !l->values.empty();
    if (!l->values.empty()) {
      EXPECT_EQ(l->values, (std::vector<int>{95}));
    }
  }
  // Which ten are hurt is left open, and just their number is checked.
  EXPECT_EQ(hurt, 10);

  HealthLog &twice = NewLog(), &child = NewLog();
  // A second world keeps the fourteen zombies from using up the blast's ten places.
  test::UnitWorld w{kAttractions};
  Entity* doubled = w.Make(R"({"name": "Doubled", "layer": "zombie", "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "BoxCollider", "size": [1, 1, 1]},
      {"type": "Health", "maxHealth": 100}]})");
  twice.Watch(doubled);
  // The health sits on the parent, whose own layer is not in the mask, and the collider on a child
  // whose layer is. The blast finds the child but must not look upward for health.
  Entity* parent = w.Make(R"({"name": "Parent", "layer": "soldier", "position": [1, 0, 0], "components": [
      {"type": "Health", "maxHealth": 100}], "children": [{"name": "Part", "layer": "zombie",
      "components": [{"type": "SphereCollider", "radius": 0.5}]}]})");
  child.Watch(parent);
  Bomber::Explode(w.world, {0, 0, 0}, data);
  // Each collider takes 5 separately, so the health goes from 100 to 95 and then to 90.
  EXPECT_EQ(twice.values, (std::vector<int>{95, 90})) << "two colliders of its own, two blows";
  EXPECT_TRUE(child.values.empty()) << "a part's collider hurts no parent";
}

}  // namespace
