/*
 * Checks the rules of Health: clamping, its change and death events, the progress bar that shows
 * for a while after a hit or heal, and the effect of deactivating or disabling it. Make builds a
 * unit with a bar on an inactive child and subscribes to both events, so most tests read the
 * recorded pairs and the death count from the fixture. Time passes only when a test steps the
 * world through Seconds.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/ai/Health.h"
#include "game/ui/ProgressBar.h"
#include "platform/core/Entity.h"
#include "support/Content.h"
#include "support/Frames.h"

using Kelmont::ProgressBar;
using Kelmont::AI::Health;
using namespace platform;

namespace {

// A unit with a bar on an inactive child, as unit templates have it.
std::string UnitJson(int maxHealth, float ratio) {
  return R"({"name": "Unit", "components": [{"type": "Health", "maxHealth": )" + std::to_string(maxHealth) +
         R"(, "startHealthRatio": )" + std::to_string(ratio) + R"(}],
    "children": [{"name": "Bar", "active": false, "components": [
      {"type": "Slider", "id": "slider"}, {"type": "ProgressBar", "slider": {"ref": "slider"}}]}]})";
}

class HealthTest : public ::testing::Test {
 protected:
  // Has to come first in a test that uses the fixture's unit, since the pointers are null until
  // then. It subscribes after the unit is in play, so the initial fill isn't among the changes.
  // The bar is looked up with true because its entity starts inactive.
  void Make(int maxHealth, float ratio = 1) {
    world.CreateScene("Test");
    unit = test::InstantiateJson(world, UnitJson(maxHealth, ratio));
    health = unit->GetComponent<Health>();
    bar = unit->GetComponentInChildren<ProgressBar>(true);
    health->onHealthChanged.Subscribe([this](int from, int to) { changes.emplace_back(from, to); });
    health->onDie.Subscribe([this] { ++deaths; });
  }
  bool BarShown() const { return bar->GetEntity().ActiveSelf(); }
  void Seconds(double s) { test::StepSeconds(world, s); }

  // Declared before the world: its teardown still raises events into them.
  std::vector<std::pair<int, int>> changes;
  int deaths = 0;
  test::GameWorld game;
  World& world = game.world;
  Entity* unit = nullptr;
  Health* health = nullptr;
  ProgressBar* bar = nullptr;
};

TEST_F(HealthTest, ActivationStartsAtTheRatioWithTheBarHiddenAndSetUp) {
  Make(100);
  EXPECT_EQ(health->CurrentHealth(), 100);
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(bar->Value(), 100);
  EXPECT_EQ(bar->slider->MaxValue(), 100);
  EXPECT_EQ(bar->slider->MinValue(), 0);

  // Fractions are dropped, not rounded: 3 x 0.9 is 2.7 and gives 2, 7 x 0.5 is 3.5 and gives 3.
  for (auto [max, ratio, expected] : {std::tuple{3, 0.9f, 2}, {7, 0.5f, 3}, {10, 0.f, 0}}) {
    Entity* other = test::InstantiateJson(world, UnitJson(max, ratio));
    EXPECT_EQ(other->GetComponent<Health>()->CurrentHealth(), expected) << max << " x " << ratio;
  }
}

TEST_F(HealthTest, DamageShowsTheBarForThreeGameSecondsAfterTheLastHit) {
  Make(100);
  health->TakeDamage(30);
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{100, 70}}));
  EXPECT_EQ(bar->Value(), 70);
  EXPECT_TRUE(BarShown());
  Seconds(2);
  health->TakeDamage(10);
  // Now 4.5 seconds after the first hit but only 2.5 after the second, so the bar shows only if
  // the wait was restarted. Another 0.6 makes 3.1 and hides it.
  Seconds(2.5);
  EXPECT_TRUE(BarShown()) << "the second hit restarted the wait";
  Seconds(0.6);
  EXPECT_FALSE(BarShown());
}

TEST_F(HealthTest, LethalDamageClampsToZeroAndDiesExactlyOnce) {
  Make(100);
  health->TakeDamage(30);
  changes.clear();
  health->TakeDamage(500);
  EXPECT_EQ(health->CurrentHealth(), 0);
  EXPECT_TRUE(health->IsDead());
  // The event carries the clamped value, 70 to 0, and not the 500 that was dealt.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{70, 0}}));
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(BarShown());
  // Hitting a unit that is already at 0 raises neither a change nor a second death.
  health->TakeDamage(5);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(changes.size(), 1u);
}

TEST_F(HealthTest, HealingClampsAtTheMaximumAndAFullHealStillShowsTheBar) {
  Make(100);
  health->TakeDamage(20);
  // Long enough for the bar from the hit to hide, so what is seen later comes from the healing.
  Seconds(3.5);
  changes.clear();
  health->TakeHeal(50);
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{80, 100}}));
  Seconds(2);
  // The unit is already full, so this heal changes nothing, yet it restarts the wait. At the final
  // check 4 seconds have passed since the first heal and only 2 since this one.
  health->TakeHeal(10);
  EXPECT_EQ(changes.size(), 1u) << "no change, no event";
  Seconds(2);
  EXPECT_TRUE(BarShown()) << "the bar shows again and its three seconds restart";
}

TEST_F(HealthTest, OutsizedAmountsAndRatiosStayWithinTheRange) {
  Make(100);
  health->TakeDamage(20);
  changes.clear();
  // 80 plus the largest int doesn't fit in an int, so a plain addition before clamping would
  // overflow.
  health->TakeHeal(std::numeric_limits<int>::max());
  EXPECT_EQ(health->CurrentHealth(), 100) << "a heal too large to add still only fills up";
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{80, 100}}));

  // 1e12 times the maximum is far beyond an int, and converting such a float is undefined, so the
  // limit has to apply before the conversion. 0.7 has no exact binary form; the result must still
  // be 70 and not be cut to 69.
  for (auto [ratio, expected] : {std::pair{2.f, 100}, {1e12f, 100}, {-1e12f, 0}, {0.7f, 70}}) {
    Entity* other = test::InstantiateJson(world, UnitJson(100, ratio));
    EXPECT_EQ(other->GetComponent<Health>()->CurrentHealth(), expected) << "ratio " << ratio;
  }
}

TEST_F(HealthTest, NegativeAmountsChangeNothingButShowTheBar) {
  Make(100);
  health->TakeDamage(-5);
  health->TakeHeal(-5);
  EXPECT_EQ(health->CurrentHealth(), 100);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(BarShown());
}

TEST_F(HealthTest, DeactivationEmptiesWithoutDeathAndReactivationRefills) {
  Make(100);
  health->TakeDamage(60);
  changes.clear();
  unit->SetActive(false);
  // Leaving play is reported as a change down to 0, but it isn't a death, so listeners can't take
  // every 0 for one.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{40, 0}}));
  EXPECT_EQ(deaths, 0);
  EXPECT_FALSE(BarShown());
  health->TakeDamage(10);  // inactive: ignored
  unit->SetActive(true);
  EXPECT_EQ(changes.back(), (std::pair<int, int>{0, 100}));
  EXPECT_EQ(deaths, 0);
}

TEST_F(HealthTest, ADisabledHealthIsNeverDeadAndIgnoresDamageAndHealing) {
  Make(100);
  health->TakeDamage(100);
  ASSERT_TRUE(health->IsDead());
  // The unit is killed first, so the same 0 hit points count as dead while the Health is enabled
  // and as not dead once it is disabled.
  health->SetEnabled(false);
  EXPECT_FALSE(health->IsDead());
  EXPECT_TRUE(Kelmont::AI::IsAlive(health));
  health->TakeHeal(50);
  EXPECT_EQ(health->CurrentHealth(), 0);
}

TEST_F(HealthTest, HealingReachesADeadUnitThatIsStillActive) {
  Make(100);
  health->TakeDamage(100);
  health->TakeHeal(30);
  EXPECT_EQ(health->CurrentHealth(), 30);
  EXPECT_FALSE(health->IsDead());
  // Coming back by healing neither takes back the death already raised nor raises another.
  EXPECT_EQ(deaths, 1);
}

TEST_F(HealthTest, AtTimeScaleZeroTheBarStaysVisible) {
  Make(100);
  health->TakeDamage(10);
  world.GetTime().SetTimeScale(0);
  // Ten seconds are stepped while game time stands still, so the bar's wait never runs out.
  Seconds(10);
  EXPECT_TRUE(BarShown());
}

TEST_F(HealthTest, AUnitWithoutABarWorksTheSame) {
  world.CreateScene("Test");
  Entity* bare = test::InstantiateJson(world, R"({"name": "Bare", "components": [{"type": "Health", "maxHealth": 5}]})");
  Health* h = bare->GetComponent<Health>();
  int died = 0;
  h->onDie.Subscribe([&] { ++died; });
  h->TakeDamage(2);
  h->TakeDamage(9);
  // Runs past the three seconds after which a bar would be hidden, so that moment is covered
  // without one as well.
  test::StepSeconds(world, 4);
  EXPECT_EQ(died, 1);
}

}  // namespace
