// The shipped unit templates fighting each other: each kind's behaviour, with its authored
// values, its muzzle points, ammunition and animation events, does what the kind is for.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "game/ai/Interactor.h"
#include "game/ai/Mover.h"
#include "game/ai/Target.h"
#include "game/ai/TargetTracker.h"
#include "game/ai/behaviours/Bomber.h"
#include "game/ai/behaviours/Fighter.h"
#include "game/ai/behaviours/Healer.h"
#include "game/ai/behaviours/Shooter.h"
#include "game/configuration/DataKeeper.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerInputManager.h"
#include "game/player/PlayerMovementController.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/Collider.h"
#include "support/Content.h"
#include "support/Frames.h"

using Kelmont::Projectile;
using Kelmont::ResourcesManager;
using Kelmont::AI::Health;
using Kelmont::AI::Interactor;
using platform::Entity;
using platform::LogCapture;
using platform::Vector3;

namespace {

class ShippedBehaviours : public ::testing::Test {
 protected:
  ShippedBehaviours() {
    test::RegisterAllComponents();
    world.EmplaceService<platform::ResourceLoader>(KELMONT_CONTENT_DIR);
    world.CreateScene("Main");
    world.CreateEntity("GameManager")->AddComponent<Kelmont::GameManager>();
    world.CreateEntity("DataKeeper")->AddComponent<Kelmont::Configuration::DataKeeper>();
    manager = world.CreateEntity("ResourcesManager");
    manager->AddComponent<ResourcesManager>();
    Entity* ground = world.CreateEntity("Ground");
    auto* box = ground->AddComponent<platform::BoxCollider>();
    box->SetCenter({0, -0.5f, 0});
    box->SetSize({60, 1, 60});
  }
  /// A shipped unit from the pool, placed at `at` facing +z, and the log of its hit points.
  Entity* Spawn(const std::string& name, Vector3 at) {
    Entity* unit = ResourcesManager::Get<Entity>(name);
    if (!unit) return nullptr;
    unit->SetPosition(at);
    unit->SetActive(true);
    auto& log = logs.emplace_back();
    if (Health* h = unit->GetComponent<Health>())
      h->onHealthChanged.Subscribe([&log](int, int now) { log.push_back(now); });
    return unit;
  }
  const std::vector<int>& LogOf(size_t spawned) const { return logs[spawned]; }
  void Seconds(double s) { test::StepSeconds(world, s); }
  /// How many instances of projectile `name` the pool holds.
  size_t Pooled(const std::string& name) const {
    size_t n = 0;
    for (size_t i = 0; i < manager->ChildCount(); ++i) n += manager->Child(i)->Name() == name;
    return n;
  }

  std::deque<std::vector<int>> logs;  // before the world: its teardown still raises into them
  test::GameWorld game;
  platform::World& world = game.world;
  Entity* manager = nullptr;
};

TEST_F(ShippedBehaviours, EachKindCarriesItsBehaviourAndTheFiringOnesTheirMuzzles) {
  struct Case {
    const char* unit;
    const char* ammo;  // none for close range
  };
  LogCapture capture;
  for (Case c : {Case{"Soldier", "Bullet"}, Case{"Player", "Bullet"}, Case{"Bomber", "Bomb"}, Case{"Zombie", nullptr},
                 Case{"ZombieFast", nullptr}, Case{"ZombieBoss", nullptr}, Case{"Medic", nullptr},
                 Case{"Mechanic", nullptr}}) {
    SCOPED_TRACE(c.unit);
    Entity* unit = Spawn(c.unit, {0, 0, 0});
    ASSERT_NE(unit, nullptr);
    auto* interactor = unit->GetComponent<Interactor>();
    ASSERT_NE(interactor, nullptr);
    EXPECT_GT(interactor->PreferredInteractionRange(), 0.5f);
    const std::string name = c.unit;
    if (name == "Soldier" || name == "Player") {
      EXPECT_NE(unit->GetComponent<Kelmont::AI::Behaviours::Shooter>(), nullptr);
    }
    if (name == "Bomber") {
      EXPECT_NE(unit->GetComponent<Kelmont::AI::Behaviours::Bomber>(), nullptr);
    }
    if (name.rfind("Zombie", 0) == 0) {
      EXPECT_NE(unit->GetComponent<Kelmont::AI::Behaviours::Fighter>(), nullptr);
    }
    if (name == "Medic" || name == "Mechanic") {
      EXPECT_NE(unit->GetComponent<Kelmont::AI::Behaviours::Healer>(), nullptr);
    }
    if (c.ammo) {
      EXPECT_NE(ResourcesManager::Get<Projectile>(c.ammo), nullptr) << c.ammo;
    }
    unit->SetActive(false);
  }
  EXPECT_TRUE(capture.Lines().empty()) << capture.Lines().front().text;
}

TEST_F(ShippedBehaviours, ASoldierShootsAZombieDownFromItsRifleWithPooledBullets) {
  Entity* soldier = Spawn("Soldier", {0, 0, 0});
  Spawn("Zombie", {0, 0, 8});
  ASSERT_NE(soldier, nullptr);
  Seconds(1.5);
  ASSERT_FALSE(LogOf(1).empty()) << "hit within a second of being seen";
  EXPECT_LT(LogOf(1).back(), 40);
  Seconds(6);
  EXPECT_EQ(LogOf(1).back(), 0) << "shot down";
  EXPECT_TRUE(LogOf(0).empty()) << "it never came near";
  EXPECT_GE(Pooled("Bullet"), 1u);
  EXPECT_LE(Pooled("Bullet"), 3u) << "a few bullets in flight at a time, used again";
}

TEST_F(ShippedBehaviours, ThePlayerFiresWhileItWalks) {
  Entity* player = Spawn("Player", {0, 0, 0});
  Spawn("Zombie", {0, 0, 6.5f});
  ASSERT_NE(player, nullptr);
  auto* mover = player->GetComponent<Kelmont::Player::PlayerMovementController>();
  ASSERT_NE(mover, nullptr);
  // The joystick pressed and dragged to the right, and held there.
  auto device = std::make_unique<platform::ScriptedPointer>();
  device->Push(true, {640, 300});
  device->Hold({760, 300}, 1000);
  world.Service<platform::PointerInput>().SetDevice(std::move(device));
  world.CreateEntity("Joystick")->AddComponent<Kelmont::Player::PlayerInputManager>();
  Seconds(1.5);
  EXPECT_TRUE(static_cast<Kelmont::AI::IMover*>(mover)->MovementInProgress());
  EXPECT_GT(player->Position().x, 3.f);
  EXPECT_FALSE(LogOf(1).empty()) << "shot at while the joystick is held";
}

TEST_F(ShippedBehaviours, ABomberHurtsAGroupOfZombiesAtOnce) {
  Spawn("Bomber", {0, 0, 0});
  for (float x : {-0.8f, 0.f, 0.8f}) Spawn("Zombie", {x, 0, 6.5f});
  Seconds(1.5);  // one bomb thrown and gone off, the next one not yet due
  int hurt = 0;
  for (size_t i = 1; i <= 3; ++i) {
    hurt += !LogOf(i).empty();
    EXPECT_LE(LogOf(i).size(), 1u);
  }
  EXPECT_GE(hurt, 2) << "one bomb, several zombies";
  EXPECT_GE(Pooled("Bomb"), 1u);
}

TEST_F(ShippedBehaviours, AZombieStrikesOnItsClipsEventAndABossHitsHarder) {
  Spawn("Soldier", {0, 0, 0});
  Spawn("Zombie", {0, 0, 1.2f});
  Spawn("Soldier", {10, 0, 0});
  Spawn("ZombieBoss", {10, 0, 1.8f});
  Seconds(0.3);
  EXPECT_TRUE(LogOf(0).empty()) << "the blow waits for the strike clip";
  Seconds(3);
  ASSERT_FALSE(LogOf(0).empty());
  ASSERT_FALSE(LogOf(2).empty());
  EXPECT_GT(80 - LogOf(2).front(), 80 - LogOf(0).front()) << "the first blow of each";
}

TEST_F(ShippedBehaviours, AShooterHitsAnEnemyClosePastItsMuzzle) {
  // At arm's length the rifle's muzzle is inside the zombie: the shots still land, so a
  // zombie at a soldier's chest is shot down rather than fought for ever.
  struct Case {
    const char* shooter;
    float at;  // the zombie's distance, m
  };
  for (Case c : {Case{"Soldier", 1.2f}, Case{"Soldier", 0.9f}, Case{"Player", 1.1f}}) {
    SCOPED_TRACE(std::string(c.shooter) + " at " + std::to_string(c.at));
    const size_t first = logs.size();
    Entity* shooter = Spawn(c.shooter, {0, 0, 0});
    Entity* zombie = Spawn("Zombie", {0, 0, c.at});
    ASSERT_NE(shooter, nullptr);
    ASSERT_NE(zombie, nullptr);
    Seconds(2);
    const std::vector<int>& zombieLog = LogOf(first + 1);
    EXPECT_FALSE(zombieLog.empty()) << "not one shot landed";
    if (!zombieLog.empty()) {
      EXPECT_LE(zombieLog.back(), 40 - 2 * 10) << "two shots in two seconds at the least";
    }
    shooter->SetActive(false);
    zombie->SetActive(false);
  }
}

/// The shooter's authored maximum range, as its template gives it.
float AuthoredRange(const std::string& name) {
  std::ifstream in(std::string(KELMONT_CONTENT_DIR) + "/Kelmont/Sources/" + name + ".entity.json");
  const nlohmann::json unit = nlohmann::json::parse(in);
  for (const auto& component : unit.at("components"))
    if (component.at("type") == "Shooter") return component.at("maxInteractionRange").get<float>();
  return 0;
}

TEST_F(ShippedBehaviours, AShooterHitsEveryZombieKindOutToTheEdgeOfItsRange) {
  // A bullet's arc rises with the range; near the edge of it, it must still pass through a
  // zombie rather than over its head, or a soldier stands in range and never lands a shot.
  for (const char* shooterName : {"Soldier", "Player"}) {
    for (const char* kind : {"Zombie", "ZombieFast", "ZombieBoss"}) {
      for (float share : {0.5f, 0.8f, 0.97f}) {
        SCOPED_TRACE(std::string(shooterName) + " at " + kind + ", " + std::to_string(share) + " of the range");
        const size_t first = logs.size();
        Entity* shooter = Spawn(shooterName, {0, 0, 0});
        ASSERT_NE(shooter, nullptr);
        const float range = AuthoredRange(shooterName);
        Entity* zombie = Spawn(kind, {0, 0, share * range});
        ASSERT_NE(zombie, nullptr);
        // The zombie holds its ground so the distance stays what the case says.
        zombie->GetComponent<Kelmont::AI::Mover>()->SetEnabled(false);
        Seconds(2);
        // Two seconds are four shots or more, the last perhaps still in flight.
        EXPECT_GE(LogOf(first + 1).size(), 3u) << "shots flew over";
        shooter->SetActive(false);
        zombie->SetActive(false);
      }
    }
  }
}

TEST_F(ShippedBehaviours, MedicsHealPeopleAndMechanicsRepairTheShelter) {
  Entity* shelter = Spawn("Shelter", {0, 0, 0});
  ASSERT_NE(shelter, nullptr);
  shelter->GetComponent<Health>()->TakeDamage(300);
  Entity* patient = Spawn("Soldier", {8, 0, -8});
  Entity* bystander = Spawn("Soldier", {-7, 0, -12});
  patient->GetComponent<Health>()->TakeDamage(40);
  bystander->GetComponent<Health>()->TakeDamage(40);
  Spawn("Medic", {9, 0, -8});
  // A hurt soldier six metres off, the shelter ten: the shelter weighs more.
  Entity* mechanic = Spawn("Mechanic", {0, 0, -12});
  Seconds(8);
  EXPECT_GT(patient->GetComponent<Health>()->CurrentHealth(), 40) << "the medic heals the soldier";
  EXPECT_GT(shelter->GetComponent<Health>()->CurrentHealth(), 750) << "the mechanic repairs the shelter";
  auto* repaired = mechanic->GetComponent<Kelmont::AI::TargetTracker>()->GetTarget();
  ASSERT_NE(repaired, nullptr);
  EXPECT_EQ(&repaired->GetEntity(), shelter);
}

}  // namespace
