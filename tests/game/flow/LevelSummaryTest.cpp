/*
 * Plays small levels in a test world and reads the one-line level summary after each step, to pin
 * when the kill count and the shelter's hit points change. Each test writes level 1, starts it and
 * steps one frame so that the first units are out before they are looked up. A much delayed last
 * unit keeps the wave unfinished, so the level is still running whenever the summary is read.
 */
#include "game/flow/LevelSummary.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "game/ai/Health.h"
#include "game/configuration/Constants.h"
#include "game/flow/Shelter.h"
#include "support/LevelWorld.h"

using Kelmont::Constants;
using Kelmont::LevelSummary;
using namespace platform;

namespace {

constexpr int kZombie = Constants::Layers::zombie.number;
constexpr int kSoldier = Constants::Layers::soldier.number;

constexpr const char* kShelter = R"({"name": "Shelter", "layer": "shelter", "components": [
    {"type": "BoxCollider", "size": [5, 3, 5]}, {"type": "Health", "maxHealth": 100}, {"type": "Target"},
    {"type": "Shelter"}]})";

// Cuts the line down to its last two fields, so the tests need not know the game time and other
// earlier values. The search includes the leading space and at + 1 drops it again: "... kills=2
// shelter_hp=none" gives "kills=2 shelter_hp=none". Without a match the whole line comes back,
// which then shows up in the failed comparison.
std::string Tail(const World& world) {
  const std::string line = LevelSummary::Of(world).Line();
  const size_t at = line.find(" kills=");
  return at == std::string::npos ? line : line.substr(at + 1);
}

using LevelSummaryTest = test::LevelWorld;

TEST_F(LevelSummaryTest, KillsCountEachEnemyDeathOnceAndNothingElse) {
  // The wave stays open (a late entry), so the level goes on through every step below.
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "amount": 4}, {"sourceID": "Ally"},
                               {"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  auto enemies = Units(kZombie);
  auto allies = Units(kSoldier);
  ASSERT_EQ(enemies.size(), 4u);
  ASSERT_EQ(allies.size(), 1u);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=none");

  Kill(enemies[0]);
  Kill(enemies[1]);
  Kill(enemies[1]);                      // a dead one hit again
  Kill(allies[0]);                       // not an enemy
  enemies[2]->GetEntity().SetActive(false);  // put away alive
  EXPECT_EQ(LevelSummary::Of(world).kills, 2);
  test::StepSeconds(world, 5);           // the bodies go back to their pool
  // Of the four, two died and one was put away, so enemies[3] alone is left for the last kill.
  EXPECT_EQ(Units(kZombie).size(), 1u);
  EXPECT_EQ(LevelSummary::Of(world).kills, 2) << "a body leaving is no second kill";
  Kill(enemies[3]);
  EXPECT_EQ(Tail(world), "kills=3 shelter_hp=none");
}

TEST_F(LevelSummaryTest, KillsStartAgainWithEachLevel) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "amount": 2}, {"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  for (auto* enemy : Units(kZombie)) Kill(enemy);
  EXPECT_EQ(LevelSummary::Of(world).kills, 2);
  Manager()->RetryLevel();
  // The retry gets a few frames to take effect before the manager is looked up afresh.
  test::StepFrames(world, 3);
  ASSERT_TRUE(Manager());
  EXPECT_EQ(LevelSummary::Of(world).kills, 0);
}

TEST_F(LevelSummaryTest, ShelterHpIsTheActiveShelterHitPointsAndNoneWithoutOne) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=none");
  Entity* shelter = test::InstantiateJson(world, kShelter);
  ASSERT_TRUE(shelter);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=100");
  auto* health = shelter->GetComponent<Kelmont::AI::Health>();
  health->TakeDamage(30);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=70");
  // With 70 left, a blow of 500 stops at 0 and does not go on to -430.
  health->TakeDamage(500);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=0") << "a fallen shelter stands at nought, not none";
  EXPECT_EQ(LevelSummary::Of(world).kills, 0) << "the shelter is no enemy";
  shelter->SetActive(false);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=none");
  shelter->SetActive(true);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=100") << "back whole, as every activation makes it";
  shelter->Destroy();
  world.StepFrame(test::kFrame);
  EXPECT_EQ(Tail(world), "kills=0 shelter_hp=none");
}

TEST_F(LevelSummaryTest, TheNewFieldsComeAfterTheOldOnes) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy"}, {"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  Kill(Units(kZombie)[0]);
  const std::string line = LevelSummary::Of(world).Line();
  // regex_match must cover the whole line, so an added, dropped or moved field fails here. The
  // delayed enemy is not yet counted, hence spawned=1, and its open wave gives waves=0/1.
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(level=1 outcome=running waves=0/1 spawned=1 game_time=\d+\.\d kills=1 shelter_hp=none)")))
      << line;
}

}  // namespace
