/*
 * Steps small worlds frame by frame to check the tick counter, the pause and resume ramps, scene
 * loading and the preference helpers. The manager and the loader are reached partly through static
 * members, so a test creates its own world first and then reads the effect from the world's time,
 * loaded scenes, log or preferences. Much of it turns on when a request takes effect: at once, at
 * the end of a frame, or on the next one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/SceneLoader.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"
#include "support/Frames.h"

using Kelmont::GameManager;
using Kelmont::Starter;
using namespace platform;
using test::kFrame;

namespace {

class GameManagerTest : public ::testing::Test {
 protected:
  GameManagerTest() {
    world.CreateScene("Boot");
    manager = world.CreateEntity("GameManager")->AddComponent<GameManager>();
  }
  float Scale() const { return game.world.GetTime().TimeScale(); }
  test::GameWorld game;
  World& world = game.world;
  GameManager* manager;
};

// The index runs from 1 to 10,000 and then starts again at 1, so 10,005 ticks end on 5. Skipping 0
// matters: a 0 after 10,000 would give two multiples of ten in a row.
TEST_F(GameManagerTest, FixedFrameIndexCountsFromOneAndWrapsAfterTenThousand) {
  EXPECT_EQ(GameManager::FixedFrameIndex(), 0);
  world.StepFrame(0.02);
  EXPECT_EQ(GameManager::FixedFrameIndex(), 1);
  int tenths = 0;
  bool sawZero = false;
  // 10,005 ticks: across the wrap the every-tenth-tick test holds once per ten ticks.
  for (int i = 0; i < 10004; ++i) {
    world.StepFrame(0.02);
    sawZero |= GameManager::FixedFrameIndex() == 0;
    tenths += GameManager::FixedFrameIndex() % 10 == 0;
  }
  EXPECT_FALSE(sawZero);
  EXPECT_EQ(GameManager::FixedFrameIndex(), 5);
  EXPECT_EQ(tenths, 1000);
}

TEST_F(GameManagerTest, ASecondManagerDestroysItsOwnEntitySilentlyAndTheFirstSurvivesLoads) {
  LogCapture log;
  // The extra manager destroys its own entity, so it is held by a Ref, which then reads as null
  // instead of dangling.
  Ref<GameManager> second(world.CreateEntity("Second")->AddComponent<GameManager>());
  world.StepFrame(kFrame);
  EXPECT_FALSE(second);
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_EQ(GameManager::staticThis.Get(), manager);
  EXPECT_EQ(world.GetTime().TargetFrameRate(), 60);
  EXPECT_EQ(manager->GetEntity().GetScene(), &world.PersistentScene());
}

TEST_F(GameManagerTest, ADestroyedManagerMakesRoomForTheNextWhichKeepsTheCountGoing) {
  test::StepFrames(world, 3, 0.02);
  const int counted = GameManager::FixedFrameIndex();
  ASSERT_GT(counted, 0);
  manager->GetEntity().Destroy();
  // A step of zero length carries out the destruction without a fixed tick, so the count stays at
  // its noted value.
  world.StepFrame(0);
  LogCapture log;
  Ref<GameManager> next(world.CreateEntity("Next")->AddComponent<GameManager>());
  world.StepFrame(0.02);
  ASSERT_TRUE(next);
  EXPECT_EQ(GameManager::staticThis.Get(), next.Get());
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_EQ(GameManager::FixedFrameIndex(), counted + 1) << "the counter is not reset by a new manager";
}

TEST_F(GameManagerTest, PauseReachesZeroAfterAQuarterSecondOfRealTimeWhileGameTimeSlows) {
  world.GetTime().SetTimeScale(0.5f);
  manager->PauseGame();
  EXPECT_EQ(Scale(), 1.0f) << "the ramp starts from its fixed start value";
  int frames = 0;
  double gameBefore = world.GetTime().time;
  // The limit of 100 frames ends the loop if the scale does not reach zero. A quarter second at 60
  // frames per second is 15 frames.
  while (Scale() > 0 && frames < 100) {
    world.StepFrame(kFrame);
    ++frames;
  }
  EXPECT_NEAR(frames, 15, 1);
  EXPECT_EQ(Scale(), 0.0f);
  double gamePassed = world.GetTime().time - gameBefore;
  EXPECT_GT(gamePassed, 0.05);
  EXPECT_LT(gamePassed, 0.2) << "game time slowed during the ramp";
  double stopped = world.GetTime().time;
  test::StepFrames(world, 10);
  EXPECT_EQ(world.GetTime().time, stopped);
}

// After 5 of about 15 frames the resume sets the scale to 0 and begins its own ramp up. Both ramps
// write the scale; the pause finishes first, so the last value written is the resume's 1.
TEST_F(GameManagerTest, AResumeStartedDuringAPauseEndsLaterAndWins) {
  manager->PauseGame();
  test::StepFrames(world, 5);
  manager->ResumeGame();
  EXPECT_EQ(Scale(), 0.0f);
  test::StepSeconds(world, 0.5);
  EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(GameManagerTest, DelayedPauseWaitsThreeGameSecondsThenRampsAndCallsBack) {
  int calls = 0;
  double calledAt = -1;
  manager->DelayedPauseGame([&] { ++calls; calledAt = world.GetTime().realtime; });
  test::StepSeconds(world, 2.9);
  EXPECT_EQ(Scale(), 1.0f);
  test::StepSeconds(world, 0.5);
  EXPECT_EQ(calls, 1);
  // Three seconds of waiting plus the quarter-second ramp make 3.25. Real time is used because
  // game time slows during the ramp.
  EXPECT_NEAR(calledAt, 3.25, 3 * kFrame);
  EXPECT_EQ(Scale(), 0.0f);
}

TEST_F(GameManagerTest, DelayedPauseWithoutCallbackStillPausesAndAtScaleZeroNeverEnds) {
  manager->DelayedPauseGame(nullptr);
  test::StepSeconds(world, 3.5);
  EXPECT_EQ(Scale(), 0.0f);

  world.GetTime().SetTimeScale(0);
  int calls = 0;
  // The wait counts game time, which stands still at scale 0, so no number of frames ends it.
  manager->DelayedPauseGame([&] { ++calls; });
  test::StepSeconds(world, 10);
  EXPECT_EQ(calls, 0);
}

TEST(BootTest, TheBootSceneIsReplacedAtTheEndOfItsFifthFrame) {
  test::GameWorld game;
  World& world = game.world;
  world.SetBuildScenes({"Boot", "MainScene"});
  world.SetSceneBuilder([](Scene&) { return true; });
  world.CreateScene("Boot");
  world.CreateEntity("Starter")->AddComponent<Starter>();
  LogCapture log;
  test::StepFrames(world, 4);
  EXPECT_FALSE(log.Contains("Loading scene"));
  world.StepFrame(kFrame);
  EXPECT_TRUE(log.Contains("Loading scene \"MainScene\" at the end of frame 5"));
  EXPECT_TRUE(world.IsSceneLoaded("Boot")) << "an ordinary load takes effect on the next frame";
  world.StepFrame(kFrame);
  EXPECT_TRUE(world.IsSceneLoaded("MainScene"));
  EXPECT_FALSE(world.IsSceneLoaded("Boot"));
}

class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    // Position in this list is the index the loader takes: 2 is Level_1 and 3 is Level_2.
    world.SetBuildScenes({"Boot", "MainScene", "Level_1", "Level_2"});
    world.SetSceneBuilder([this](Scene& scene) { ++built; lastBuilt = scene.Name(); return true; });
    world.CreateScene("MainScene");
  }
  test::GameWorld game;
  World& world = game.world;
  int built = 0;
  std::string lastBuilt;
};

// The first load sets the flag, so the repeat and the load of another scene are ignored. An unload
// clears it, after which index 3 can load.
TEST_F(SceneLoaderTest, OneFlagForAllScenesGuardsLoadsAndUnloads) {
  SceneLoader::UnloadScene(2);  // nothing loaded: ignored
  SceneLoader::LoadScene(2);
  SceneLoader::LoadScene(2);
  SceneLoader::LoadScene(3);
  test::StepFrames(world, 3);
  EXPECT_EQ(built, 1);
  EXPECT_TRUE(world.IsSceneLoaded("Level_1"));
  EXPECT_FALSE(world.IsSceneLoaded("Level_2"));
  EXPECT_TRUE(world.IsSceneLoaded("MainScene")) << "the load is additive";

  SceneLoader::UnloadScene(2);
  test::StepFrames(world, 3);
  EXPECT_FALSE(world.IsSceneLoaded("Level_1"));
  SceneLoader::LoadScene(3);
  test::StepFrames(world, 3);
  EXPECT_EQ(lastBuilt, "Level_2");
}

TEST_F(SceneLoaderTest, AnUnloadReleasesTemplatesNobodyHoldsButAnIgnoredOneDoesNot) {
  world.EmplaceService<ResourceLoader>(KELMONT_TEST_FIXTURES "/game");
  // A weak_ptr watches the template without holding it, so it expires when the loader lets go of
  // its copy.
  std::weak_ptr<const EntityTemplate> cached = world.Resources().LoadTemplate("Kelmont/Sources/Plain");
  ASSERT_FALSE(cached.expired()) << "the loader keeps what it loaded";
  SceneLoader::UnloadScene(2);
  EXPECT_FALSE(cached.expired());
  SceneLoader::LoadScene(2);
  test::StepFrames(world, 3);
  SceneLoader::UnloadScene(2);
  EXPECT_TRUE(cached.expired());
}

TEST(PlayerPrefsHelperTest, InitialisersKeepStoredValuesAndIncrementStartsAtZero) {
  test::GameWorld game;
  Preferences& prefs = game.world.Prefs();
  // The stored 7 survives InitInt and is raised to 8, while count, which has no value, goes from 0
  // to 1.
  prefs.SetInt("kept", 7);
  PlayerPrefsHelper::InitInt("kept", 1);
  PlayerPrefsHelper::InitInt("fresh", 4);
  PlayerPrefsHelper::InitFloat("ratio", 0.5f);
  PlayerPrefsHelper::InitFloat("ratio", 2.0f);
  PlayerPrefsHelper::IncInt("count");
  PlayerPrefsHelper::IncInt("kept");
  EXPECT_EQ(prefs.GetInt("kept"), 8);
  EXPECT_EQ(prefs.GetInt("fresh"), 4);
  EXPECT_EQ(prefs.GetFloat("ratio"), 0.5f);
  EXPECT_EQ(prefs.GetInt("count"), 1);
}

}  // namespace
