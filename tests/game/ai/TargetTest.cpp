/*
 * Takes a pooled enemy through spawning, registration with the level's manager, death, the wait as
 * a body, and reuse. The fixture starts a level and steps one frame, so each test spawns into a
 * world already running. Registration, the collider and readiness for reuse change at different
 * moments, which is why they are checked separately with time stepped in between.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/ai/Target.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/physics/Collider.h"
#include "support/LevelWorld.h"

using Kelmont::ResourcesManager;
using Kelmont::AI::Target;
using namespace platform;

namespace {

class TargetTest : public test::LevelWorld {
 protected:
  void SetUp() override {
    Start(1);  // no level file: an idle manager that keeps the registry
    world.StepFrame(test::kFrame);
  }
  // The position is set before activation, so the unit is already in its place when it becomes
  // active.
  Target* SpawnEnemy(Vector3 at = {}) {
    Target* t = ResourcesManager::Get<Target>("Enemy");
    t->GetEntity().SetPosition(at);
    t->GetEntity().SetActive(true);
    return t;
  }
  bool Registered(const Target* t) const {
    const auto& all = Manager()->Targets();
    return std::any_of(all.begin(), all.end(), [&](const Ref<Target>& r) { return r.Get() == t; });
  }
};

TEST_F(TargetTest, DeathTakesTheUnitOutOfPlayAtOnceAndItsBodyThreeSecondsLater) {
  Target* t = SpawnEnemy();
  world.StepFrame(test::kFrame);
  ASSERT_TRUE(Registered(t));
  EXPECT_FALSE(t->ReadyForReuse());
  Kill(t);
  EXPECT_FALSE(t->GetCollider()->Enabled()) << "no longer found by queries";
  EXPECT_FALSE(Registered(t));
  EXPECT_FALSE(t->ReadyForReuse()) << "the body is still playing its death";
  // The two steps bracket the limit: after 2.9 seconds the body is still there, and 0.2 more make
  // 3.1.
  test::StepSeconds(world, 2.9);
  EXPECT_TRUE(t->GetEntity().ActiveSelf());
  test::StepSeconds(world, 0.2);
  EXPECT_FALSE(t->GetEntity().ActiveSelf());
  EXPECT_TRUE(t->ReadyForReuse());
}

TEST_F(TargetTest, AtTimeScaleZeroTheBodyStaysUntilTimeRunsAgain) {
  Target* t = SpawnEnemy();
  world.StepFrame(test::kFrame);
  Kill(t);
  world.GetTime().SetTimeScale(0);
  // Ten seconds would outlast the wait three times over if it were counted in real time.
  test::StepSeconds(world, 10);
  EXPECT_TRUE(t->GetEntity().ActiveSelf());
  world.GetTime().SetTimeScale(1);
  test::StepSeconds(world, 3.1);
  EXPECT_FALSE(t->GetEntity().ActiveSelf());
}

TEST_F(TargetTest, AReusedUnitComesBackWithItsColliderAndRegistration) {
  Target* t = SpawnEnemy();
  world.StepFrame(test::kFrame);
  Kill(t);
  test::StepSeconds(world, 3.1);
  Target* again = SpawnEnemy({5, 0, 5});
  EXPECT_EQ(again, t) << "the pooled instance is taken";
  EXPECT_TRUE(t->GetCollider()->Enabled());
  EXPECT_TRUE(Registered(t));
  EXPECT_EQ(t->GetHealth()->CurrentHealth(), t->GetHealth()->MaxHealth());
  // The Ref is taken before Destroy() because a raw pointer could not tell, a frame later, that
  // the entity is gone.
  Ref<Entity> entity(&t->GetEntity());
  t->GetEntity().SetActive(false);
  t->GetEntity().Destroy();
  EXPECT_FALSE(t->ReadyForReuse()) << "inactive, but on its way out";
  world.StepFrame(test::kFrame);
  EXPECT_FALSE(entity);
  Target* fresh = SpawnEnemy();
  ASSERT_TRUE(fresh) << "the destroyed instance left in the pool is passed over";
  EXPECT_TRUE(Registered(fresh));
}

TEST_F(TargetTest, AUnitKilledBeforeItsFirstTickIsNotRegisteredAgain) {
  Target* t = SpawnEnemy();
  // No frame runs between spawn and death, so the one that follows is the unit's first.
  Kill(t);
  world.StepFrame(test::kFrame);
  EXPECT_FALSE(Registered(t));
}

TEST_F(TargetTest, ClosestPointIsOnTheColliderAndATargetAlwaysHasOne) {
  Target* t = SpawnEnemy({2, 0, 0});  // a 1 x 2 x 1 box centred on the entity
  // The box spans x from 1.5 to 2.5 and y from -1 to 1, so only x is clamped, from 10 to 2.5.
  EXPECT_EQ(t->ClosestPoint({10, 0.5f, 0}), Vector3(2.5f, 0.5f, 0));
  EXPECT_EQ(t->ClosestPoint({2, 0.5f, 0}), Vector3(2, 0.5f, 0)) << "a point inside is its own closest point";
  Entity* bare = test::InstantiateJson(world, R"({"name": "Bare", "components": [{"type": "Target"}]})");
  EXPECT_NE(bare->GetComponent<Collider>(), nullptr);
  EXPECT_EQ(bare->GetComponent<Target>()->GetCollider(), bare->GetComponent<Collider>());
}

}  // namespace
