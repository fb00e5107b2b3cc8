/*
 * Checks name hashing and the steps that components register under a name. RegisterStep stores a
 * closure on one component, RunStep calls it there, SendStep calls it on each component of an
 * entity that has it, and Invoke calls it after a delay. Steps must be told apart by their full
 * names, since two names can share a hash. A missing step is an error when one component is asked,
 * but not when a whole entity is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/NameHash.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// Known FNV-1a values, checked where the compiler evaluates them.
static_assert(NameHash("") == 0x811c9dc5u);
static_assert(NameHash("a") == 0xe40c292cu);
static_assert(NameHash("foobar") == 0xbf9cf968u);
constexpr uint32_t kWalk = NameHash("WalkIndex");

TEST(NameHashTest, RunTimeHashMatchesTheCompileTimeOne) {
  std::string built = "Walk";
  built += "Index";  // made at run time, so nothing can fold it
  EXPECT_EQ(NameHash(built), kWalk);
  // Case and a trailing space count: names are hashed as they are, without any tidying.
  EXPECT_NE(NameHash("WalkIndeX"), kWalk);
  EXPECT_NE(NameHash("WalkIndex "), kWalk);
  // Bytes above 127 hash as unsigned, whatever the signedness of char.
  EXPECT_EQ(NameHash("\xff"), (0x811c9dc5u ^ 0xffu) * 16777619u);
}

struct Part : Component {};

class NamedStepsTest : public ::testing::Test {
 protected:
  // Three components of one type on one entity, so their steps can be kept apart only by the
  // object they were registered on. Their order here is the order a send follows.
  NamedStepsTest() {
    world.CreateScene("Test");
    entity = world.CreateEntity("Unit");
    first = entity->AddComponent<Part>();
    second = entity->AddComponent<Part>();
    third = entity->AddComponent<Part>();
  }
  World world;
  Entity* entity;
  Part* first;
  Part* second;
  Part* third;
  std::vector<std::string> log;
};

TEST_F(NamedStepsTest, StepsWithAndWithoutAnArgument) {
  first->RegisterStep("Hit", [&](const std::string& arg) { log.push_back("hit:" + arg); });
  first->RegisterStep("Idle", [&] { log.push_back("idle"); });
  EXPECT_TRUE(first->RunStep("Hit", "left"));
  // Without an argument the step receives an empty string, hence the bare "hit:" in the log.
  EXPECT_TRUE(first->RunStep("Hit"));
  // A step that takes no argument still runs and reports success; the argument is ignored.
  EXPECT_TRUE(first->RunStep("Idle", "dropped"));
  EXPECT_EQ(log, (std::vector<std::string>{"hit:left", "hit:", "idle"}));

  // Registering a name again replaces its step, even from inside the running step.
  first->RegisterStep("Hit", [&](const std::string& arg) {
    log.push_back("old:" + arg);
    first->RegisterStep("Hit", [&](const std::string& a) { log.push_back("new:" + a); });
    // Reads arg after the replacement, so the running closure and its argument have to outlive the
    // entry they came from.
    log.push_back("old still alive:" + arg);
  });
  log.clear();
  first->RunStep("Hit", "a");
  first->RunStep("Hit", "b");
  EXPECT_EQ(log, (std::vector<std::string>{"old:a", "old still alive:a", "new:b"}));
}

TEST_F(NamedStepsTest, NamesWhoseHashesCollideStayApart) {
  // Guards the test itself: if the two words did not share a hash, the checks below would show
  // nothing about collisions.
  static_assert(NameHash("costarring") == NameHash("liquid"));
  first->RegisterStep("costarring", [&] { log.push_back("costarring"); });
  first->RegisterStep("liquid", [&] { log.push_back("liquid"); });
  constexpr StepName kLiquid{"liquid"};  // kept, hashed once
  static_assert(kLiquid.hash == NameHash("liquid"));
  first->RunStep(kLiquid);
  first->RunStep("costarring");
  // A kept name works for sending as well and must again pick "liquid", not its twin.
  SendStep(*entity, kLiquid);
  EXPECT_EQ(log, (std::vector<std::string>{"liquid", "costarring", "liquid"}));
  LogCapture capture;
  EXPECT_FALSE(second->RunStep("liquid")) << "another component's steps are its own";
  EXPECT_FALSE(first->HasStep("declinate"));
}

TEST_F(NamedStepsTest, RunningAMissingStepOnOneComponentIsAnError) {
  LogCapture capture;
  EXPECT_FALSE(first->HasStep("Nope"));
  EXPECT_FALSE(first->RunStep("Nope", "x"));
  // The quotes are part of the searched text. The count of one also shows that asking with HasStep
  // logs nothing.
  EXPECT_EQ(capture.Count(LogLevel::Error, "\"Nope\""), 1u);
}

TEST_F(NamedStepsTest, SendingToAnEntityRunsEveryComponentThatHasTheStepInOrder) {
  third->RegisterStep("Footstep", [&](const std::string& arg) { log.push_back("third:" + arg); });
  // Registered after the third component's step on purpose: the send follows the order of the
  // components, not of the registrations.
  first->RegisterStep("Footstep", [&](const std::string& arg) { log.push_back("first:" + arg); });
  second->RegisterStep("Other", [&] { log.push_back("second"); });
  LogCapture capture;
  EXPECT_TRUE(SendStep(*entity, "Footstep", "gravel"));
  EXPECT_EQ(log, (std::vector<std::string>{"first:gravel", "third:gravel"}));
  // False means no component had the step, so the caller can find out even though nothing is
  // logged.
  EXPECT_FALSE(SendStep(*entity, "Nobody"));
  EXPECT_EQ(capture.Count(LogLevel::Error), 0u) << "components without the step are skipped quietly";
}

TEST_F(NamedStepsTest, ASendReachesTheComponentsPresentWhenItBegan) {
  // A Ref and not a plain pointer, because the step runs again in the second send, when this
  // component has been destroyed and the test for it must fail.
  Ref<Part> doomed = second;
  first->RegisterStep("Ping", [&] {
    log.push_back("first");
    if (doomed) doomed->Destroy();
    // Adds a component on each run, while the send is going through the entity's components.
    entity->AddComponent<Part>()->RegisterStep("Ping", [&] { log.push_back("added"); });
  });
  second->RegisterStep("Ping", [&] { log.push_back("second"); });
  SendStep(*entity, "Ping");
  // Destroy takes effect at the end of the phase, so the second still hears this one.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  world.FlushDestroyed();
  log.clear();
  third->RegisterStep("Ping", [&] { log.push_back("third"); });
  SendStep(*entity, "Ping");
  // "added" appears once: it comes from the component made during the first send. The one that
  // this send has just made is not reached until a later one.
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "added"}));
}

TEST_F(NamedStepsTest, TimedInvocationOfAnArgumentStepGetsAnEmptyString) {
  first->RegisterStep("Later", [&](const std::string& arg) { log.push_back("later:" + arg); });
  // Invoke has no parameter for an argument, so a step that expects one gets the empty string
  // after the delay.
  first->Invoke("Later", 0.1f);
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(log, (std::vector<std::string>{"later:"}));
}

}  // namespace
