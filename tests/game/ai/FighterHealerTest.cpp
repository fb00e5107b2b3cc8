/*
 * Plays a Fighter and a Healer through short simulated encounters and checks when each blow or
 * heal lands and which unit takes it. Units are built from JSON in a UnitWorld, the attraction
 * table decides who is drawn to whom, and ToNextScan followed by FixedTicks moves the clock.
 * HealthLog listens to the unit being struck or healed and stamps each new value with its tick, so
 * tests can compare amounts as well as spacing. Animated fighters play no clip here: the tests
 * send AttackHit and AttackEnd to the Model child themselves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "game/ai/TargetTracker.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/ai/behaviours/Fighter.h"
#include "game/ai/behaviours/Healer.h"
#include "game/flow/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Entity.h"

using Kelmont::GameManager;
using Kelmont::AI::Health;
using Kelmont::AI::Target;
using Kelmont::AI::Behaviours::Fighter;
using Kelmont::AI::Behaviours::Healer;
using platform::Entity;
using test::UnitJson;

namespace {

// Zombies fight soldiers, and medics only when nothing better is near; medics heal soldiers.
constexpr const char* kAttractions = R"({"attractions": [
  {"targetType": "zombie", "dependencies": [
    {"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}},
    {"targetType": "medic", "parameters": {"attractionModifier": 5, "maxDetectionRange": 10}}]},
  {"targetType": "medic", "dependencies": [
    {"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}}]}]})";

/// A mover whose walking the test switches.
class WalkSwitch : public platform::Component, public Kelmont::AI::IMover {
 public:
  // Ratio, velocity and progress all follow from the one flag, so the behaviour under test can't
  // be given a mover that is walking by one measure and standing by another.
  float VelocityRatio() const override { return walking ? 1.f : 0.f; }
  platform::Vector3 LocalVelocity() const override { return walking ? platform::Vector3::Forward() : platform::Vector3(); }
  bool MovementInProgress() const override { return walking; }
  bool IsTargetSuitable(Target*) const override { return true; }
  // Describes no fields, so JSON can add the component but not set walking; the test sets it on
  // the instance.
  template <class V> void Describe(V&) {}
  bool walking = false;
};

/// Health changes of one unit, each with the fixed tick it happened on.
struct HealthLog {
  void Watch(Entity* unit) {
    // The handler captures this, so a log must stay where it is and outlive the unit it watches.
    // The old value is dropped; only the new one is kept.
    unit->GetComponent<Health>()->onHealthChanged.Subscribe([this](int, int now) {
      values.push_back(now);
      ticks.push_back(GameManager::FixedFrameIndex());
    });
  }
  std::vector<int> values;
  std::vector<int> ticks;
};

// Settings go last in the Fighter object after a comma, so they must hold at least one field and
// no trailing comma. The Model child is added by cutting the final brace off UnitJson's text and
// putting it back after the children, which works only while that text ends in exactly one closing
// brace.
std::string FighterJson(const std::string& settings, bool animated, float x = 0) {
  const std::string model =
      animated ? R"(, "children": [{"name": "Model", "components": [{"type": "AnimatorHandler"}]}])" : "";
  std::string unit = UnitJson("Zombie", "zombie", x, 0, R"({"type": "Fighter", "damage": 3, )" + settings + "}");
  return unit.substr(0, unit.size() - 1) + model + "}";
}

class FighterTest : public ::testing::Test {
 protected:
  // Units made from JSON find WalkSwitch by this name, so it has to be registered before the first
  // unit that lists it is made.
  FighterTest() { platform::ComponentRegistry::Instance().Register<WalkSwitch>("WalkSwitch"); }

  /// A fighter in reach of a soldier standing 1.3 from its strike origin.
  Fighter* Setup(const std::string& settings, bool animated) {
    Entity* zombie = units.Make(FighterJson(settings, animated));
    soldier = units.Make(UnitJson("Soldier", "soldier", 1.5f, 0));
    // Attached before any tick runs, so the very first blow is recorded too.
    log.Watch(soldier);
    return zombie->GetComponent<Fighter>();
  }
  void Send(Fighter* f, const char* event) {
    // The event goes to the child carrying the AnimatorHandler, so this works only for a fighter
    // made with animated set to true.
    platform::SendStep(*f->GetEntity().FindChild("Model"), "OnAnimationEvent", event);
  }

  HealthLog log, other;  // before the world: its teardown still raises into them
  test::UnitWorld units{kAttractions};
  Entity* soldier = nullptr;
};

TEST_F(FighterTest, WithoutAnAnimatorItStrikesAtOnceAndAgainOnlyAfterTheRateDelay) {
  Fighter* f = Setup(R"("maxInteractionRange": 2, "maxInteractionRatePerSecond": 2)", false);
  units.ToNextScan();
  // Room for exactly three blows: with 26 ticks between them the third lands 52 ticks after the
  // first, and a fourth would need 78. At 3 damage each, 10 hit points go to 7, 4 and 1, so the
  // soldier also survives the test.
  units.FixedTicks(60);
  ASSERT_EQ(log.values, (std::vector<int>{7, 4, 1}));
  // Two a second at 50 ticks a second: 25 ticks is exactly the delay, which is not enough.
  EXPECT_EQ(log.ticks[1] - log.ticks[0], 26);
  EXPECT_EQ(log.ticks[2] - log.ticks[1], 26);
  EXPECT_GE(log.ticks[0], 10);
  EXPECT_LE(log.ticks[0], 11) << "the first blow comes as soon as the target does";
  EXPECT_FALSE(f->IsInteractionInProgress()) << "an instant strike is over at once";
}

TEST_F(FighterTest, WithAnAnimatorTheBlowWaitsForAttackHitAndTheNextAttackForAttackEnd) {
  // Ten a second is a delay of 5 ticks, far less than the 20 waited below. What holds back the
  // second attack is therefore the missing AttackEnd and not the rate.
  Fighter* f = Setup(R"("maxInteractionRange": 2, "maxInteractionRatePerSecond": 10)", true);
  units.ToNextScan();
  units.FixedTicks(2);
  ASSERT_TRUE(f->IsInteractionInProgress()) << "the attack has started";
  units.FixedTicks(20);
  EXPECT_TRUE(log.values.empty()) << "no damage before the clip says so, and no second attack";
  Send(f, "AttackHit");
  EXPECT_EQ(log.values, (std::vector<int>{7}));
  Send(f, "AttackHit");
  EXPECT_EQ(log.values, (std::vector<int>{7})) << "one blow per attack";
  units.FixedTicks(5);
  EXPECT_TRUE(f->IsInteractionInProgress()) << "until AttackEnd the attack goes on";
  Send(f, "AttackEnd");
  EXPECT_FALSE(f->IsInteractionInProgress());
  units.FixedTicks(1);
  EXPECT_TRUE(f->IsInteractionInProgress()) << "the delay has long passed: the next one starts at once";
  EXPECT_EQ(log.values, (std::vector<int>{7}));
  Send(f, "AttackEnd");  // ends this attack; its blow is still to come and lands on its own event
  Send(f, "AttackHit");
  EXPECT_EQ(log.values, (std::vector<int>{7, 4}));
}

TEST_F(FighterTest, AnAttackThatEndsQuicklyStillWaitsForTheRateDelay) {
  Fighter* f = Setup(R"("maxInteractionRange": 2, "maxInteractionRatePerSecond": 2)", true);
  // Steps one tick at a time until an attack is running and returns that tick, or -1 after 60
  // ticks without one. If an attack were still running it would return after a single tick, so
  // AttackEnd has to be sent before it is called again.
  auto nextAttack = [&] {
    for (int i = 0; i < 60; ++i) {
      units.FixedTicks(1);
      if (f->IsInteractionInProgress()) return GameManager::FixedFrameIndex();
    }
    return -1;
  };
  const int started = nextAttack();
  ASSERT_GT(started, 0);
  Send(f, "AttackHit");
  Send(f, "AttackEnd");
  // Both events were sent on the tick the attack started, so the whole gap is the rate's: 25 ticks
  // equal the half second, and the 26th is the first one past it.
  EXPECT_EQ(nextAttack() - started, 26);
  // The second attack has started but was sent no AttackHit, so it has done no damage.
  EXPECT_EQ(log.values, (std::vector<int>{7}));
}

TEST_F(FighterTest, AWalkingFighterThatMayNotStrikeWhileWalkingWaits) {
  for (bool blocking : {true, false}) {
    // Declared before the world so that it is destroyed after it, because units still raise health
    // changes while the world is torn down.
    HealthLog hits;
    test::UnitWorld w{kAttractions};
    std::string unit = FighterJson(R"("maxInteractionRange": 2, "maxInteractionRatePerSecond": 2,
        "isInteractionBlockingMovement": )" + std::string(blocking ? "true" : "false"), false);
    // Puts the switch in front of the Fighter in the component list. The search text must match
    // what FighterJson writes to the letter: if it isn't found, insert is given npos and throws.
    unit.insert(unit.find(R"({"type": "Fighter")"), R"({"type": "WalkSwitch"}, )");
    Entity* zombie = w.Make(unit);
    hits.Watch(w.Make(UnitJson("Soldier", "soldier", 1.5f, 0)));
    auto* walk = zombie->GetComponent<WalkSwitch>();
    walk->walking = true;
    w.ToNextScan();
    w.FixedTicks(5);
    // Five ticks are well inside the 25 tick delay, so a fighter free to strike while walking
    // lands one blow and no more.
    EXPECT_EQ(hits.values.size(), blocking ? 0u : 1u) << blocking;
    walk->walking = false;
    w.FixedTicks(1);
    // One tick of standing still is enough for the blocked fighter. The other one struck a few
    // ticks ago and is still waiting for its delay, so both rounds end at one blow.
    EXPECT_EQ(hits.values.size(), 1u) << blocking << ": standing still it strikes";
  }
}

TEST_F(FighterTest, TheFirstUnitOnTheLineTakesTheBlowAndAFenceBlocksIt) {
  // A medic (less attractive, so not the target) standing in the line of the blow.
  Fighter* f = Setup(R"("maxInteractionRange": 2.5, "maxInteractionRatePerSecond": 1)", false);
  soldier->SetPosition({2.2f, 0, 0});
  // The box is 0.4 wide around x 1.0, so its near face is at 0.8, well in front of the soldier.
  // The unit aimed at and the unit hit are therefore different ones.
  Entity* medic = units.Make(R"({"name": "Medic", "layer": "medic", "position": [1.0, 0, 0], "components": [
      {"type": "BoxCollider", "center": [0, 1.5, 0], "size": [0.4, 3, 3]}, {"type": "Health", "maxHealth": 10},
      {"type": "Target"}]})");
  other.Watch(medic);
  units.ToNextScan();
  units.FixedTicks(2);
  // A unit in the way doesn't make the target unreachable: the fighter still strikes, and the blow
  // goes to whoever is first on the line.
  ASSERT_TRUE(f->IsTargetReachable());
  EXPECT_EQ(other.values, (std::vector<int>{7}));
  EXPECT_TRUE(log.values.empty()) << "the soldier behind is spared";

  // A fence on the shootable obstacle layer makes the soldier unreachable for a fighter.
  HealthLog behind;
  test::UnitWorld w{kAttractions};
  Entity* zombie = w.Make(FighterJson(R"("maxInteractionRange": 2.5, "maxInteractionRatePerSecond": 1)", false));
  behind.Watch(w.Make(UnitJson("Soldier", "soldier", 2.2f, 0)));
  // Same place and same box as the medic above, but on an obstacle layer, which stops the attack
  // from starting at all instead of taking the blow.
  w.Make(R"({"name": "Fence", "layer": "obstacleButShootable", "position": [1.0, 0, 0], "components": [
      {"type": "BoxCollider", "center": [0, 1.5, 0], "size": [0.4, 3, 3]}]})");
  w.ToNextScan();
  w.FixedTicks(30);
  EXPECT_FALSE(zombie->GetComponent<Fighter>()->IsTargetReachable());
  EXPECT_TRUE(behind.values.empty());
}

TEST_F(FighterTest, OnlyLivingTargetsAreSuitable) {
  Fighter* f = Setup(R"("maxInteractionRange": 2)", false);
  Entity* noHealth = units.Make(R"({"name": "Post", "layer": "soldier", "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "Target"}]})");
  Entity* disabled = units.Make(UnitJson("Disabled", "soldier", 3, 0));
  // A disabled Health counts as alive, so this soldier remains a target even though it can't lose
  // hit points.
  disabled->GetComponent<Health>()->SetEnabled(false);
  Entity* dead = units.Make(UnitJson("Dead", "soldier", 4, 0));
  // More than it has left, which is clamped to 0. The unit is dead but still active, so its Target
  // can be asked about.
  dead->GetComponent<Health>()->TakeDamage(100);
  struct Case { Entity* unit; bool suitable; };
  for (Case c : {Case{soldier, true}, Case{noHealth, false}, Case{disabled, true}, Case{dead, false}})
    EXPECT_EQ(f->IsTargetSuitable(c.unit->GetComponent<Target>()), c.suitable) << c.unit->Name();
  EXPECT_FALSE(f->IsTargetSuitable(nullptr));
}

// --- Healer ---

class HealerTest : public ::testing::Test {
 protected:
  // The controller has to be on disk before Medic makes a unit whose Animator names it. It
  // declares the Interaction parameter that HealFlag reads back; its one state has no transitions,
  // so setting the flag moves nothing else.
  HealerTest() {
    std::filesystem::create_directories(units.content.Path() / "Test");
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(units.content.Path() / "Test/Medic.controller.json") << R"({
      "parameters": [{"name": "Interaction", "type": "Bool"}],
      "layers": [{"name": "Base", "defaultState": "Idle", "states": [{"name": "Idle"}]}]})";
  }
  // Also stores the new unit's Animator, which HealFlag dereferences, so this must be called
  // before HealFlag. The default rate of 5 a second is a delay of 10 ticks.
  Healer* Medic(const std::string& settings = R"("maxInteractionRange": 2, "maxInteractionRatePerSecond": 5)") {
    std::string unit = UnitJson("Medic", "medic", 0, 0, R"({"type": "Healer", "heal": 2, )" + settings + "}");
    unit = unit.substr(0, unit.size() - 1) + R"(, "children": [{"name": "Model", "components": [
        {"type": "Animator", "controller": "Test/Medic"}, {"type": "AnimatorHandler"}]}]})";
    Entity* e = units.Make(unit);
    animator = e->FindChild("Model")->GetComponent<platform::Animator>();
    return e->GetComponent<Healer>();
  }
  Entity* Patient(float x, int hitPoints) {
    Entity* e = units.Make(UnitJson("Soldier", "soldier", x, 0));
    Health* h = e->GetComponent<Health>();
    // The wound is dealt before the log is attached, so the log holds only what the healer does.
    // With hitPoints at the maximum the damage is 0 and the patient stays whole.
    h->TakeDamage(h->MaxHealth() - hitPoints);
    log.Watch(e);
    return e;
  }
  bool HealFlag() const { return animator->GetBool(Kelmont::AI::Animation::AnimatorHandler::INTERACTION_HASH); }

  HealthLog log;
  test::UnitWorld units{kAttractions};
  platform::Animator* animator = nullptr;
};

// Suitability here asks only whether hit points are missing. A dead unit at 0 and one with a
// disabled Health at 4 both qualify, whereas a Fighter turns the dead one down.
TEST_F(HealerTest, OnlyHurtUnitsAreSuitableWhateverTheStateOfTheirHealth) {
  Healer* h = Medic();
  Entity* full = Patient(3, 10);
  Entity* hurt = Patient(4, 6);
  Entity* dead = Patient(5, 0);
  // A ratio of 1.5 would mean 15 of 10 hit points; the start value is held to the maximum, so this
  // unit counts as full.
  Entity* over = units.Make(R"({"name": "Over", "layer": "soldier", "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "Health", "maxHealth": 10, "startHealthRatio": 1.5},
      {"type": "Target"}]})");
  // Wounded first and disabled second, because a disabled Health ignores damage.
  Entity* disabled = Patient(6, 4);
  disabled->GetComponent<Health>()->SetEnabled(false);
  Entity* noHealth = units.Make(R"({"name": "Post", "layer": "soldier", "components": [
      {"type": "SphereCollider", "radius": 0.5}, {"type": "Target"}]})");
  struct Case { Entity* unit; bool suitable; };
  for (Case c : {Case{full, false}, Case{hurt, true}, Case{dead, true}, Case{over, false}, Case{disabled, true},
                 Case{noHealth, false}})
    EXPECT_EQ(h->IsTargetSuitable(c.unit->GetComponent<Target>()), c.suitable) << c.unit->Name();
}

TEST_F(HealerTest, ItHealsAtTheRateUntilFullAndKeepsItsAnimationOnBetweenHeals) {
  Medic();
  Patient(1.5f, 5);
  units.ToNextScan();
  units.FixedTicks(1);
  ASSERT_TRUE(HealFlag()) << "healing starts as soon as the patient is chosen";
  units.FixedTicks(5);
  EXPECT_TRUE(HealFlag()) << "still on while waiting for the next heal";
  // Heals come 11 ticks apart, so the three that are needed fit easily: 5 to 7, 7 to 9, then 9 to
  // 10, where the last step is cut from 2 to 1. The ticks left over show that a full patient gets
  // nothing more.
  units.FixedTicks(40);
  EXPECT_EQ(log.values, (std::vector<int>{7, 9, 10})) << "healed in steps of 2, up to full";
  ASSERT_GE(log.ticks.size(), 2u);
  EXPECT_EQ(log.ticks[1] - log.ticks[0], 11) << "five a second: 10 ticks is the delay, not past it";
}

TEST_F(HealerTest, ThePatientOutOfReachSwitchesTheAnimationOffAtTheNextCheck) {
  Healer* h = Medic();
  Entity* patient = Patient(1.5f, 2);
  units.ToNextScan();
  units.FixedTicks(1);
  ASSERT_TRUE(HealFlag());
  // From 1.5 to 5 with a range of 2. The last reach result stands until the next scan, so for one
  // tick the healer still believes the patient is near and keeps its flag on.
  patient->SetPosition({5, 0, 0});
  units.FixedTicks(1);
  EXPECT_TRUE(h->IsTargetReachable()) << "reachability is checked every tenth tick";
  EXPECT_TRUE(HealFlag());
  units.ToNextScan();
  EXPECT_FALSE(h->IsTargetReachable());
  EXPECT_FALSE(HealFlag());
}

TEST_F(HealerTest, APatientThatDiesWhileChosenIsStillHealed) {
  // 25 a second is a delay of 2 ticks, so the next heal is due at the latest on the third tick,
  // which is as far as the loop below goes.
  Medic(R"("maxInteractionRange": 2, "maxInteractionRatePerSecond": 25)");
  Entity* patient = Patient(1.5f, 5);
  units.ToNextScan();
  patient->GetComponent<Health>()->TakeDamage(100);
  ASSERT_TRUE(patient->GetComponent<Health>()->IsDead());
  Health* health = patient->GetComponent<Health>();
  // Stops at the first heal, so the value checked is a single step up from 0.
  for (int i = 0; i < 3 && health->CurrentHealth() == 0; ++i) units.FixedTicks(1);
  EXPECT_EQ(health->CurrentHealth(), 2) << "the next heal reaches a body still playing its death";
}

}  // namespace
