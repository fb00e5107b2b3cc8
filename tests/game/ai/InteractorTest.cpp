/*
 * Checks when an Interactor may act on its target: reach, blocking layers, rate, preferred range
 * and what death resets. CountingInteractor acts whenever the base class allows it and records the
 * fixed time of each interaction. A test typically makes a zombie carrying it and a soldier to be
 * its target, moves on to the next scan and reads the recorded times or the reach.
 */
#include "game/ai/Interactor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/TargetTracker.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/World.h"

using Kelmont::AI::Target;
using platform::Entity;
using test::UnitJson;

namespace {

constexpr const char* kAttractions = R"({"attractions": [
  {"targetType": "zombie", "dependencies": [
    {"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 30}}]}]})";

/// A behaviour that interacts instantly whenever it may, and records when.
class CountingInteractor : public Kelmont::AI::Interactor {
 public:
  void OnFixedTick() override {
    Interactor::OnFixedTick();
    if (!IsInteractionAvailable()) return;
    // The subclass has to record this itself. The base class is told of an instant interaction in
    // no other way, so without this line the rate would have nothing to count from.
    LastInteractionFixedTime = GetWorld().GetTime().fixedTime;
    times.push_back(GetWorld().GetTime().fixedTime);
    if (!holdInteraction) return;
    // Leaves the interaction running, so a test can see what ends it.
    SetIsInteractionInProgress(true);
  }
  void Finish() { SetIsInteractionInProgress(false); }
  using Interactor::IsInteractionAvailable;
  using Interactor::MaxInteractionRange;
  std::vector<double> times;
  bool holdInteraction = false;
};

class InteractorTest : public ::testing::Test {
 protected:
  InteractorTest() { platform::ComponentRegistry::Instance().Register<CountingInteractor>("CountingInteractor"); }

  // Settings follow the type directly, so they must be empty or begin with a comma.
  CountingInteractor* Zombie(const std::string& settings) {
    Entity* e = units.Make(UnitJson("Zombie", "zombie", 0, 0, R"({"type": "CountingInteractor")" + settings + "}"));
    return e->GetComponent<CountingInteractor>();
  }
  Entity* Wall(float x, const std::string& layer, bool trigger = false) {
    return units.Make(R"({"name": "Wall", "layer": ")" + layer + R"(", "position": [)" + std::to_string(x) +
                      R"(, 1, 0], "components": [{"type": "BoxCollider", "size": [0.2, 4, 4], "isTrigger": )" +
                      (trigger ? "true" : "false") + "}]}");
  }

  test::UnitWorld units{kAttractions};
};

TEST_F(InteractorTest, ReachIsTheMaximumRangeFromOneUnitAboveTheFeet) {
  struct Case {
    float maxRange;
    float surface;  // the soldier's surface, seen from (0, 1, 0)
    bool reachable;
  };
  // The soldier's position is 0.5 beyond its surface, so 4.9 places it at 5.4. A maximum of 0
  // falls back to a range of 1, which reaches 0.9 but not 1.1, and the negative one reaches 0.9 as
  // well.
  for (Case c : {Case{5, 4.9f, true}, Case{5, 5.1f, false}, Case{0, 0.9f, true}, Case{0, 1.1f, false},
                 Case{-3, 0.9f, true}}) {
    test::UnitWorld world{kAttractions};
    Entity* zombie = world.Make(UnitJson("Zombie", "zombie", 0, 0,
                                         R"({"type": "CountingInteractor", "maxInteractionRange": )" +
                                             std::to_string(c.maxRange) + "}"));
    // The soldier stands a unit up, so its nearest point is level with the zombie's origin.
    Entity* soldier = world.Make(UnitJson("Soldier", "soldier", c.surface + 0.5f, 0));
    // UnitJson takes no height, so the soldier is raised here, before the scan that measures the
    // distance.
    soldier->SetPosition({c.surface + 0.5f, 1, 0});
    world.ToNextScan();
    auto* interactor = zombie->GetComponent<CountingInteractor>();
    EXPECT_EQ(interactor->IsTargetReachable(), c.reachable) << c.maxRange << " " << c.surface;
  }
}

TEST_F(InteractorTest, ObstaclesBlockByLayerAndTriggersNever) {
  struct Case {
    const char* layer;
    bool trigger;
    bool reachable;
  };
  // The wall at x 3 stands between the zombie at 0 and the soldier at 6, and it spans heights -1
  // to 3, across the line at height 1. With a range of 10, distance is never the cause: both
  // obstacle layers block, while a trigger or a wall on the building layer doesn't.
  for (Case c : {Case{"obstacle", false, false}, Case{"obstacleButShootable", false, false},
                 Case{"obstacle", true, true}, Case{"building", false, true}}) {
    test::UnitWorld world{kAttractions};
    Entity* zombie =
        world.Make(UnitJson("Zombie", "zombie", 0, 0, R"({"type": "CountingInteractor", "maxInteractionRange": 10})"));
    world.Make(UnitJson("Soldier", "soldier", 6, 0));
    world.Make(R"({"name": "Wall", "layer": ")" + std::string(c.layer) +
               R"(", "position": [3, 1, 0], "components": [{"type": "BoxCollider", "size": [0.2, 4, 4], "isTrigger": )" +
               (c.trigger ? "true" : "false") + "}]}");
    world.ToNextScan();
    EXPECT_EQ(zombie->GetComponent<CountingInteractor>()->IsTargetReachable(), c.reachable) << c.layer << c.trigger;
  }
}

TEST_F(InteractorTest, ANewTargetsReachIsKnownOnTheTickItArrives) {
  auto* interactor = Zombie(R"(, "maxInteractionRange": 5, "maxInteractionRatePerSecond": 1)");
  units.Make(UnitJson("Soldier", "soldier", 3, 0));
  units.ToNextScan();
  EXPECT_TRUE(interactor->IsTargetReachable());
  EXPECT_EQ(interactor->times.size(), 1u) << "interacted on the scanning tick itself";
}

TEST_F(InteractorTest, TheRateAllowsTheNextInteractionOnlyOnceStrictlyMoreThanTheDelayHasPassed) {
  auto* interactor = Zombie(R"(, "maxInteractionRange": 5, "maxInteractionRatePerSecond": 2)");
  units.Make(UnitJson("Soldier", "soldier", 3, 0));
  units.ToNextScan();
  // 60 ticks are 1.2 seconds. Interactions 0.52 apart fall at 0, 0.52 and 1.04, which gives the
  // three asked for below.
  units.FixedTicks(60);
  ASSERT_GE(interactor->times.size(), 3u);
  for (size_t i = 1; i < interactor->times.size(); ++i) {
    const double gap = interactor->times[i] - interactor->times[i - 1];
    EXPECT_GT(gap, 0.5);
    // The delay is 1 / 2 = 0.5 seconds and a tick is 0.02, so the gap is at most one tick longer.
    // The 1e-6 absorbs rounding in the summed times.
    EXPECT_LT(gap, 0.5 + 0.02 + 1e-6) << "the first tick past the delay";
  }
}

TEST_F(InteractorTest, ARateOfZeroNeverInteracts) {
  // No rate is given, which counts as 0. The target is in reach at the end, so the rate alone is
  // what prevents the interaction.
  auto* interactor = Zombie(R"(, "maxInteractionRange": 5)");
  units.Make(UnitJson("Soldier", "soldier", 3, 0));
  units.ToNextScan();
  units.FixedTicks(20);
  EXPECT_TRUE(interactor->IsTargetReachable());
  EXPECT_TRUE(interactor->times.empty());
}

TEST_F(InteractorTest, PreferredRangeCountsOnlyInsideTheEffectiveMaximum) {
  struct Case {
    float max, preferred, expected;
  };
  // The preferred range holds only above 0 and below the effective maximum: 2 of 5 stays 2, while
  // 0, -1, 5 and 7 all give 5. A maximum of 0 counts as 1, so 0.5 stays and 2 becomes 1.
  for (Case c : {Case{5, 2, 2}, Case{5, 0, 5}, Case{5, -1, 5}, Case{5, 5, 5}, Case{5, 7, 5}, Case{0, 0.5f, 0.5f},
                 Case{0, 2, 1}}) {
    test::UnitWorld world{kAttractions};
    Entity* e = world.Make(UnitJson("Zombie", "zombie", 0, 0,
                                    R"({"type": "CountingInteractor", "maxInteractionRange": )" + std::to_string(c.max) +
                                        R"(, "preferredInteractionRange": )" + std::to_string(c.preferred) + "}"));
    EXPECT_FLOAT_EQ(e->GetComponent<CountingInteractor>()->PreferredInteractionRange(), c.expected)
        << c.max << " " << c.preferred;
  }
}

TEST_F(InteractorTest, DeathForgetsTheRunningInteractionAndTheRate) {
  // A rate of 0.1 is a delay of 10 seconds, or 500 ticks, far more than this test runs. A second
  // interaction can therefore happen only if the time of the first was forgotten.
  auto* interactor = Zombie(R"(, "maxInteractionRange": 5, "maxInteractionRatePerSecond": 0.1)");
  interactor->holdInteraction = true;
  units.Make(UnitJson("Soldier", "soldier", 3, 0));
  units.ToNextScan();
  ASSERT_TRUE(interactor->IsInteractionInProgress());
  interactor->GetEntity().GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  EXPECT_FALSE(interactor->IsInteractionInProgress());
  EXPECT_FALSE(interactor->IsTargetReachable());
  // Back from the pool, it may interact at once: the rate was forgotten with the rest.
  interactor->GetEntity().SetActive(false);
  // Switching the entity off and on refills its Health, so the zombie is alive again and can take
  // a new target.
  interactor->GetEntity().SetActive(true);
  units.ToNextScan();
  units.FixedTicks(1);  // the tracker now ticks after the behaviour, so the new target arrives after its turn
  // One interaction from before the death and one from after the return.
  EXPECT_EQ(interactor->times.size(), 2u);
}

TEST_F(InteractorTest, ATrackerComesWithTheBehaviour) {
  // The JSON lists the behaviour alone, so a tracker found on the entity must have been added
  // along with it.
  Entity* e = units.Make(R"({"name": "Bare", "layer": "zombie", "components": [{"type": "CountingInteractor"}]})");
  EXPECT_NE(e->GetComponent<Kelmont::AI::TargetTracker>(), nullptr);
}

}  // namespace
