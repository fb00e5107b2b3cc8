/*
 * Builds entities from JSON whose events carry lists of calls, raises those events and compares a
 * shared log of what the called steps did. A call names a target, a component type and an
 * operation, and the operation is a step that the component registered by name. The tests cover
 * the order of calls and listeners, how arguments become text, when a target is looked up and
 * kept, and which mistakes cost one call or the whole entity. Each test starts with an empty log,
 * and several clear it again between raises.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/EventComponents.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Widgets.h"
#include "support/Content.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// What the bound calls did, in order: "<component name>:<step>(<argument>)".
std::vector<std::string> g_calls;

// The component that the bindings aim at. Its steps are registered in OnCreate, so a recorder on
// an entity that has never been active has no operations to call, which the "asleep" case relies
// on. The name is read when a step runs, so a log entry tells which of several recorders was
// reached.
struct Recorder : Component {
  std::string name;
  template <class V> void Describe(V& v) { v("name", name); }
  void OnCreate() override {
    RegisterStep("Note", [this](const std::string& a) { g_calls.push_back(name + ":Note(" + a + ")"); });
    RegisterStep("Other", [this] { g_calls.push_back(name + ":Other"); });
  }
};

class BindingTest : public ::testing::Test {
 protected:
  BindingTest() {
    g_calls.clear();
    // The JSON below names this type as "BindingRecorder", so it has to be registered before the
    // first entity is built.
    ComponentRegistry::Instance().Register<Recorder>("BindingRecorder");
  }
  ~BindingTest() override { g_calls.clear(); }

  /// An entity "Root" with a recorder "first" (id "rec"), a button whose onClick is `calls`, a
  /// child "Bare" (id "bare") carrying nothing and an inactive child "Asleep" with a recorder.
  Entity* WithClick(const std::string& calls) {
    // The list is pasted in as raw JSON, so it must be a complete value with its brackets. The
    // button is the second component, which is why errors about its first call are reported at
    // /components/1/onClick/0.
    return test::InstantiateJson(world, R"({ "name": "Root", "id": "root", "components": [
        { "type": "BindingRecorder", "id": "rec", "name": "first" },
        { "type": "Button", "onClick": )" + calls + R"( } ],
      "children": [ { "name": "Bare", "id": "bare" },
                    { "name": "Asleep", "id": "asleep", "active": false, "components": [ { "type": "BindingRecorder" } ] } ] })");
  }
  Button& ButtonOf(Entity* e) { return *e->GetComponent<Button>(); }

  test::GameWorld game;
  World& world = game.world;
};

TEST_F(BindingTest, CallsRunInFileOrderWithConstantsAndStoredValuesThenCodeListeners) {
  world.Prefs().SetInt("levelNumber", 7);
  // A ref may lead to the entity, as "root" does, or straight to the component, as "rec" does;
  // both reach the same recorder. The third call mixes constants of several types with stored
  // values, and the last has no argument list at all.
  Entity* e = WithClick(R"([
      { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": ["hello"] },
      { "target": {"ref": "rec"}, "component": "BindingRecorder", "operation": "Other" },
      { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note",
        "arguments": ["a", 5, 1.5, true, {"pref": "levelNumber"}, {"pref": "absent", "default": 1}, {"pref": "absent"}] },
      { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note" } ])");
  ASSERT_TRUE(e);
  ButtonOf(e).onClick.Subscribe([] { g_calls.push_back("code"); });
  ButtonOf(e).Click();
  // The arguments arrive as one text joined by commas. The stored 7 is used as it is, the missing
  // key with a default gives 1, and the one without gives an empty text, hence the comma at the
  // end. A call without arguments passes an empty text.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Note(hello)", "first:Other", "first:Note(a,5,1.5,true,7,1,)",
                                               "first:Note()", "code"}));

  // A stored value is read at each raise, whatever its type.
  g_calls.clear();
  world.Prefs().SetFloat("levelNumber", 2.25f);
  // Once the key exists its value wins over the default, so both arguments that read "absent" now
  // give "here".
  world.Prefs().SetString("absent", "here");
  ButtonOf(e).Click();
  ASSERT_EQ(g_calls.size(), 5u);
  EXPECT_EQ(g_calls[2], "first:Note(a,5,1.5,true,2.25,here,here)");
}

TEST_F(BindingTest, RemovingEveryListenerLeavesTheCallsFromContent) {
  Entity* e = WithClick(R"([{ "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Other" }])");
  ASSERT_TRUE(e);
  Button& button = ButtonOf(e);
  button.onClick.Subscribe([] { g_calls.push_back("code"); });
  EXPECT_EQ(button.onClick.ListenerCount(), 1u);
  // Calls from content are kept apart from code listeners: ListenerCount leaves them out, and
  // unsubscribing everything does not touch them.
  button.onClick.UnsubscribeAll();
  button.Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Other"}));
  EXPECT_EQ(button.onClick.ListenerCount(), 0u);
  EXPECT_EQ(button.onClick.PersistentCalls().size(), 1u);
}

TEST_F(BindingTest, ACallKeepsTheComponentAndStepItFoundFirst) {
  Entity* e = test::InstantiateJson(world, R"({ "name": "Root", "id": "root", "components": [
      { "type": "BindingRecorder", "name": "first" }, { "type": "BindingRecorder", "name": "second" },
      { "type": "Button", "onClick": [ { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note" } ] } ] })");
  ASSERT_TRUE(e);
  Button& button = ButtonOf(e);
  // This first raise ties the call to the first of two recorders of the same type; the later
  // raises show that the tie holds.
  button.Click();
  // The step registered again under its name replaces the old one where it stands.
  auto* first = static_cast<Recorder*>(e->ComponentAt(0));
  first->RegisterStep("Note", [] { g_calls.push_back("replaced"); });
  button.Click();
  // Gone, the first recorder silences the call: it is not looked up again on the second.
  first->Destroy();
  // Destroy alone only marks the component here; the flush completes the removal before the next
  // click.
  world.FlushDestroyed();
  LogCapture log;
  button.Click();
  // The log was not cleared between the clicks, so two entries for three clicks mean that the last
  // one did nothing, although the second recorder still has a "Note" step.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Note()", "replaced"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// These calls are well formed but cannot be carried out, so only the faulty call is lost. Each
// case puts it first, followed by a good call, to show that the list goes on after it.
TEST_F(BindingTest, ABadBindingIsOneErrorLineNamingFileAndCallAndTheOthersStillRun) {
  struct Case {
    const char* call;
    const char* problem;
  };
  const Case cases[] = {
      {R"({ "component": "BindingRecorder", "operation": "Note" })", "no target entity"},
      {R"({ "target": null, "component": "BindingRecorder", "operation": "Note" })", "no target entity"},
      {R"({ "target": {"ref": "bare"}, "component": "BindingRecorder", "operation": "Note" })",
       "\"Bare\" has no component \"BindingRecorder\""},
      {R"({ "target": {"ref": "root"}, "component": "NoSuchComponent", "operation": "Note" })",
       "unknown component type \"NoSuchComponent\""},
      {R"({ "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Nope" })",
       "BindingRecorder on \"Root\" has no operation \"Nope\""},
      {R"({ "target": {"ref": "root"}, "operation": "Note" })", "names no component"},
      {R"({ "target": {"ref": "asleep"}, "component": "BindingRecorder", "operation": "Note" })",
       "has no operation \"Note\" yet: its entity has never been active"},
      {R"({ "target": {"persistent": "Nowhere"}, "component": "BindingRecorder", "operation": "Note" })",
       "there is no persistent entity \"Nowhere\""},
      {R"({ "target": {"persistent": "Root"}, "component": "BindingRecorder", "operation": "Note" })",
       "there is no persistent entity \"Root\""},  // a root of a loaded scene is not persistent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    g_calls.clear();
    // Capture starts before the entity is built, because some of these problems may be reported
    // while loading and others only when the event is raised.
    LogCapture log;
    Entity* e = WithClick(std::string("[") + c.call +
                          R"(, { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Other" }])");
    ASSERT_TRUE(e) << "a bad binding does not take its entity down";
    ButtonOf(e).Click();
    // The second click shows that a failed call does not report again: one error line in total,
    // yet "Other" has run twice.
    ButtonOf(e).Click();
    // An assertion and not an expectation, since the messages below read the last log line and
    // need one to be there.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u) << "once, at load or on the first raise";
    EXPECT_EQ(log.Count(LogLevel::Error, "inline: /components/1/onClick/0"), 1u) << log.Lines().back().text;
    EXPECT_EQ(log.Count(LogLevel::Error, c.problem), 1u) << log.Lines().back().text;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Other", "first:Other"}));
    // Each round removes its tree before the next one builds another "Root" with the same ids.
    e->Destroy();
    world.FlushDestroyed();
  }
}

// Here the JSON itself has the wrong shape, or a ref leads nowhere, and that fails the whole
// entity. A persistent name is refused only when it is empty or not a string; one that merely
// matches nothing is left to the raise, as in the test above.
TEST_F(BindingTest, AMalformedBindingFailsItsEntityWithOneErrorLine) {
  struct Case {
    const char* onClick;
    const char* problem;
  };
  const Case cases[] = {
      {"5", "onClick: expected a list of calls"},
      {"[7]", "onClick/0: expected a call"},
      {R"([{ "target": {"ref": "missing"}, "component": "BindingRecorder", "operation": "Note" }])",
       "onClick/0/target: no entity or component with id \"missing\""},
      {R"([{ "target": {"ref": "root"}, "component": 3, "operation": "Note" }])", "onClick/0/component: expected a string"},
      {R"([{ "target": {"persistent": 3}, "component": "BindingRecorder", "operation": "Note" }])",
       "onClick/0/target: expected the name of a persistent entity"},
      {R"([{ "target": {"persistent": ""}, "component": "BindingRecorder", "operation": "Note" }])",
       "onClick/0/target: expected the name of a persistent entity"},
      {R"([{ "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": [[1]] }])",
       "onClick/0/arguments/0: expected a constant or {\"pref\": key}"},
      {R"([{ "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": {"a": 1} }])",
       "onClick/0/arguments: expected a list of arguments"},
  };
  // This test parses and instantiates by itself, so that it can see Instantiate fail, and
  // therefore registers the component types first.
  test::RegisterAllComponents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onClick);
    LogCapture log;
    auto root = ParseJson(std::string(R"({ "name": "Root", "id": "root", "components": [
        { "type": "BindingRecorder", "name": "first" }, { "type": "Button", "onClick": )") + c.onClick + "} ] }",
                          "inline");
    ASSERT_TRUE(root);
    // The tree is given the name "inline" as its source.
    EntityTemplate tree{"inline", "inline", *root};
    EXPECT_FALSE(Instantiate(world, tree));
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, c.problem), 1u) << log.Lines().back().text;
  }
}

// Services made by the boot scene live on in the persistent set; a later scene's file names
// them, since it cannot hold a ref to them.
TEST_F(BindingTest, ACallReachesAPersistentEntityByNameFoundOnTheFirstRaise) {
  // Builds an entity called "Services" whose recorder carries the given name, then marks it
  // persistent. Two of them share the entity name but log differently, so an entry tells which one
  // a call reached.
  auto persistentServices = [&](const char* name) {
    Entity* services = test::InstantiateJson(
        world, std::string(R"({ "name": "Services", "components": [ { "type": "BindingRecorder", "name": ")") + name + R"(" } ] })");
    services->MarkPersistent();
    return services;
  };
  Entity* services = persistentServices("kept");
  Entity* e = WithClick(R"([
      { "target": {"persistent": "Services"}, "component": "BindingRecorder", "operation": "Note", "arguments": [1] },
      { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Other" } ])");
  ASSERT_TRUE(e);
  LogCapture log;
  ButtonOf(e).Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"kept:Note(1)", "first:Other"}));

  // Found once: a newer entity of that name is not looked for, and the gone one is quiet.
  services->Destroy();
  world.FlushDestroyed();
  persistentServices("newer");
  g_calls.clear();
  ButtonOf(e).Click();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Other"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(BindingTest, ASceneStartedEventRaisesOnceInTheFirstFrame) {
  Entity* e = test::InstantiateJson(world, R"({ "name": "Root", "id": "root", "components": [
      { "type": "BindingRecorder", "name": "first" },
      { "type": "SceneStartedEvent", "onSceneStarted": [
        { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": ["started"] } ] } ] })");
  ASSERT_TRUE(e);
  EXPECT_TRUE(g_calls.empty()) << "not before the frame";
  // Three frames are stepped and one entry is expected, so the event must not be raised again in
  // the second or third.
  test::StepFrames(world, 3);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Note(started)"}));
}

TEST_F(BindingTest, ApplicationEventsRaiseWhileActive) {
  Entity* e = test::InstantiateJson(world, R"({ "name": "Root", "id": "root", "components": [
      { "type": "BindingRecorder", "name": "first" },
      { "type": "ApplicationEvents",
        "onPause": [ { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": ["pause"] } ],
        "onResume": [ { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": ["resume"] } ],
        "onQuit": [ { "target": {"ref": "root"}, "component": "BindingRecorder", "operation": "Note", "arguments": ["quit"] } ] } ] })");
  ASSERT_TRUE(e);
  // False means resume and true means pause. A resume is raised even though no pause came before
  // it.
  world.NotifyApplicationPause(false);
  world.NotifyApplicationPause(true);
  e->GetComponent<ApplicationEvents>()->SetEnabled(false);
  // This resume falls while the component is disabled and leaves no entry, so four raises are
  // logged out of five notifications.
  world.NotifyApplicationPause(false);
  e->GetComponent<ApplicationEvents>()->SetEnabled(true);
  world.NotifyApplicationPause(false);
  world.NotifyApplicationQuit();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"first:Note(resume)", "first:Note(pause)", "first:Note(resume)",
                                               "first:Note(quit)"}));
}

}  // namespace
