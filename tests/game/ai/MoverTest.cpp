/*
 * Steps a zombie built from JSON through a small world and checks when it walks, stands, turns or
 * stops for good. Each test makes its units, lets a target scan run, advances fixed ticks, then
 * reads the mover and its navigation agent. The pointers to both are null until the helper that
 * builds the zombie has run. A moved or deactivated soldier is followed by another scan before the
 * ticks whose effect is checked.
 */
#include "game/ai/Mover.h"

#include <gtest/gtest.h>

#include <string>

#include "UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/Interactor.h"
#include "game/ai/TargetTracker.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/navigation/NavigationAgent.h"

using Kelmont::AI::Mover;
using platform::Entity;
using platform::Vector3;
using test::UnitJson;

namespace {

constexpr const char* kAttractions = R"({"attractions": [
  {"targetType": "zombie", "dependencies": [
    {"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 40}}]}]})";

/// A melee-like behaviour whose interaction the test starts and ends by hand.
class HeldInteractor : public Kelmont::AI::Interactor {
 public:
  void Begin() { SetIsInteractionInProgress(true); }
  void End() { SetIsInteractionInProgress(false); }
};

class MoverTest : public ::testing::Test {
 protected:
  // The type must be registered before a unit's JSON names it. The ground box is 1 high and
  // centred at -0.5, so its top lies at y = 0, where the units stand.
  MoverTest() {
    platform::ComponentRegistry::Instance().Register<HeldInteractor>("HeldInteractor");
    units.Make(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]})");
  }
  /// A melee zombie (reach 1.5, stops at 1) at the origin facing +z.
  Entity* Zombie(const std::string& interactor = R"({"type": "HeldInteractor", "maxInteractionRange": 1.5,
                                                     "preferredInteractionRange": 1})",
                 const std::string& blocking = "") {
    // An empty interactor also drops its leading comma, which keeps the JSON list valid. The last
    // argument is appended as it is, so it must bring its own comma.
    Entity* e = units.Make(UnitJson("Zombie", "zombie", 0, 0,
                                    R"({"type": "NavigationAgent", "angularSpeed": 120, "speed": 3},
                                       {"type": "Mover", "movementSpeed": 3})" +
                                        (interactor.empty() ? "" : ", " + interactor) + blocking));
    mover = e->GetComponent<Mover>();
    agent = e->GetComponent<platform::NavigationAgent>();
    return e;
  }
  float DistanceTo(Entity* other) const {
    Vector3 a = mover->GetEntity().Position(), b = other->Position();
    // Heights are dropped, so this is the distance along the ground.
    a.y = b.y = 0;
    return Vector3::Distance(a, b);
  }
  /// Ticks until the mover stops walking, at most `seconds`.
  void WalkUntilStanding(double seconds) {
    // A tick is 0.02 s, so 10 seconds allow 500 ticks. Running out of time looks the same as
    // stopping, so the caller must still check that the unit stands.
    for (int i = 0; i < seconds / 0.02 && mover->MovementInProgress(); ++i) units.FixedTicks(1);
  }

  test::UnitWorld units{kAttractions};
  Mover* mover = nullptr;
  platform::NavigationAgent* agent = nullptr;
};

TEST_F(MoverTest, AMeleeUnitWalksUntilReachableWithinItsPreferredRangeThenStaysWhileItStaysReachable) {
  Zombie();
  Entity* soldier = units.Make(UnitJson("Soldier", "soldier", 0, 10.5f));
  units.ToNextScan();
  units.FixedTicks(1);
  EXPECT_TRUE(mover->MovementInProgress());
  units.FixedTicks(30);
  EXPECT_GT(mover->VelocityRatio(), 0.9f);
  EXPECT_LE(mover->VelocityRatio(), 1.f);
  EXPECT_NEAR(mover->LocalVelocity().z, mover->Velocity().Magnitude(), 0.05f) << "walking straight ahead";
  WalkUntilStanding(10);
  ASSERT_FALSE(mover->MovementInProgress());
  // The 1.1 is the preferred range of 1 plus a little more than one tick's walk, 3 * 0.02 = 0.06.
  EXPECT_LE(DistanceTo(soldier) - 0.5f, 1.1f);
  EXPECT_FALSE(agent->HasPath());

  // A step back within reach: it stays standing (and turns); out of reach: it walks again.
  const Vector3 here = mover->GetEntity().Position();
  // The diagonal step puts the soldier about 1.27 away, inside the reach of 1.5 even from centre
  // to centre.
  soldier->SetPosition(here + Vector3{0.9f, 0, 0.9f});
  units.ToNextScan();
  units.FixedTicks(5);
  EXPECT_FALSE(mover->MovementInProgress());
  soldier->SetPosition(here + Vector3{0, 0, 6});
  units.ToNextScan();
  units.FixedTicks(1);
  EXPECT_TRUE(mover->MovementInProgress());
}

TEST_F(MoverTest, ABlockingInteractionInProgressKeepsTheUnitStandingUntilItEnds) {
  Entity* zombie = Zombie(R"({"type": "HeldInteractor", "maxInteractionRange": 1.5, "isInteractionBlockingMovement": true})");
  // At 1.2 the soldier is within the reach of 1.5 from the start, so the zombie has no need to
  // walk before the interaction begins.
  Entity* soldier = units.Make(UnitJson("Soldier", "soldier", 0, 1.2f));
  units.ToNextScan();
  ASSERT_FALSE(mover->MovementInProgress());
  auto* interactor = zombie->GetComponent<HeldInteractor>();
  interactor->Begin();
  soldier->SetPosition({0, 0, 8});
  units.ToNextScan();
  units.FixedTicks(3);
  // With the target out of reach, the interaction in progress is what still holds the unit, so the
  // next check tests the blocking alone.
  EXPECT_FALSE(interactor->IsTargetReachable());
  EXPECT_FALSE(mover->MovementInProgress());
  interactor->End();
  units.FixedTicks(1);
  EXPECT_TRUE(mover->MovementInProgress());
}

TEST_F(MoverTest, WithoutAnInteractorAUnitWithATargetAlwaysWalks) {
  Zombie("");
  units.Make(UnitJson("Soldier", "soldier", 0, 3));
  units.ToNextScan();
  // 200 ticks are 4 s, enough at speed 3 to cover 12 m, four times the distance to the soldier.
  units.FixedTicks(200);
  EXPECT_TRUE(mover->MovementInProgress());
}

TEST_F(MoverTest, ALostTargetStopsTheUnitOnTheNextTick) {
  Zombie();
  Entity* soldier = units.Make(UnitJson("Soldier", "soldier", 0, 10.5f));
  units.ToNextScan();
  units.FixedTicks(12);
  // Without a path here, the check at the end that it is gone would prove nothing.
  ASSERT_TRUE(agent->HasPath());
  soldier->SetActive(false);
  units.ToNextScan();
  units.FixedTicks(1);
  EXPECT_FALSE(mover->MovementInProgress());
  EXPECT_FALSE(agent->HasPath());
}

TEST_F(MoverTest, AStandingUnitTurnsTowardItsTargetAtTheAgentsRateAndStaysUpright) {
  Entity* zombie = Zombie();
  units.Make(UnitJson("Soldier", "soldier", 0.3f, -0.9f))->SetPosition({0.3f, 2, -0.9f});  // behind and above
  units.ToNextScan();
  ASSERT_FALSE(mover->MovementInProgress());
  const Vector3 before = zombie->Forward();
  // One tick at 120 degrees a second turns the unit by 2.4 degrees.
  units.FixedTicks(1);
  EXPECT_NEAR(Vector3::Angle(before, zombie->Forward()), 120 * 0.02f, 0.01f);
  // The whole turn is about 162 degrees, some 68 ticks at 2.4 degrees each, so 200 leave ample
  // room.
  units.FixedTicks(200);
  const Vector3 toTarget = Vector3{0.3f, 0, -0.9f}.Normalized();
  EXPECT_LT(Vector3::Angle(zombie->Forward(), toTarget), 0.01f);
  EXPECT_NEAR(zombie->Forward().y, 0, 1e-5f) << "the target's height does not tilt the unit";
}

TEST_F(MoverTest, DeathDisablesTheAgentAtOnceAndClearsTheWalk) {
  Entity* zombie = Zombie();
  units.Make(UnitJson("Soldier", "soldier", 0, 10.5f));
  units.ToNextScan();
  units.FixedTicks(30);
  ASSERT_GT(mover->VelocityRatio(), 0.5f);
  // No tick runs between the blow and the checks below, so the agent must be disabled and the walk
  // cleared within this call.
  zombie->GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  EXPECT_FALSE(agent->Enabled());
  EXPECT_EQ(mover->VelocityRatio(), 0);
  EXPECT_FALSE(mover->MovementInProgress());
  const Vector3 at = zombie->Position();
  units.FixedTicks(20);
  EXPECT_EQ(zombie->Position(), at) << "no sliding on";
}

TEST_F(MoverTest, AMoverBringsItsTrackerAndAgent) {
  // The JSON names neither a tracker nor an agent, so both must come from adding the mover.
  Entity* e = units.Make(R"({"name": "Bare", "layer": "zombie", "components": [{"type": "Mover"}]})");
  EXPECT_NE(e->GetComponent<Kelmont::AI::TargetTracker>(), nullptr);
  EXPECT_NE(e->GetComponent<platform::NavigationAgent>(), nullptr);
}

}  // namespace
