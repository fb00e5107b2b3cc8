/*
 * Checks which instance ResourcesManager hands out for a name and a type, when an instance counts
 * as free, and what is logged when there is none to give. The fixture registers component types,
 * installs a loader and adds a manager to a scene, in that order; requests then go through the
 * static Get. An instance is free while its own active flag is off, so tests move instances out of
 * the pool and back with SetActive, and the oldest free one goes first.
 */
#include <gtest/gtest.h>

#include "game/projectiles/BaseReusable.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "support/Frames.h"

using Kelmont::BaseReusable;
using Kelmont::ResourcesManager;
using platform::Entity;
using platform::LogCapture;
using platform::LogLevel;
using platform::Ref;

namespace {

// Two pooled kinds that can share one template, and a part that is not pooled.
struct PoolA : BaseReusable {};
struct PoolB : BaseReusable {};
// Derives from Component directly, so Get treats it as outside the pool.
struct PlainPart : platform::Component {};

// Russian for "failed to load the resource named". The name follows directly, so the trailing
// space is part of the match.
constexpr const char* kMissing = "НЕ УДАЛОСЬ ЗАГРУЗИТЬ РЕСУРС С ИМЕНЕМ ";

class Pooling : public ::testing::Test {
 protected:
  Pooling() {
    Kelmont::RegisterGameComponents();
    auto& registry = platform::ComponentRegistry::Instance();
    registry.Register<PoolA>("PoolA");
    registry.Register<PoolB>("PoolB");
    registry.Register<PlainPart>("PlainPart");
    game.world.EmplaceService<platform::ResourceLoader>(KELMONT_TEST_FIXTURES "/game");
    game.world.CreateScene("Main");
    managerEntity = game.world.CreateEntity("Resources");
    manager = managerEntity->AddComponent<ResourcesManager>();
  }
  // Asks without activating, so two calls in a row give the same instance. A test has to switch it
  // on to take it out of the pool.
  static Entity* Pooled() {
    auto* r = ResourcesManager::Get<BaseReusable>("Pooled");
    return r ? &r->GetEntity() : nullptr;
  }
  test::GameWorld game;
  // Both pointers refer to objects the world owns; a test that destroys the entity and flushes
  // must not use them afterwards.
  Entity* managerEntity;
  ResourcesManager* manager;
};

}  // namespace

TEST(Reusable, ReadyOnlyWhenItsOwnFlagIsOffAndItStillExists) {
  test::GameWorld game;
  game.world.CreateScene("Main");
  Entity* parent = game.world.CreateEntity("Parent");
  Entity* child = game.world.CreateEntity("Child", parent);
  auto* reusable = child->AddComponent<BaseReusable>();

  EXPECT_FALSE(reusable->ReadyForReuse()) << "active";
  parent->SetActive(false);
  EXPECT_FALSE(reusable->ReadyForReuse()) << "inactive only through its parent";
  child->SetActive(false);
  EXPECT_TRUE(reusable->ReadyForReuse()) << "own flag off";
  parent->SetActive(true);
  EXPECT_TRUE(reusable->ReadyForReuse()) << "own flag off under an active parent";
  // Destruction is requested but not flushed, so the component still exists to be asked.
  child->Destroy();
  EXPECT_FALSE(reusable->ReadyForReuse()) << "being destroyed";
}

TEST_F(Pooling, TheOldestInactiveInstanceIsReusedBeforeANewOneIsMade) {
  Entity* a = Pooled();
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->ActiveSelf()) << "the template's own flag; the manager activates nothing";
  EXPECT_EQ(a->Parent(), managerEntity);
  EXPECT_EQ(a->LocalPosition(), platform::Vector3(1, 2, 3));
  EXPECT_EQ(Pooled(), a) << "still inactive, so still in the pool";

  a->SetActive(true);
  Entity* b = Pooled();
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
  b->SetActive(true);
  Entity* c = Pooled();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  c->SetActive(true);

  // Placement and state are left as they were at deactivation.
  a->SetPosition({5, 0, -7});
  a->SetActive(false);
  c->SetActive(false);
  Entity* again = Pooled();
  EXPECT_EQ(again, a) << "first and third are inactive: the first is reused";
  EXPECT_EQ(again->Position(), platform::Vector3(5, 0, -7));
  a->SetActive(true);
  EXPECT_EQ(Pooled(), c);
  EXPECT_EQ(managerEntity->ChildCount(), 3u) << "the pool grew only as far as was in use at once";
}

// Instances go back as 3, 2, 1 and come out as 1, 2, 3, while 0 stays in use until the end. Four
// were made and one destroyed, so a child count of 3 shows that no request made a fifth.
TEST_F(Pooling, CreationOrderWinsWhateverOrderInstancesComeBackIn) {
  std::vector<Entity*> made;
  for (int i = 0; i < 4; ++i) {
    made.push_back(Pooled());
    ASSERT_NE(made.back(), nullptr);
    made.back()->SetActive(true);
  }
  made[3]->SetActive(false);
  made[2]->SetActive(false);
  made[1]->SetActive(false);
  EXPECT_EQ(Pooled(), made[1]);
  made[1]->SetActive(true);
  EXPECT_EQ(Pooled(), made[2]);
  made[2]->Destroy();
  game.world.FlushDestroyed();
  EXPECT_EQ(Pooled(), made[3]) << "a destroyed instance is passed over";
  made[3]->SetActive(true);

  // Switched off while the manager's entity is inactive: no deactivation step runs, the
  // instance is ready all the same.
  managerEntity->SetActive(false);
  made[0]->SetActive(false);
  EXPECT_EQ(Pooled(), made[0]);
  EXPECT_EQ(managerEntity->ChildCount(), 3u);
}

// `a` keeps its own flag on while the manager's entity is off, so it is still in use and the
// request has to make a second instance.
TEST_F(Pooling, AnInstanceInactiveOnlyThroughItsParentIsNotReused) {
  Entity* a = Pooled();
  a->SetActive(true);
  managerEntity->SetActive(false);
  Entity* b = Pooled();
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, a);
}

TEST_F(Pooling, PoolsAreKeptApartByKind) {
  auto* a = ResourcesManager::Get<PoolA>("Mixed");
  ASSERT_NE(a, nullptr);
  // Without this the test would prove little: an active instance would be passed over whatever its
  // kind.
  ASSERT_FALSE(a->GetEntity().ActiveSelf());
  auto* b = ResourcesManager::Get<PoolB>("Mixed");
  ASSERT_NE(b, nullptr);
  EXPECT_NE(&b->GetEntity(), &a->GetEntity()) << "an inactive instance pooled as another kind is not handed out";
  EXPECT_EQ(ResourcesManager::Get<PoolA>("Mixed"), a);
  EXPECT_EQ(ResourcesManager::Get<PoolB>("Mixed"), b);
}

TEST_F(Pooling, KindsOutsideThePoolGiveAFreshInstanceEveryTime) {
  auto* first = ResourcesManager::Get<PlainPart>("Plain");
  auto* second = ResourcesManager::Get<PlainPart>("Plain");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->GetEntity().ActiveSelf()) << "an active template gives an active instance";
  EXPECT_EQ(first->GetEntity().Parent(), managerEntity);

  // An entity is not a pooled kind either, even from a template whose root is reusable.
  Entity* e1 = ResourcesManager::Get<Entity>("Pooled");
  Entity* e2 = ResourcesManager::Get<Entity>("Pooled");
  ASSERT_TRUE(e1 && e2);
  EXPECT_NE(e1, e2);
  EXPECT_FALSE(e1->ActiveSelf());
}

TEST_F(Pooling, ARootOfANestedTemplateCountsAsTheTemplatesRoot) {
  auto* a = ResourcesManager::Get<PoolA>("Nesting");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetEntity().Name(), "Nesting");
}

TEST_F(Pooling, AMissingResourceIsLoggedOnEveryRequestAndGivesNone) {
  struct Case { const char* name; bool pooled; const char* why; };
  const Case cases[] = {
      {"Nope", true, "no such template"},
      {"pooled", true, "names are case-sensitive"},
      {" Pooled", true, "names are not trimmed"},
      {"Pooled.entity", true, "no extension is added by the caller"},
      {"Nope", false, "no such template, kind outside the pool"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Asking twice shows that a failure is not remembered in silence: each request logs its own
    // line. The two counts agree only if the expected line is the sole error.
    for (int request = 0; request < 2; ++request) {
      void* got = c.pooled ? static_cast<void*>(ResourcesManager::Get<BaseReusable>(c.name))
                           : static_cast<void*>(ResourcesManager::Get<PlainPart>(c.name));
      EXPECT_EQ(got, nullptr) << c.why;
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << c.why << ": one line per request, nothing else";
    EXPECT_EQ(log.Count(LogLevel::Error, std::string(kMissing) + c.name), 2u) << c.why;
  }
  EXPECT_EQ(managerEntity->ChildCount(), 0u);
}

// The template exists but its root has another kind, which ends in the same line as a missing
// file. The last request shows that the failure under PoolB does not spoil the name for PoolA.
TEST_F(Pooling, ATemplateWhoseRootLacksTheKindIsMissing) {
  LogCapture log;
  EXPECT_EQ(ResourcesManager::Get<PoolB>("OnlyA"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, std::string(kMissing) + "OnlyA"), 1u);
  EXPECT_EQ(ResourcesManager::Get<PlainPart>("Pooled"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, std::string(kMissing) + "Pooled"), 1u);
  EXPECT_NE(ResourcesManager::Get<PoolA>("OnlyA"), nullptr) << "the same name under its own kind still loads";
}

TEST_F(Pooling, AMalformedTemplateIsReportedAndGivesNone) {
  LogCapture log;
  EXPECT_EQ(ResourcesManager::Get<PoolA>("Broken"), nullptr);
  // Two errors are expected here: one that names the file, and the manager's usual line.
  EXPECT_EQ(log.Count(LogLevel::Error, "Broken.entity.json"), 1u) << "where the file is wrong";
  EXPECT_EQ(log.Count(LogLevel::Error, std::string(kMissing) + "Broken"), 1u);
}

TEST_F(Pooling, BlankNamesGiveNoneWithoutALine) {
  LogCapture log;
  // Blank covers the empty string and whitespace alone; a name such as " Pooled" with a space in
  // front is looked up as it stands and logged when not found.
  for (const char* name : {"", " ", "\t \n"}) {
    EXPECT_EQ(ResourcesManager::Get<BaseReusable>(name), nullptr);
    EXPECT_EQ(ResourcesManager::Get<PlainPart>(name), nullptr);
    EXPECT_EQ(ResourcesManager::Get<Entity>(name), nullptr);
  }
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(Pooling, WithoutALivingManagerRequestsGiveNoneWithoutALine) {
  // A manager stops serving as soon as its destruction is requested, before the flush. A later one
  // takes over without counting as a second.
  managerEntity->Destroy();
  LogCapture log;
  EXPECT_EQ(ResourcesManager::Get<BaseReusable>("Pooled"), nullptr) << "destroy requested";
  game.world.FlushDestroyed();
  EXPECT_EQ(ResourcesManager::Get<BaseReusable>("Pooled"), nullptr) << "destroyed";
  EXPECT_EQ(ResourcesManager::Get<BaseReusable>("Nope"), nullptr);
  EXPECT_EQ(log.Lines().size(), 0u);

  // The next scene's manager takes over.
  Entity* next = game.world.CreateEntity("NextResources");
  next->AddComponent<ResourcesManager>();
  Entity* instance = Pooled();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Parent(), next);
}

TEST(PoolingWithoutManager, NoManagerEverMeansNone) {
  test::GameWorld game;
  // The loader is in place, so the missing manager alone is what makes the request give nothing.
  game.world.EmplaceService<platform::ResourceLoader>(KELMONT_TEST_FIXTURES "/game");
  LogCapture log;
  EXPECT_EQ(ResourcesManager::Get<BaseReusable>("Pooled"), nullptr);
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(Pooling, ASecondManagerLogsAndDestroysItselfWhileTheFirstStaysInCharge) {
  LogCapture log;
  // A Ref turns false once its entity is gone, where a raw pointer would dangle; the check after
  // the flush relies on that.
  Ref<Entity> second = game.world.CreateEntity("MoreResources");
  second->AddComponent<ResourcesManager>();
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  // Russian for "there is already one ResourcesManager in the scene!".
  EXPECT_EQ(log.Count(LogLevel::Error, "На сцене уже имеется один ResourcesManager!"), 1u);
  game.world.FlushDestroyed();
  EXPECT_FALSE(second);
  Entity* instance = Pooled();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->Parent(), managerEntity);
}

TEST_F(Pooling, ClearingReturnsEveryInstanceToThePool) {
  Entity* a = Pooled();
  a->SetActive(true);
  Entity* b = Pooled();
  b->SetActive(true);
  auto* plain = ResourcesManager::Get<PlainPart>("Plain");
  // Both pooled instances are in use and the plain one is active from its template, so all three
  // have a flag to lose.
  manager->ClearReusables();
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_FALSE(b->ActiveSelf());
  EXPECT_FALSE(plain->GetEntity().ActiveSelf()) << "every instance made here, pooled or not";
  EXPECT_TRUE(managerEntity->ActiveSelf());
  EXPECT_EQ(Pooled(), a);
}
