/*
 * Checks loading and unloading of scenes, the component search over loaded scenes, and hooks added
 * while hooks run. The fixture names three build scenes and a builder that gives each one a root
 * entity, then loads the first at once. Later loads are only requested, and take effect in the
 * frames stepped afterwards, so the tests look at the state before and after stepping. Refused or
 * failed loads must leave the current scene in place and write an error line.
 */
#include <gtest/gtest.h>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;
using test::kFrame;

namespace {

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() {
    world.SetBuildScenes({"Boot", "Main", "Extra"});
    world.SetSceneBuilder([this](Scene& s) {
      ++built;
      // Refuses before creating anything, which stands for a scene that cannot be built.
      if (s.Name() == "Broken") return false;
      // The root is made inactive in the scene being built and then switched on, so it can be
      // found later as, for example, "MainRoot".
      world.CreateInactiveEntity(s.Name() + "Root", nullptr, &s)->SetActive(true);
      return true;
    });
    world.LoadSceneNow(0, SceneLoadMode::Single);
  }
  World world;
  int built = 0;
};

TEST_F(SceneTest, SynchronousLoadTakesEffectAtTheStartOfTheNextFrame) {
  world.LoadScene("Main");
  EXPECT_TRUE(world.IsSceneLoaded("Boot"));
  EXPECT_FALSE(world.IsSceneLoaded("Main"));
  world.StepFrame(kFrame);
  EXPECT_FALSE(world.IsSceneLoaded("Boot")) << "single mode replaces";
  // Stops here if the scene is not loaded, because the next line follows the pointers for it
  // without a check.
  ASSERT_TRUE(world.IsSceneLoaded("Main"));
  EXPECT_TRUE(world.FindScene("Main")->FindRoot("MainRoot")->ActiveInHierarchy());
  EXPECT_EQ(world.ActiveScene()->Name(), "Main");
}

TEST_F(SceneTest, AsynchronousAdditiveLoadAndUnloadReportDone) {
  // Index 2 is "Extra" in the list of build scenes.
  auto load = world.LoadSceneAsync(2, SceneLoadMode::Additive);
  world.StepFrame(kFrame);
  // An asynchronous load is not finished by the first frame; the second completes it.
  EXPECT_FALSE(load->isDone);
  world.StepFrame(kFrame);
  EXPECT_TRUE(load->isDone);
  EXPECT_TRUE(load->succeeded);
  EXPECT_TRUE(world.IsSceneLoaded("Boot"));
  EXPECT_TRUE(world.IsSceneLoaded("Extra"));
  EXPECT_EQ(world.ActiveScene()->Name(), "Boot") << "additive loads leave the active scene";

  auto unload = world.UnloadSceneAsync("Extra");
  test::StepFrames(world, 2);
  EXPECT_TRUE(unload->isDone);
  EXPECT_FALSE(world.IsSceneLoaded("Extra"));
}

TEST_F(SceneTest, UnknownScenesAreRefusedWithAnErrorLine) {
  LogCapture capture;
  // The list has three scenes, so the valid indices are 0 to 2.
  EXPECT_FALSE(world.LoadScene(7));
  EXPECT_FALSE(world.LoadScene("Nowhere"));
  // Even a refused request returns an operation. It is already done and marked as not succeeded,
  // so a caller that waits for it does not wait for ever.
  auto op = world.LoadSceneAsync("Nowhere");
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->succeeded);
  // One error line for each of the three refused requests.
  EXPECT_EQ(capture.Count(LogLevel::Error), 3u);
  EXPECT_EQ(world.BuildSceneCount(), 3);
}

TEST_F(SceneTest, ASceneThatCannotBeBuiltLeavesNothingBehind) {
  // Replaces the list so that index 1 is the scene the builder refuses. The loaded "Boot" is not
  // affected.
  world.SetBuildScenes({"Boot", "Broken"});
  LogCapture capture;
  auto op = world.LoadSceneAsync(1);
  test::StepFrames(world, 2);
  EXPECT_TRUE(op->isDone);
  EXPECT_FALSE(op->succeeded);
  EXPECT_FALSE(world.IsSceneLoaded("Broken"));
  // The old scene must not be given up for a new one that failed to build.
  EXPECT_TRUE(world.IsSceneLoaded("Boot"));
  EXPECT_EQ(capture.Count(LogLevel::Error, "Broken"), 1u);
}

}  // namespace

namespace {
struct Marker : platform::Component {};
}  // namespace

TEST(FindComponentTest, FindsTheFirstEnabledComponentOnAnActiveEntityInAnyLoadedScene) {
  World world;
  world.CreateScene("A");
  EXPECT_EQ(world.FindComponent<Marker>(), nullptr);
  Entity* hidden = world.CreateEntity("Hidden");
  hidden->AddComponent<Marker>();
  hidden->SetActive(false);
  Marker* disabled = world.CreateEntity("Disabled")->AddComponent<Marker>();
  disabled->SetEnabled(false);
  // Two markers exist, but one sits on an inactive entity and the other is disabled, so neither
  // counts.
  EXPECT_EQ(world.FindComponent<Marker>(), nullptr);
  Entity* parent = world.CreateEntity("Parent");
  // Placed below a parent to show that the search goes past the root entities.
  Marker* nested = world.CreateEntity("Child", parent)->AddComponent<Marker>();
  EXPECT_EQ(world.FindComponent<Marker>(), nested);
  parent->MarkPersistent();
  EXPECT_EQ(world.FindComponent<Marker>(), nested) << "persistent entities are searched too";
}

TEST(LoopHookTest, AHookMayAddHooksWhileTheyRun) {
  World world;
  world.CreateScene("A");
  int outer = 0, inner = 0;
  world.AddHook(LoopHook::BeforeFrameTick, [&] {
    // Adds hooks on the first pass only. The closure goes on running while the list that holds it
    // grows.
    if (outer++ == 0)
      for (int i = 0; i < 64; ++i) world.AddHook(LoopHook::BeforeFrameTick, [&] { ++inner; });  // forces a regrow
  });
  world.StepFrame(test::kFrame);
  world.StepFrame(test::kFrame);
  EXPECT_EQ(outer, 2);
  // 64 hooks run in the pass that added them and again in the next, which makes 128.
  EXPECT_EQ(inner, 128) << "added hooks run from the pass that added them";
}
