/*
 * Checks the order in which a World calls a component's callbacks, from creation through the ticks
 * to destruction, along with activation, deferred destruction, the transform tree and persistence
 * across scene loads. The fixture points g_log at its own vector, Recorder appends "tag.step" to
 * it from each callback, and the tests compare the whole log, so a missing, extra or misplaced
 * call fails alike. Tests clear the log between stages to look at one stage at a time. Where only
 * the number of ticks matters, FrameOnly counts them instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;
using test::kFrame;

namespace {

// Set only while a LifecycleTest fixture lives. Callbacks take no context argument, so Recorder
// reaches the current test's log through this pointer.
std::vector<std::string>* g_log = nullptr;

class Recorder : public Component {
 public:
  // OnCreate and OnActivate run inside AddComponent on an active entity, so a tag set on the
  // returned pointer is too late for them. A test that needs its own tag there adds the component
  // to an inactive entity first.
  std::string tag = "r";
  void Note(const char* step) { if (g_log) g_log->push_back(tag + "." + step); }
  void OnCreate() override { Note("create"); }
  void OnActivate() override { Note("activate"); }
  void OnStart() override { Note("start"); }
  void OnFixedTick() override { Note("fixed"); }
  void OnFrameTick() override { Note("frame"); }
  void OnLateTick() override { Note("late"); }
  void OnDeactivate() override { Note("deactivate"); }
  void OnDestroy() override { Note("destroy"); }
};

class FrameOnly : public Component {
 public:
  int frames = 0;
  void OnFrameTick() override { ++frames; }
};

class LifecycleTest : public ::testing::Test {
 protected:
  LifecycleTest() { g_log = &log; world.CreateScene("Test"); }
  // Members go in reverse order, so log is gone before world is torn down. Clearing the pointer
  // first makes Note skip callbacks that the world's teardown may still cause.
  ~LifecycleTest() override { g_log = nullptr; }
  World world;
  std::vector<std::string> log;
};

TEST_F(LifecycleTest, StartRunsBeforeTheFirstFixedAndFrameTick) {
  Entity* e = world.CreateEntity("E");
  e->AddComponent<Recorder>();
  // Adding to an active entity creates and activates at once, but the start waits for the next
  // step.
  EXPECT_EQ(log, (std::vector<std::string>{"r.create", "r.activate"}));
  log.clear();
  world.StepFrame(0.02);  // exactly one fixed step
  EXPECT_EQ(log, (std::vector<std::string>{"r.start", "r.fixed", "r.frame", "r.late"}));
  log.clear();
  world.StepFrame(0.0);  // no fixed step this frame
  // Start is not repeated, and a frame without elapsed time still gets its frame and late ticks.
  EXPECT_EQ(log, (std::vector<std::string>{"r.frame", "r.late"}));
}

// A component whose setting picks one of the ticks it overrides.
class PickedTick : public Recorder {
 public:
  void Pick(uint8_t mask) { SelectTicks(mask); }
};

TEST_F(LifecycleTest, SelectedTicksAreTheOnlyOnesRunAndChangeAtOnce) {
  Entity* e = world.CreateEntity("E");
  auto* c = e->AddComponent<PickedTick>();
  // Uses up the one-time start, so the later logs hold ticks alone.
  world.StepFrame(0.02);
  log.clear();

  c->Pick(1u << kLateTick);  // while active
  world.StepFrame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"r.late"}));
  log.clear();

  e->SetActive(false);
  c->Pick(1u << kFixedTick);  // while inactive: the next activation reads it
  e->SetActive(true);
  // Drops the deactivate and activate entries that the two SetActive calls wrote.
  log.clear();
  world.StepFrame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"r.fixed"}));
  log.clear();

  // The mask is a set of bits: naming the frame tick first does not change that the fixed tick
  // runs before it.
  c->Pick((1u << kFrameTick) | (1u << kFixedTick));
  world.StepFrame(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"r.fixed", "r.frame"}));
}

TEST_F(LifecycleTest, InactiveEntityCreatesItsComponentsOnFirstActivationOnly) {
  Entity* e = world.CreateEntity("E");
  e->SetActive(false);
  e->AddComponent<Recorder>();
  world.StepFrame(kFrame);
  // Not even OnCreate has run: creation waits for the first activation, however many frames pass.
  EXPECT_TRUE(log.empty());
  e->SetActive(true);
  e->SetActive(false);
  e->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"r.create", "r.activate", "r.deactivate", "r.activate"}));
}

TEST_F(LifecycleTest, ABatchIsCreatedBeforeAnyOfItIsActivated) {
  Entity* root = world.CreateEntity("Root");
  // With the root inactive, both components wait, so the tags can be set before OnCreate logs them
  // and one SetActive call handles both together.
  root->SetActive(false);
  root->AddComponent<Recorder>()->tag = "a";
  // The child's own flag is left on; it is held back by its inactive parent alone.
  Entity* child = world.CreateEntity("Child", root);
  child->AddComponent<Recorder>()->tag = "b";
  root->SetActive(true);
  // Both creates come before the first activate, so an OnActivate may count on the rest of the
  // batch having been created. Within each round the parent precedes the child.
  EXPECT_EQ(log, (std::vector<std::string>{"a.create", "b.create", "a.activate", "b.activate"}));
}

TEST_F(LifecycleTest, DestroyDeactivatesFirstAndTakesEffectAtTheEndOfThePhase) {
  Entity* e = world.CreateEntity("E");
  auto* r = e->AddComponent<Recorder>();
  Ref<Entity> entityRef(e);
  Ref<Recorder> componentRef(r);
  world.StepFrame(kFrame);
  log.clear();
  // Only marks the entity. The callbacks and the clearing of the refs are checked after the flush,
  // which ends the phase by hand here because no StepFrame is running.
  e->Destroy();
  EXPECT_TRUE(entityRef) << "still exists until the phase ends";
  world.FlushDestroyed();
  EXPECT_EQ(log, (std::vector<std::string>{"r.deactivate", "r.destroy"}));
  EXPECT_FALSE(entityRef);
  EXPECT_FALSE(componentRef);
  // A new object in the freed slot does not revive the old refs.
  Entity* other = world.CreateEntity("Other");
  EXPECT_FALSE(entityRef);
  EXPECT_TRUE(Ref<Entity>(other));
}

TEST_F(LifecycleTest, DisabledComponentsDoNotTickAndChildrenFollowTheirParent) {
  Entity* parent = world.CreateEntity("P");
  Entity* child = world.CreateEntity("C", parent);
  auto* a = parent->AddComponent<FrameOnly>();
  auto* b = child->AddComponent<FrameOnly>();
  world.StepFrame(kFrame);
  // The two components are stopped by different means: a by its own enabled flag and its entity, b
  // only through the inactive parent.
  a->SetEnabled(false);
  parent->SetActive(false);
  world.StepFrame(kFrame);
  EXPECT_EQ(a->frames, 1);
  EXPECT_EQ(b->frames, 1);
  EXPECT_FALSE(child->ActiveInHierarchy());
  // The child's own flag is untouched, which is why reactivating the parent alone brings b back.
  EXPECT_TRUE(child->ActiveSelf());
  parent->SetActive(true);
  world.StepFrame(kFrame);
  EXPECT_EQ(a->frames, 1) << "still disabled";
  EXPECT_EQ(b->frames, 2);
}

TEST_F(LifecycleTest, ComponentsAddedDuringATickTickFromTheNextFrame) {
  struct Spawner : Component {
    std::vector<FrameOnly*> spawned;
    void OnFrameTick() override {
      // The emptiness check limits this to one spawn, made while the frame ticks are being run.
      if (spawned.empty()) spawned.push_back(GetWorld().CreateEntity("S")->AddComponent<FrameOnly>());
    }
  };
  auto* s = world.CreateEntity("E")->AddComponent<Spawner>();
  world.StepFrame(kFrame);
  ASSERT_EQ(s->spawned.size(), 1u);
  // The new component was added in the middle of the frame tick pass and must not join that pass.
  EXPECT_EQ(s->spawned[0]->frames, 0);
  world.StepFrame(kFrame);
  EXPECT_EQ(s->spawned[0]->frames, 1);
}

TEST_F(LifecycleTest, TransformTreeComposesAndKeepsWorldPoseOnReparent) {
  Entity* parent = world.CreateEntity("P");
  parent->SetPosition({10, 0, 0});
  parent->SetRotation(Quaternion::Euler(0, 90, 0));
  parent->SetLocalScale({2, 2, 2});
  Entity* child = world.CreateEntity("C", parent);
  child->SetLocalPosition({0, 0, 1});
  // The quarter turn about y takes the local (0, 0, 1) to (1, 0, 0), the scale doubles it to (2,
  // 0, 0), and the parent's position adds 10 to give x = 12.
  EXPECT_EQ(child->Position(), Vector3(12, 0, 0));
  EXPECT_EQ(parent->InverseTransformPoint(child->Position()), Vector3(0, 0, 1));
  // Without a second argument the world pose is kept, so the child's local values are rewritten:
  // with no parent left, it has to carry the scale of 2 itself.
  child->SetParent(nullptr);
  EXPECT_EQ(child->Position(), Vector3(12, 0, 0));
  EXPECT_EQ(child->LossyScale(), Vector3(2, 2, 2));
  EXPECT_EQ(child->Parent(), nullptr);
}

TEST_F(LifecycleTest, EntitySurvivesSingleLoadsOnlyWhenMarkedPersistent) {
  world.SetBuildScenes({"A", "B"});
  // Accepts each scene without adding anything, so the entities below are the ones the test made.
  world.SetSceneBuilder([](Scene&) { return true; });
  ASSERT_TRUE(world.LoadSceneNow(0, SceneLoadMode::Single));
  Ref<Entity> kept(world.CreateEntity("Kept"));
  Ref<Entity> lost(world.CreateEntity("Lost"));
  kept->MarkPersistent();
  // The load replaces the current scene, but only within the StepFrame that follows, so both refs
  // are still live here.
  world.LoadScene(1);
  world.StepFrame(kFrame);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(lost);
  EXPECT_TRUE(kept->ActiveInHierarchy());
}

}  // namespace
