/*
 * Plays whole levels from small JSON files and checks how waves spawn, complete and lead to the
 * next wave or the win. A test writes its level, starts the main scene, steps frames, then kills
 * or removes units and reads the manager's counts and the level summary. Units enter a registry
 * when they become active and leave it on death, deactivation or destruction; a wave's completion
 * is judged at such a departure. Tests that need several runs make a separate world for each,
 * while the level files share the fixture's root folder.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/configuration/Constants.h"
#include "game/flow/BaseScene.h"
#include "game/flow/LevelSummary.h"
#include "game/flow/Popups.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "support/LevelWorld.h"

using Kelmont::Constants;
using Kelmont::LevelManager;
using Kelmont::LevelSummary;
using Kelmont::AI::Target;
using namespace platform;

namespace {

// The layer tells the sides apart: wave completion waits for living units on the zombie layer, not
// for those on the soldier layer.
constexpr int kZombie = Constants::Layers::zombie.number;
constexpr int kSoldier = Constants::Layers::soldier.number;

bool Won(const World& world) { return LevelSummary::Of(world).outcome == LevelSummary::Outcome::Won; }

using LevelManagerTest = test::LevelWorld;

// Start is given no level number here, so the stored 1 comes from the first start itself.
TEST_F(LevelManagerTest, FirstStartStoresLevelOneAndSpawnsDueEntriesOnTheFirstTick) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "spotIndex": 1, "amount": 3, "delayFromWaveStart": 0},
                               {"sourceID": "Enemy", "spotIndex": 1, "amount": 1, "delayFromWaveStart": 2}]}])");
  Start();
  world.StepFrame(test::kFrame);
  EXPECT_EQ(world.Prefs().GetInt("levelNumber"), 1);
  ASSERT_EQ(Units(kZombie).size(), 3u) << "three copies on the same tick";
  std::set<std::pair<float, float>> places;
  for (Target* t : Units(kZombie)) {
    Vector3 p = t->GetEntity().Position();
    EXPECT_EQ(p.y, 0) << "placed at height 0, whatever the spot's height";
    EXPECT_TRUE(p.x >= -2 && p.x <= 2 && p.z >= 9 && p.z <= 11) << p.x << ", " << p.z;
    places.insert({p.x, p.z});
  }
  EXPECT_EQ(places.size(), 3u) << "each at its own random point";
  // 1.9 seconds stop short of the second entry's delay of 2, and 0.2 more pass it; the entries of
  // a wave are timed from the wave's start.
  test::StepSeconds(world, 1.9);
  EXPECT_EQ(Units(kZombie).size(), 3u);
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(Units(kZombie).size(), 4u);
  EXPECT_EQ(Manager()->SpawnedCount(), 4);
}

TEST_F(LevelManagerTest, SpotIndicesAreClampedIntoTheList) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "spotIndex": -1}, {"sourceID": "Enemy", "spotIndex": 7},
                               {"sourceID": "Enemy", "spotIndex": 1}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  int first = 0, middle = 0, last = 0;
  for (Target* t : Units(kZombie)) {
    Vector3 p = t->GetEntity().Position();
    first += p.x >= -11 && p.x <= -9;
    middle += p.z >= 9 && p.z <= 11;
    last += p.x >= 9.5f && p.x <= 10.5f && p.z >= -3 && p.z <= 3;
  }
  EXPECT_EQ(first, 1) << "-1 uses the first spot";
  EXPECT_EQ(middle, 1);
  EXPECT_EQ(last, 1) << "7 of three uses the last spot";
  Entity& spots = Manager()->GetEntity();
  ASSERT_EQ(spots.ChildCount(), 3u);
  for (size_t i = 0; i < spots.ChildCount(); ++i)
    EXPECT_TRUE(spots.Child(i)->GetComponent<BoxCollider>()->IsTrigger()) << i << ": spawn areas never block anything";
}

TEST_F(LevelManagerTest, ALevelWithNothingToPlayIsWonAtOnce) {
  struct Case { const char* name; const char* waves; };
  for (Case c : {Case{"no file", nullptr}, Case{"empty waves", R"([{"units": []}, {"units": null}, {}])"},
                 Case{"no waves", "[]"}}) {
    SCOPED_TRACE(c.name);
    // The previous case leaves its file behind, so it is removed first; remove does nothing when
    // there is no file, and a null waves keeps it that way.
    std::filesystem::remove(root / "Kelmont/Configuration/Levels/level_4.json");
    if (c.waves) WriteLevel(4, c.waves);
    // A fresh world per case keeps the win and the state of one run out of the next.
    test::GameWorld run;
    Start(run.world, 4);
    test::StepFrames(run.world, 5);
    EXPECT_TRUE(Won(run.world));
    // A wave without units is left out of the count, so three such waves give 0, the same as a
    // missing file.
    EXPECT_EQ(LevelSummary::Of(run.world).waveCount, 0);
  }
}

TEST_F(LevelManagerTest, AnUnreadableLevelFileStopsTheLevelStartAfterItsErrorLine) {
  struct Case { const char* name; const char* text; const char* fragment; };
  const Case cases[] = {
      {"bad JSON", R"({"levelEnvSceneName": "Env", "waves": [)", "malformed JSON"},
      {"a fraction for a whole number",
       R"({"levelEnvSceneName": "Env", "waves": [{"units": [{"sourceID": "Enemy", "amount": 2.5}]}]})",
       "/waves/0/units/0/amount: expected a whole number"},
      {"a list for the file", "[]", "/: expected an object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Kelmont/Configuration/Levels/level_4.json", c.text);
    test::GameWorld run;
    LogCapture log;
    Start(run.world, 4);
    test::StepFrames(run.world, 10);
    // One error in total and one with the fragment together show that the expected line is the
    // sole error.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, c.fragment), 1u) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    EXPECT_FALSE(run.world.IsSceneLoaded("Env")) << "no environment";
    EXPECT_EQ(Manager()->SpawnedCount(), 0) << "no wave";
    EXPECT_EQ(run.world.FindComponent<Kelmont::MainScene>()->OpenPopupCount(), 0u) << "no popup";
    const std::string line = LevelSummary::Of(run.world).Line();
    // The level is neither won nor lost: an unreadable file leaves the run open, unlike a missing
    // one, which wins.
    EXPECT_NE(line.find("outcome=running"), std::string::npos) << line;
  }
}

TEST_F(LevelManagerTest, AMissingLevelFileIsALevelWithoutDataWonAtOnce) {
  LogCapture log;
  Start(4);
  test::StepFrames(world, 5);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_TRUE(Won(world));
  EXPECT_FALSE(world.IsSceneLoaded("Env"));
}

TEST_F(LevelManagerTest, KillingTheLastEnemyCompletesTheWaveAndTheNextStartsAfterItsDelay) {
  WriteLevel(1, R"([{"delayBeforeNextWave": 1, "units": [{"sourceID": "Enemy", "amount": 2}]},
                    {"units": [{"sourceID": "Enemy", "spotIndex": 2}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  // These pointers stay usable after the kills because a dead unit's body remains for three
  // seconds.
  auto first = Units(kZombie);
  ASSERT_EQ(first.size(), 2u);
  Kill(first[0]);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 0) << "an enemy is still registered";
  Kill(first[1]);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 1) << "complete at the death, not when the body goes";
  EXPECT_EQ(Units(kZombie).size(), 2u) << "the bodies are still there";
  test::StepSeconds(world, 0.9);
  EXPECT_EQ(Manager()->SpawnedCount(), 2);
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(Manager()->SpawnedCount(), 3) << "the second wave started after the delay";
  // By now 3.6 seconds have passed since the deaths, so both bodies are gone and the one unit left
  // is the second wave's enemy.
  test::StepSeconds(world, 2.5);
  EXPECT_EQ(Units(kZombie).size(), 1u) << "bodies leave three seconds after death";

  Kill(Units(kZombie)[0]);
  test::StepFrames(world, 5);
  EXPECT_TRUE(Won(world)) << "delay 0 after the last wave: won on the next ticks";
  EXPECT_EQ(LevelSummary::Of(world).wavesCompleted, 2);
}

// Completion is checked when a target leaves, not when one spawns. At the kill the ally is still
// due, which holds the wave; at its spawn nothing leaves, so the wave waits for the next
// departure.
TEST_F(LevelManagerTest, AlliesLeftToSpawnHoldTheWaveUntilSomeTargetLeaves) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy"}, {"sourceID": "Ally", "delayFromWaveStart": 1}]},
                    {"units": [{"sourceID": "Enemy"}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  Kill(Units(kZombie)[0]);
  test::StepSeconds(world, 1.5);
  ASSERT_EQ(Units(kSoldier).size(), 1u);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 0) << "the ally spawned after the enemies died; nobody left since";
  Units(kSoldier)[0]->GetEntity().SetActive(false);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 1) << "an ally leaving completes the wave";
}

// Counted from the kill, the first completion would start the second wave at 2 seconds. The ally
// leaving at 1 second restarts the delay, so the wave starts at 3 and its enemy comes half a
// second later, at 3.5.
TEST_F(LevelManagerTest, ALaterCompletionRestartsTheDelayAndAfterTheWinOpensThePopupAgain) {
  WriteLevel(1, R"([{"delayBeforeNextWave": 2, "units": [{"sourceID": "Enemy"}, {"sourceID": "Ally", "amount": 2}]},
                    {"units": [{"sourceID": "Enemy", "delayFromWaveStart": 0.5}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  Kill(Units(kZombie)[0]);
  test::StepSeconds(world, 1);
  Units(kSoldier)[0]->GetEntity().SetActive(false);  // completes again: the two seconds start anew
  test::StepSeconds(world, 1.5);
  EXPECT_EQ(Manager()->SpawnedCount(), 3) << "the first completion's delay has passed, but not the second's";
  test::StepSeconds(world, 1);
  EXPECT_EQ(Manager()->SpawnedCount(), 4);

  auto* scene = world.FindComponent<Kelmont::MainScene>();
  ASSERT_TRUE(scene);
  Kill(Units(kZombie)[0]);
  test::StepFrames(world, 5);
  EXPECT_EQ(scene->OpenPopupCount(), 1u) << "won";
  // Units lists active units, so index 0 is now the other ally, the first having been deactivated.
  Units(kSoldier)[0]->GetEntity().SetActive(false);
  test::StepFrames(world, 5);
  EXPECT_EQ(scene->OpenPopupCount(), 2u) << "the manager keeps running: another completion, another win";
}

TEST_F(LevelManagerTest, NextLevelCountsUpThenWrapsToARandomLevel) {
  WriteLevel(9, "[]");
  WriteLevel(10, "[]");
  Start(9);
  world.StepFrame(test::kFrame);
  Manager()->NextLevel();
  EXPECT_EQ(world.Prefs().GetInt("levelNumber"), 10);
  test::StepFrames(world, 3);
  ASSERT_TRUE(Manager());
  EXPECT_EQ(Manager()->LevelNumber(), 10) << "the main scene was loaded again";
  std::set<int> seen;
  // With ten equally likely levels, 200 draws miss one of them less than once in a hundred million
  // runs, so the check for all ten is stable.
  for (int i = 0; i < 200; ++i) {
    world.Prefs().SetInt("levelNumber", 10);
    // The manager works from its own copy of the level number, so it must reread the stored 10
    // before each draw.
    Manager()->RefreshLevelNumber();
    Manager()->NextLevel();
    int next = world.Prefs().GetInt("levelNumber");
    ASSERT_GE(next, 1);
    ASSERT_LE(next, 10);
    seen.insert(next);
  }
  EXPECT_EQ(seen.size(), 10u) << "after the last of 10 levels, any level 1 to 10";
}

TEST_F(LevelManagerTest, RetryKeepsTheLevelNumberAndReloadsTheMainScene) {
  WriteLevel(3, R"([{"units": [{"sourceID": "Enemy"}]}])");
  Start(3);
  world.StepFrame(test::kFrame);
  // Reads as null once the old main scene is gone, which tells a real reload from a manager that
  // was kept.
  Ref<LevelManager> before(Manager());
  Manager()->RetryLevel();
  test::StepFrames(world, 6);
  EXPECT_FALSE(before);
  ASSERT_TRUE(Manager());
  EXPECT_EQ(world.Prefs().GetInt("levelNumber"), 3);
  EXPECT_EQ(Manager()->LevelNumber(), 3);
  EXPECT_TRUE(world.IsSceneLoaded("Env")) << "the environment came back with the level";
}

TEST_F(LevelManagerTest, NothingSpawnsWhileTimeStandsStill) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 0.5}]}])");
  Start(1);
  // Spawn delays run on game time: five seconds at scale 0 add nothing, and once the scale
  // returns, 0.6 seconds pass the delay of 0.5.
  world.GetTime().SetTimeScale(0);
  test::StepSeconds(world, 5);
  EXPECT_EQ(Manager()->SpawnedCount(), 0);
  world.GetTime().SetTimeScale(1);
  test::StepSeconds(world, 0.6);
  EXPECT_EQ(Manager()->SpawnedCount(), 1);
}

TEST_F(LevelManagerTest, AMissingTemplateIsLoggedAndCountsAsSpawned) {
  // An entry that can't produce units must still count as spawned; otherwise the wave would wait
  // for it and killing the one real enemy would not complete it.
  WriteLevel(1, R"([{"units": [{"sourceID": "Ghost", "amount": 3}, {"sourceID": " "}, {"sourceID": "Enemy"}]},
                    {"units": [{"sourceID": "Enemy"}]}])");
  LogCapture log;
  Start(1);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error, "Ghost"), 1u) << "the other copies are skipped";
  Kill(Units(kZombie)[0]);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 1);
}

TEST_F(LevelManagerTest, AHugeAmountIsCappedWithOneError) {
  // Two billion still fits a 32-bit int, so the value is read as a valid number and meets the cap
  // rather than a parse error.
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "amount": 2000000000}]}])");
  LogCapture log;
  Start(1);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error, "asks for 2000000000 copies"), 1u);
  EXPECT_EQ(Manager()->SpawnedCount(), LevelManager::MAX_COPIES_PER_ENTRY);
}

TEST_F(LevelManagerTest, LiveUnitsAreCappedAndACutEntryStillLetsItsWaveComplete) {
  // Five entries of 500 ask for 2,500; the fifth is cut after the cap, with one error.
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "amount": 500}, {"sourceID": "Enemy", "amount": 500},
                               {"sourceID": "Enemy", "amount": 500}, {"sourceID": "Enemy", "amount": 500},
                               {"sourceID": "Enemy", "amount": 500}]}])");
  LogCapture log;
  Start(1);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error, "units are in play"), 1u);
  auto enemies = Units(kZombie);
  EXPECT_EQ(static_cast<int>(enemies.size()), LevelManager::MAX_LIVE_UNITS);
  EXPECT_EQ(static_cast<int>(Manager()->Targets().size()), LevelManager::MAX_LIVE_UNITS);
  // The loop walks the separate list from Units, not Targets(), since each kill removes an entry
  // from the registry.
  for (Target* t : enemies) Kill(t);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 1);
  EXPECT_TRUE(Manager()->Targets().empty());
}

TEST_F(LevelManagerTest, AUnitTornDownLeavesTheRegistryWithoutCompletingItsWave) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "amount": 3}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  auto enemies = Units(kZombie);
  ASSERT_EQ(enemies.size(), 3u);
  enemies[0]->GetEntity().Destroy();
  enemies[1]->GetEntity().Destroy();
  // The destroyed units are out of the registry after the flush. The first two pointers then
  // dangle, and enemies[2] alone may be used.
  world.FlushDestroyed();
  EXPECT_EQ(Manager()->Targets().size(), 1u) << "the destroyed two are gone from the registry";
  EXPECT_EQ(Manager()->CompletedWaveCount(), 0) << "an enemy is still in play";
  Kill(enemies[2]);
  EXPECT_EQ(Manager()->CompletedWaveCount(), 1);
}

TEST_F(LevelManagerTest, TheLastEnemyCompletesItsWaveHoweverItLeaves) {
  // The lambdas capture nothing, so they convert to this plain function pointer and get the run's
  // world as an argument.
  struct Case { const char* how; void (*leave)(World&, Target*); };
  const Case cases[] = {
      {"dies", [](World&, Target* u) { u->GetHealth()->TakeDamage(1 << 20); }},
      {"is deactivated", [](World&, Target* u) { u->GetEntity().SetActive(false); }},
      {"is destroyed", [](World& w, Target* u) {
         u->GetEntity().Destroy();
         EXPECT_EQ(LevelManager::Current()->CompletedWaveCount(), 0) << "asked for, not yet carried out";
         w.FlushDestroyed();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "amount": 2}]}, {"units": [{"sourceID": "Enemy"}]}])");
    test::GameWorld run;
    Start(run.world, 1);
    run.world.StepFrame(test::kFrame);
    std::vector<Target*> enemies;
    // Units() takes no world, so the units of this run are collected from its own roots and then
    // filtered down to active enemies.
    run.world.ForEachRoot([&](Entity& r) { r.GetComponentsInChildren<Target>(enemies); });
    std::erase_if(enemies, [](Target* t) { return !t->GetEntity().ActiveInHierarchy() || t->GetEntity().Layer() != kZombie; });
    ASSERT_EQ(enemies.size(), 2u);
    Kill(enemies[0]);
    ASSERT_EQ(Manager()->CompletedWaveCount(), 0);
    c.leave(run.world, enemies[1]);
    EXPECT_EQ(Manager()->CompletedWaveCount(), 1);
    EXPECT_TRUE(Manager()->Targets().empty());
  }
}

TEST_F(LevelManagerTest, ASecondManagerLogsAndRemovesItself) {
  WriteLevel(1, "[]");
  Start(1);
  LevelManager* first = Manager();
  LogCapture log;
  // The second manager removes itself during the step, so a Ref is needed to see that it has gone.
  Ref<Entity> second(test::InstantiateJson(world, R"({"name": "Second", "components": [{"type": "LevelManager"}]})"));
  world.StepFrame(test::kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error, "На сцене уже имеется один LevelManager!"), 1u);
  EXPECT_FALSE(second);
  EXPECT_EQ(Manager(), first);
}

TEST_F(LevelManagerTest, WithoutSpawnSpotsUnitsAppearAtTheManagerAfterOneError) {
  // This scene replaces the fixture's and gives the manager no spots. Its position (3, 0, 4) is
  // away from the origin, so a unit found there can't have come from a placement at zero.
  WriteFile("scenes/MainScene.scene.json", R"({"entities": [
    {"name": "ResourcesManager", "components": [{"type": "ResourcesManager"}]},
    {"name": "LevelManager", "position": [3, 0, 4], "components": [{"type": "LevelManager"}]}]})");
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "spotIndex": 2, "amount": 2}]}])");
  LogCapture log;
  Start(1);
  test::StepFrames(world, 3);
  EXPECT_EQ(log.Count(LogLevel::Error, "no spawn spots"), 1u);
  ASSERT_EQ(Units(kZombie).size(), 2u);
  EXPECT_EQ(Units(kZombie)[0]->GetEntity().Position(), Vector3(3, 0, 4));
}

TEST_F(LevelManagerTest, AMissingSpotDoesNotShiftTheOthersIndices) {
  // The null keeps its place as index 0, so spot1 remains index 1. Child positions add to the
  // manager's (3, 0, 4): spot1 lies at (3, 0, 14) and its 4 by 2 area spans x 1 to 5 and z 13 to
  // 15.
  WriteFile("scenes/MainScene.scene.json", R"({"entities": [
    {"name": "ResourcesManager", "components": [{"type": "ResourcesManager"}]},
    {"name": "LevelManager", "position": [3, 0, 4],
     "components": [{"type": "LevelManager", "spawnSpots": [null, {"ref": "spot1"}, {"ref": "spot2"}]}],
     "children": [
       {"name": "Spot1", "position": [0, 0, 10], "components": [{"type": "BoxCollider", "id": "spot1", "size": [4, 1, 2]}]},
       {"name": "Spot2", "position": [10, 0, 0], "components": [{"type": "BoxCollider", "id": "spot2", "size": [1, 1, 6]}]}]}]})");
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "spotIndex": 1}, {"sourceID": "Ally", "spotIndex": 0}]}])");
  LogCapture log;
  Start(1);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(log.Count(LogLevel::Error, "has no spawn spot 0"), 1u);
  ASSERT_EQ(Units(kZombie).size(), 1u);
  Vector3 p = Units(kZombie)[0]->GetEntity().Position();
  EXPECT_TRUE(p.x >= 1 && p.x <= 5 && p.z >= 13 && p.z <= 15) << "index 1 is the second spot: " << p.x << ", " << p.z;
  ASSERT_EQ(Units(kSoldier).size(), 1u);
  EXPECT_EQ(Units(kSoldier)[0]->GetEntity().Position(), Vector3(3, 0, 4)) << "the missing spot falls back to the manager";
}

TEST_F(LevelManagerTest, WithoutWavesATargetLeavingChangesNothing) {
  Start(1);  // no level file
  test::StepFrames(world, 3);
  // Taken from the manager directly, the ally belongs to no wave. Activating it puts it in the
  // registry and deactivating it takes it out, but with no waves the departure completes nothing.
  Target* ally = Kelmont::ResourcesManager::Get<Target>("Ally");
  ASSERT_TRUE(ally);
  ally->GetEntity().SetActive(true);
  EXPECT_EQ(Manager()->Targets().size(), 1u);
  ally->GetEntity().SetActive(false);
  test::StepFrames(world, 3);
  EXPECT_TRUE(Manager()->Targets().empty());
  EXPECT_EQ(LevelSummary::Of(world).wavesCompleted, 0);
}

TEST_F(LevelManagerTest, RegistrationIsASetAndIgnoresMissingManagersAndTargets) {
  Target* loose = test::InstantiateJson(world, R"({"name": "Loose", "components": [{"type": "Target"}]})")
                      ->GetComponent<Target>();
  LevelManager::RegisterTarget(loose);  // no manager yet: nothing happens
  LevelManager::UnregisterTarget(nullptr);
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy"}]}])");
  Start(1);
  world.StepFrame(test::kFrame);
  Target* enemy = Units(kZombie)[0];
  // The enemy joined the registry when it spawned, so this second registration must not add
  // another entry; a null target is ignored as well.
  LevelManager::RegisterTarget(enemy);
  LevelManager::RegisterTarget(nullptr);
  EXPECT_EQ(Manager()->Targets().size(), 1u);
}

}  // namespace
