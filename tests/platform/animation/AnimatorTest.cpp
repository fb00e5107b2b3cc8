/*
 * Exercises the animator's state machine, clip events, pose blending and controller parsing in a
 * world stepped by fixed frames. Two controllers are written as JSON text: one unit with a nested
 * machine, triggers and events, and one set of constant poses for crossfades, blend trees and
 * layers. State behaviours and the clip events' step append to one shared log, so a test can
 * compare the exact order of notifications. The usual pattern is to set parameters, step a known
 * number of frames, then take and compare the log. The last two tests parse the controllers found
 * in the content directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/content/ResourceLoader.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/Content.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace platform;
using test::kFrame;

namespace {

// Behaviours are created by type name from the controller text, so a test cannot hand them its
// log; they reach it through this pointer. The fixture sets it, and it is valid just while a
// fixture lives.
std::vector<std::string>* g_log = nullptr;

// A unit: walks, strikes, heals and falls. Locomotion is a sub-state machine; every state and
// the machine carry the recording behaviour.
constexpr const char* kUnit = R"({
  "parameters": [
    {"name": "Speed", "type": "Float", "default": 0},
    {"name": "Healing", "type": "Bool"},
    {"name": "Attack", "type": "Trigger"},
    {"name": "Die", "type": "Trigger"},
    {"name": "Mood", "type": "Float", "default": 0.5}
  ],
  "clips": [
    {"name": "Idle", "length": 1, "loop": true, "tracks": [
      {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]},
    {"name": "Walk", "length": 1, "loop": true,
     "tracks": [{"path": "Body", "property": "position",
                 "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 1, 0]}, {"time": 1, "value": [0, 0, 0]}]}],
     "events": [{"time": 0.75, "step": "Note", "argument": "step R"}, {"time": 0.25, "step": "Note", "argument": "step L"}]},
    {"name": "Strike", "length": 0.5,
     "tracks": [{"path": "Body/ArmL", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [90, 0, 0]}]}],
     "events": [{"time": 0, "step": "Note", "argument": "AttackStart"}, {"time": 0.5, "step": "Note", "argument": "AttackHit"},
                {"time": 1, "step": "Note", "argument": "AttackEnd"}]},
    {"name": "Fall", "length": 1,
     "tracks": [{"path": "", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [1, 0.2, 1]}]}],
     "events": [{"time": 1, "step": "Note", "argument": "DeathEnd"}]}
  ],
  "layers": [{
    "name": "Base Layer",
    "defaultState": "Locomotion",
    "stateMachines": [{
      "name": "Locomotion", "defaultState": "Idle", "behaviours": [{"type": "Recorder"}],
      "states": [
        {"name": "Idle", "clip": "Idle", "behaviours": [{"type": "Recorder"}],
         "transitions": [{"to": "Walk", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}]}]},
        {"name": "Walk", "clip": "Walk", "behaviours": [{"type": "Recorder"}],
         "transitions": [{"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.1}]}]}
      ]
    }],
    "states": [
      {"name": "Strike", "clip": "Strike", "behaviours": [{"type": "Recorder"}],
       "transitions": [{"to": "Locomotion", "exitTime": 1}]},
      {"name": "Heal", "behaviours": [{"type": "Recorder"}],
       "transitions": [{"to": "Locomotion", "conditions": [{"parameter": "Healing", "mode": "False"}]}]},
      {"name": "Fall", "clip": "Fall", "speed": 2, "behaviours": [{"type": "Recorder"}]}
    ],
    "anyStateTransitions": [
      {"to": "Fall", "conditions": [{"parameter": "Die", "mode": "Trigger"}]},
      {"to": "Strike", "conditions": [{"parameter": "Attack", "mode": "Trigger"}]},
      {"to": "Heal", "conditions": [{"parameter": "Healing", "mode": "True"}]}
    ]
  }]
})";

// Two poses of the body and a crossfade between them; a blend of the two on "Mix"; an upper
// layer at half weight that turns only the arm.
constexpr const char* kPoses = R"({
  "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Mix", "type": "Float"}, {"name": "Blend", "type": "Trigger"}],
  "clips": [
    {"name": "Left", "length": 1, "loop": true, "tracks": [{"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]},
    {"name": "Right", "length": 1, "loop": true, "tracks": [{"path": "Body", "property": "position", "keys": [{"time": 0, "value": [2, 0, 0]}]}]},
    {"name": "Raise", "length": 1, "loop": true, "tracks": [{"path": "Body/ArmL", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 80]}]}]}
  ],
  "layers": [
    {"states": [
      {"name": "A", "clip": "Left", "transitions": [
        {"to": "B", "duration": 0.5, "conditions": [{"parameter": "Go", "mode": "Trigger"}]},
        {"to": "Mixed", "conditions": [{"parameter": "Blend", "mode": "Trigger"}]}]},
      {"name": "B", "clip": "Right"},
      {"name": "Mixed", "blendTree": {"parameter": "Mix", "children": [{"clip": "Left", "threshold": 0}, {"clip": "Right", "threshold": 1}]}}
    ]},
    {"name": "Arms", "weight": 0.5, "states": [{"name": "Up", "clip": "Raise"}]}
  ]
})";

/// Says what a behaviour hears, in order.
struct Recorder : StateBehaviour {
  // Machines are reported by a signed hash of their full path, layer name included, hence the
  // cast. An unexpected machine shows up in the log as its number instead of passing for the known
  // one.
  static std::string Machine(int hash) {
    return hash == static_cast<int>(NameHash("Base Layer.Locomotion")) ? "Locomotion" : std::to_string(hash);
  }
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, int) override { g_log->push_back("enter " + std::string(s.shortName)); }
  void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override { g_log->push_back("exit " + std::string(s.shortName)); }
  void OnStateMachineEnter(Animator&, int hash) override { g_log->push_back("machine enter " + Machine(hash)); }
  void OnStateMachineExit(Animator&, int hash) override { g_log->push_back("machine exit " + Machine(hash)); }
};

/// Hears the clip events' "Note" step on the unit.
struct Listener : Component {
  // `who` is put before each note, so that the events of two units can be told apart in the shared
  // log.
  explicit Listener(std::string who = "") : who(std::move(who)) {}
  void OnCreate() override {
    RegisterStep("Note", [this](const std::string& what) { g_log->push_back(who + what); });
  }
  std::string who;
};

class AnimatorTest : public ::testing::Test {
 protected:
  // The Recorder has to be registered before the controllers are parsed, because an unknown
  // behaviour type makes a controller be refused. Providing them by name lets SetController find
  // them without a content loader.
  AnimatorTest() {
    g_log = &log;
    TypeRegistry<StateBehaviour>::Instance().Register<Recorder>("Recorder");
    world.CreateScene("Test");
    auto& system = world.Service<AnimatorSystem>();
    system.Provide("Unit", AnimatorController::Parse(kUnit, "Unit", "Unit.controller.json"));
    system.Provide("Poses", AnimatorController::Parse(kPoses, "Poses", "Poses.controller.json"));
  }
  ~AnimatorTest() override { g_log = nullptr; }

  /// A unit with a body and an arm, playing `controller`.
  Animator* Make(const char* controller, std::string who = "") {
    Entity* unit = world.CreateEntity("Unit");
    Entity* body = world.CreateEntity("Body", unit);
    world.CreateEntity("ArmL", body);
    unit->AddComponent<Listener>(std::move(who));
    Animator* a = unit->AddComponent<Animator>();
    a->SetController(controller);
    return a;
  }
  Entity& Body(Animator* a) { return *a->GetEntity().FindChild("Body"); }
  Entity& Arm(Animator* a) { return *Body(a).FindChild("ArmL"); }
  void Frames(int n) { test::StepFrames(world, n); }
  // Returns the lines and leaves the log empty, so the next comparison sees just what happened
  // since.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::string> log;
  World world;
};

constexpr uint32_t kSpeed = NameHash("Speed"), kHealing = NameHash("Healing"), kAttack = NameHash("Attack"),
                   kDie = NameHash("Die"), kMood = NameHash("Mood");

TEST_F(AnimatorTest, ParametersAreListedWithTheirHashesAndStartAtTheirDefaults) {
  Animator* a = Make("Unit");
  ASSERT_TRUE(a->HasController());
  const auto& p = a->Parameters();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].name, "Speed");
  EXPECT_EQ(p[0].nameHash, kSpeed);
  EXPECT_EQ(p[1].type, AnimatorParameterType::Bool);
  EXPECT_EQ(p[2].type, AnimatorParameterType::Trigger);
  EXPECT_EQ(a->GetFloat(kMood), 0.5f);

  // Setters take effect at once; no frame is needed before reading a value back.
  a->SetFloat(kSpeed, 0.7f);
  a->SetBool(kHealing, true);
  EXPECT_EQ(a->GetFloat(kSpeed), 0.7f);
  EXPECT_TRUE(a->GetBool(kHealing));
  // Unknown names and a setter of the wrong kind change nothing.
  a->SetFloat(NameHash("Nothing"), 3);
  // The values would show a wrong write: 0 into Healing would clear the true set above, and false
  // into Speed would wipe out 0.7.
  a->SetFloat(kHealing, 0);
  a->SetBool(kSpeed, false);
  EXPECT_EQ(a->GetFloat(NameHash("Nothing")), 0);
  EXPECT_TRUE(a->GetBool(kHealing));
  EXPECT_EQ(a->GetFloat(kSpeed), 0.7f);
}

TEST_F(AnimatorTest, EachKindOfConditionLeadsItsTransition) {
  Animator* a = Make("Unit");
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Idle"));

  a->SetFloat(kSpeed, 0.5f);  // float greater
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Walk"));
  // Just under the walk's threshold of 0.1. The value also stays in force for the steps below,
  // where it keeps the unit in Idle once it returns there.
  a->SetFloat(kSpeed, 0.05f);  // float less
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Idle"));

  a->SetBool(kHealing, true);  // bool true, from any state
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Heal"));
  // Healing remains true, so the any-state condition holds in each of these frames. Re-entering
  // would restart the state over and over.
  Frames(3);
  EXPECT_TRUE(a->IsCurrentState("Heal")) << "an any-state transition does not re-enter its own target";
  // Heal's transition names the Locomotion machine, not a state, and so ends in that machine's
  // default, Idle.
  a->SetBool(kHealing, false);  // bool false; into the machine's default
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Idle"));

  a->SetTrigger(kAttack);  // trigger
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Strike"));
}

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItAllowedAndAnExitTimeEndsTheStrike) {
  Animator* a = Make("Unit");
  Frames(1);
  a->SetTrigger(kAttack);
  Frames(1);
  ASSERT_TRUE(a->IsCurrentState("Strike"));
  // The strike lasts 0.5 s: its exit time (1, normalised) is reached on the 30th frame.
  Frames(29);
  EXPECT_TRUE(a->IsCurrentState("Strike"));
  // The frame that enters a state adds no time to it: after 29 further frames the clip stands at
  // 29/60 of a second, which is 29/30 of its half second.
  EXPECT_NEAR(a->CurrentStateInfo().normalizedTime, 29.f / 30.f, 1e-4f);
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Idle"));
  Frames(5);
  // Strike is reachable from any state, so a trigger still set would have led straight back into
  // it.
  EXPECT_TRUE(a->IsCurrentState("Idle")) << "the trigger was used up by the first strike";

  a->SetTrigger(kAttack);
  a->ResetTrigger(kAttack);
  Frames(2);
  EXPECT_TRUE(a->IsCurrentState("Idle")) << "a reset trigger allows nothing";
}

TEST_F(AnimatorTest, AnyStateTransitionsComeBeforeTheStatesOwnAndInTheirListedOrder) {
  Animator* a = Make("Unit");
  Frames(1);
  // Three transitions are possible in the next frame: Idle's own to Walk, and the any-state ones
  // for Die and Attack.
  a->SetFloat(kSpeed, 1);
  a->SetTrigger(kAttack);
  a->SetTrigger(kDie);
  Frames(1);
  // A step that takes one transition uses up that transition's trigger alone, which is why Attack
  // can still act a frame later.
  EXPECT_TRUE(a->IsCurrentState("Fall")) << "Die is listed first";
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Strike")) << "the attack trigger was still set";
}

TEST_F(AnimatorTest, StatesAndMachinesHearEnterAndExitInOrder) {
  Animator* a = Make("Unit");
  EXPECT_TRUE(log.empty()) << "the first notifications come in the animation step";
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"machine enter Locomotion", "enter Idle"}));

  a->SetFloat(kSpeed, 1);
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"exit Idle", "enter Walk"})) << "inside one machine";

  a->SetTrigger(kAttack);
  Frames(1);
  // Leaving goes from the inside out, state before machine, and the event at time 0 fires directly
  // after the entry of the new state.
  EXPECT_EQ(Take(), (std::vector<std::string>{"exit Walk", "machine exit Locomotion", "enter Strike", "AttackStart"}));

  // Event times are fractions of the clip: in the half-second strike AttackHit comes at 0.25 s and
  // AttackEnd at 0.5 s. The 30th frame reaches the end, so the last event and the exit share that
  // frame.
  Frames(30);
  EXPECT_EQ(Take(), (std::vector<std::string>{"AttackHit", "AttackEnd", "exit Strike", "machine enter Locomotion",
                                              "enter Idle"}))
      << "the clip's last event, then the way back into the machine's default";
  // The return went to the default although Speed was still 1; Idle's own transition leads on to
  // Walk one frame later.
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"exit Idle", "enter Walk"}));
}

TEST_F(AnimatorTest, ClipEventsFireOnceEachInTimeOrderAcrossLoopsAndSkippedFrames) {
  Animator* a = Make("Unit");
  a->SetFloat(kSpeed, 1);
  // The second of these frames already advances the walk by 1/60 s, so the counting below begins
  // slightly after zero.
  Frames(2);  // Idle, then Walk entered
  Take();
  ASSERT_TRUE(a->IsCurrentState("Walk"));
  // 1.5 s of walking at 60 frames a second: the walk's events at 0.25 and 0.75 of each loop.
  Frames(90);
  // The clock runs from about 0.02 to 1.52 and passes 0.25, 0.75 and 1.25. The clip lists the
  // event at 0.75 first, so the order comes from the times and not from the list.
  EXPECT_EQ(Take(), (std::vector<std::string>{"step L", "step R", "step L"}));
  // One frame that passes several events (a third of a second at five times the speed).
  a->SetSpeed(5);
  // A third of a second at speed 5 adds about 1.67 loops, from 1.52 to 3.18. That passes 1.75,
  // 2.25 and 2.75 and stops short of 3.25.
  world.StepFrame(1.0 / 3.0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"step R", "step L", "step R"}));
}

TEST_F(AnimatorTest, AnimatorsStepInTheOrderTheyWereActivated) {
  Animator* first = Make("Unit", "first ");
  Animator* second = Make("Unit", "second ");
  for (Animator* a : {first, second}) a->SetTrigger(kAttack);
  // With the trigger set beforehand, an animator enters its default and goes on to Strike within
  // its first step, before the second animator has its turn. The second frame adds no line, as the
  // next event is due a quarter of a second in.
  Frames(2);
  EXPECT_EQ(Take(), (std::vector<std::string>{"machine enter Locomotion", "enter Idle", "exit Idle", "machine exit Locomotion",
                                              "enter Strike", "first AttackStart", "machine enter Locomotion", "enter Idle",
                                              "exit Idle", "machine exit Locomotion", "enter Strike", "second AttackStart"}));
  // Going out of the list and back puts an animator at its end.
  first->GetEntity().SetActive(false);
  first->GetEntity().SetActive(true);
  // Playing the state again restarts it even for the animator already in it, so both fire the
  // start event in the next frame.
  for (Animator* a : {first, second}) a->Play("Strike");
  Frames(1);
  std::vector<std::string> starts;
  for (const std::string& s : Take())
    if (s.ends_with("AttackStart")) starts.push_back(s);
  EXPECT_EQ(starts, (std::vector<std::string>{"second AttackStart", "first AttackStart"}));
}

TEST_F(AnimatorTest, PlayJumpsByShortNameOrFullPathAndIsCurrentStateKnowsBoth) {
  Animator* a = Make("Unit");
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Idle"));
  EXPECT_TRUE(a->IsCurrentState("Base Layer.Locomotion.Idle"));
  // A name is accepted as the short one or as the full path from the layer down; a partial path
  // matches nothing.
  EXPECT_FALSE(a->IsCurrentState("Locomotion.Idle"));
  EXPECT_FALSE(a->IsCurrentState("Walk"));
  AnimatorStateInfo info = a->CurrentStateInfo();
  EXPECT_EQ(info.shortName, "Idle");
  EXPECT_EQ(info.fullPath, "Base Layer.Locomotion.Idle");
  EXPECT_EQ(info.fullPathHash, NameHash("Base Layer.Locomotion.Idle"));
  EXPECT_TRUE(info.loop);
  EXPECT_EQ(info.length, 1.f);
  Take();

  // Walk leads back to Idle while Speed is below 0.1, so without this the jump would be undone.
  a->SetFloat(kSpeed, 1);  // so the walk stays
  EXPECT_TRUE(a->Play("Base Layer.Locomotion.Walk"));
  EXPECT_TRUE(a->IsCurrentState("Walk")) << "current at once";
  EXPECT_TRUE(log.empty()) << "notified in the next step";
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"exit Idle", "enter Walk"}));

  // The arguments are the state, the layer and the normalised start. -1 names no particular layer,
  // whereas the 3 further down is beyond this controller's single layer and is refused.
  EXPECT_TRUE(a->Play("Strike", -1, 0.5f));
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"exit Walk", "machine exit Locomotion", "enter Strike", "AttackHit"}))
      << "entered half way: the event there fires on entering, the one at 0 does not";
  EXPECT_FALSE(a->Play("Nowhere"));
  EXPECT_FALSE(a->Play("Strike", 3));
  // Refused calls leave the current state as it was.
  EXPECT_TRUE(a->IsCurrentState("Strike"));
}

TEST_F(AnimatorTest, PlaybackSpeedAndTheStatesSpeedScaleTimeAndTimeScaleZeroFreezesAll) {
  Animator* a = Make("Unit");
  a->SetSpeed(2);
  Frames(1);
  a->SetTrigger(kAttack);
  Frames(1);
  // 14 frames at speed 2 are 28/60 s of strike, just short of its half second; the 15th reaches
  // 30/60.
  Frames(14);
  EXPECT_TRUE(a->IsCurrentState("Strike"));
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("Idle")) << "half a second of strike in a quarter second at speed 2";

  a->SetSpeed(1);
  a->SetTrigger(kDie);
  Frames(1);
  Take();
  // Fall lasts one second and its own speed is 2, so 29 frames cover 58/60 of it and the 30th
  // brings the event at its end.
  Frames(29);
  EXPECT_TRUE(log.empty());
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"DeathEnd"})) << "the fall's own speed of 2 halves its second";

  a->SetFloat(kSpeed, 1);
  a->Play("Walk");
  world.GetTime().SetTimeScale(0);
  const Vector3 before = Body(a).LocalPosition();
  // The jump to Walk is already made but its notifications are still due. They are held back while
  // time stands still and arrive in the first frame after it runs again.
  Frames(60);
  EXPECT_TRUE(log.empty()) << "no notification, no event while time stands still";
  EXPECT_EQ(a->CurrentStateInfo().normalizedTime, 0.f);
  EXPECT_EQ(Body(a).LocalPosition(), before);
  world.GetTime().SetTimeScale(1);
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"exit Fall", "machine enter Locomotion", "enter Walk"}));
}

TEST_F(AnimatorTest, ReactivationStartsAfreshAtTheDefaultState) {
  Animator* a = Make("Unit");
  a->SetFloat(kSpeed, 1);
  Frames(2);
  // These writes are not stepped before the unit is switched off, so the checks below show that
  // pending triggers and changed values are both dropped.
  a->SetTrigger(kDie);
  a->SetBool(kHealing, true);
  a->SetFloat(kMood, 3);
  Take();
  a->GetEntity().SetActive(false);
  Frames(5);
  EXPECT_TRUE(log.empty()) << "an inactive animator does nothing";
  a->GetEntity().SetActive(true);
  // Checked without stepping a frame: the state and the parameters are reset by the activation
  // itself, and just the notifications wait for the next step.
  EXPECT_TRUE(a->IsCurrentState("Idle"));
  EXPECT_EQ(a->GetFloat(kSpeed), 0);
  EXPECT_EQ(a->GetFloat(kMood), 0.5f);
  EXPECT_FALSE(a->GetBool(kHealing));
  Frames(1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"machine enter Locomotion", "enter Idle"}))
      << "no exit of the walk it was in, and the die trigger is gone";
  EXPECT_TRUE(a->IsCurrentState("Idle"));
}

TEST_F(AnimatorTest, ClipsMoveTheirChildrenAndACrossfadeBlendsThePoses) {
  Animator* walker = Make("Unit");
  walker->SetFloat(kSpeed, 1);
  // Enters Idle and Walk in this one frame, so the 15 frames that follow count entirely for the
  // walk.
  Frames(1);  // into the walk
  Frames(15);  // a quarter into the walk: half way up to the key at 0.5
  // The body rises from 0 to 1 between the keys at 0 and 0.5; a quarter of the way through the
  // clip it is at half that height.
  EXPECT_NEAR(Body(walker).LocalPosition().y, 0.5f, 1e-3f);

  Animator* a = Make("Poses");
  Frames(1);
  EXPECT_NEAR(Body(a).LocalPosition().x, 0, 1e-5f);
  a->SetTrigger(NameHash("Go"));
  Frames(1);
  EXPECT_TRUE(a->IsCurrentState("B")) << "current from the start of the crossfade";
  EXPECT_TRUE(a->IsInTransition());
  // The first frame of the crossfade has no weight on the new pose yet, so the body is still at
  // the old state's 0.
  EXPECT_NEAR(Body(a).LocalPosition().x, 0, 1e-5f);
  Frames(15);
  // 15 of the crossfade's 30 frames give a weight of 0.5, half way between x = 0 and x = 2.
  EXPECT_NEAR(Body(a).LocalPosition().x, 1, 1e-3f) << "half way through half a second";
  Frames(15);
  EXPECT_NEAR(Body(a).LocalPosition().x, 2, 1e-5f);
  EXPECT_FALSE(a->IsInTransition());
}

TEST_F(AnimatorTest, ABlendTreeMixesByItsParameterAndAnUpperLayerOverridesOnlyWhatItAnimates) {
  Animator* a = Make("Poses");
  // None of these clips has a position track for the arm, so a value set by hand must survive both
  // layers.
  Arm(a).SetLocalPosition({0, 3, 0});
  a->SetTrigger(NameHash("Blend"));
  Frames(1);
  ASSERT_TRUE(a->IsCurrentState("Mixed"));
  struct Case { float mix, x; };
  // The children stand at thresholds 0 and 1 with x = 0 and x = 2, so Mix 0.25 gives 0.5. Values
  // outside the thresholds are held at the nearest child: -1 gives 0 and 5 gives 2.
  for (Case c : {Case{0, 0}, Case{0.25f, 0.5f}, Case{1, 2}, Case{-1, 0}, Case{5, 2}}) {
    a->SetFloat(NameHash("Mix"), c.mix);
    Frames(1);
    EXPECT_NEAR(Body(a).LocalPosition().x, c.x, 1e-4f) << "Mix " << c.mix;
  }
  // The arms layer at half weight: half of its 80 degrees, the arm's position left alone.
  EXPECT_NEAR(Quaternion::Angle(Arm(a).LocalRotation(), Quaternion::Euler(0, 0, 40)), 0, 0.1f);
  EXPECT_EQ(Arm(a).LocalPosition(), (Vector3{0, 3, 0}));
  EXPECT_EQ(a->LayerCount(), 2);
  // The upper layer's state names no default, and its single state is current from the start.
  // Questions about it need the layer index.
  EXPECT_TRUE(a->IsCurrentState("Up", 1));
  EXPECT_TRUE(a->IsCurrentState("Arms.Up", 1));
}

TEST_F(AnimatorTest, ContentNamesTheAnimatorAndItsControllerFile) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Units");
  std::ofstream(dir.Path() / "Units/Walker.controller.json") << kUnit;
  // Put in place before the entity is instantiated, because its content names a controller that is
  // looked up below this directory, with ".controller.json" added to the name.
  world.EmplaceService<ResourceLoader>(dir.Path());
  Entity* e = test::InstantiateJson(world, R"({"name": "Walker", "children": [{"name": "Body", "children": [{"name": "ArmL"}]}],
    "components": [{"type": "Animator", "controller": "Units/Walker", "speed": 2}]})");
  ASSERT_TRUE(e);
  Animator* a = e->GetComponent<Animator>();
  ASSERT_TRUE(a && a->HasController());
  EXPECT_EQ(a->Speed(), 2);
  // Compares pointers: loading the name again has to return the very object the animator uses, not
  // a second parse of the file.
  EXPECT_EQ(a->Controller(), world.Service<AnimatorSystem>().Load("Units/Walker").get()) << "one asset per name";
}

TEST_F(AnimatorTest, ADisabledAnimatorThatWasNeverActiveTakesNoParameterWrites) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "Units");
  std::ofstream(dir.Path() / "Units/Walker.controller.json") << kUnit;
  world.EmplaceService<ResourceLoader>(dir.Path());
  Entity* e = test::InstantiateJson(world, R"({"name": "Walker", "children": [{"name": "Body", "children": [{"name": "ArmL"}]}],
    "components": [{"type": "Animator", "controller": "Units/Walker", "enabled": false}]})");
  ASSERT_TRUE(e);
  Animator* a = e->GetComponent<Animator>();
  ASSERT_FALSE(a->Parameters().empty()) << "it knows its controller";
  // The parameter list is already known here, yet writes are ignored until the animator has been
  // active, so a caller has to repeat them after enabling it.
  a->SetBool(NameHash("Healing"), true);
  a->SetFloat(kSpeed, 1);
  a->SetTrigger(kAttack);
  EXPECT_FALSE(a->GetBool(NameHash("Healing")));
  a->SetEnabled(true);
  a->SetBool(NameHash("Healing"), true);
  EXPECT_TRUE(a->GetBool(NameHash("Healing"))) << "and takes them once active";
}

TEST_F(AnimatorTest, WithoutAControllerEveryCallDoesNothing) {
  LogCapture capture;
  Animator* a = Make("");
  Animator* missing = Make("Nowhere/Unit");  // no content loader here: one line, no asset
  for (Animator* x : {a, missing}) {
    EXPECT_FALSE(x->HasController());
    EXPECT_TRUE(x->Parameters().empty());
    x->SetFloat(kSpeed, 1);
    x->SetTrigger(kAttack);
    EXPECT_FALSE(x->Play("Idle"));
    EXPECT_FALSE(x->IsCurrentState("Idle"));
    EXPECT_EQ(x->CurrentStateInfo().shortName, "");
  }
  Frames(3);
  // One line in total for both animators: the name that cannot be found is reported when it is
  // set, and neither the later calls nor the frames report it again.
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

TEST_F(AnimatorTest, AMissingChildIsOneLineAndOnlyItsTrackIsSkipped) {
  LogCapture capture;
  Entity* unit = world.CreateEntity("Lonely");
  world.CreateEntity("Body", unit);  // no arm
  Animator* a = unit->AddComponent<Animator>();
  a->SetController("Unit");
  // The absent child is reported as soon as the controller is set, before a frame is stepped.
  ASSERT_EQ(capture.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(capture.Contains("Unit.controller.json"));
  EXPECT_TRUE(capture.Contains("\"Body/ArmL\""));
  a->SetFloat(kSpeed, 1);
  // One frame enters the walk and 15 advance it by a quarter second, so the body is at half height
  // as for a complete unit.
  Frames(16);
  EXPECT_NEAR(unit->FindChild("Body")->LocalPosition().y, 0.5f, 1e-3f) << "the body still walks";
  a->SetTrigger(kAttack);
  // Long enough for a whole strike, whose single track belongs to the absent arm. Playing it adds
  // no further error line.
  Frames(40);
  EXPECT_EQ(capture.Count(LogLevel::Error), 1u);
}

// A broken controller file is one error line naming the file and the place; the animator
// then has no controller.
TEST_F(AnimatorTest, BrokenControllersAreRefusedWithOneLineNamingFileAndPlace) {
  struct Case { const char* what; std::string text; const char* place; };
  // Works on a copy of the unit's text and replaces the first match only, so `from` must be
  // specific enough to hit the intended place first. The check reports a pattern that no longer
  // occurs after the unit's text has been edited.
  auto unitWith = [](std::string_view from, std::string_view to) {
    std::string text = kUnit;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Places are JSON pointers with zero-based indices: Fall is clip 3 and state 2 of the layer.
  // Text that does not parse at all has no such place and is located by its line number instead.
  // The value 1e39 is a valid JSON number but exceeds the range of a float.
  const std::vector<Case> cases = {
      {"malformed JSON", R"({"layers": [)", "Broken.controller.json:1:"},
      {"no layers", R"({"parameters": []})", "/layers"},
      {"unknown state in a transition", unitWith(R"("to": "Walk")", R"("to": "Run")"), "/layers/0/stateMachines/0/states/0/transitions/0/to"},
      {"unknown default state", unitWith(R"("defaultState": "Idle")", R"("defaultState": "Sleep")"), "/layers/0/stateMachines/0/defaultState"},
      {"unknown clip", unitWith(R"("clip": "Fall")", R"("clip": "Tumble")"), "/layers/0/states/2/clip"},
      {"a key beyond a float", unitWith(R"("value": [1, 0.2, 1])", R"("value": [1, 1e39, 1])"), "/clips/3/tracks/0/keys/1/value"},
      {"a key that is no number", unitWith(R"("value": [1, 0.2, 1])", R"("value": [1, null, 1])"), "/clips/3/tracks/0/keys/1/value"},
      {"unknown behaviour", unitWith(R"({"type": "Recorder"}]})", R"({"type": "Shouter"}]})"), "/layers/0/states/2/behaviours/0"},
      {"unknown parameter", unitWith(R"("parameter": "Die")", R"("parameter": "Dies")"), "/layers/0/anyStateTransitions/0/conditions/0/parameter"},
      {"a test unfit for the parameter", unitWith(R"("mode": "Greater")", R"("mode": "True")"), "/conditions/0/mode"},
      {"keys out of order", unitWith(R"({"time": 0.5, "value": [0, 1, 0]})", R"({"time": 1.5, "value": [0, 1, 0]})"), "/clips/1/tracks/0/keys/1/time"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir.Path() / "Broken.controller.json", std::ios::trunc) << c.text;
    // Each case needs a world of its own. All of them use the same file name, and a name that
    // failed once is not read again in that world.
    World w;
    w.CreateScene("Test");
    w.EmplaceService<ResourceLoader>(dir.Path());
    LogCapture capture;
    Entity* unit = w.CreateEntity("Unit");
    Animator* a = unit->AddComponent<Animator>();
    a->SetController("Broken");
    // Has to be an assertion that ends the test, because the checks below use the first captured
    // line in their messages.
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << (capture.Lines().empty() ? "" : capture.Lines()[0].text);
    EXPECT_TRUE(capture.Contains("Broken.controller.json")) << capture.Lines()[0].text;
    EXPECT_TRUE(capture.Contains(c.place)) << capture.Lines()[0].text;
    EXPECT_FALSE(a->HasController());
    EXPECT_FALSE(a->Play("Idle"));
    test::StepFrames(w, 2);
    unit->AddComponent<Animator>()->SetController("Broken");
    EXPECT_EQ(capture.Count(LogLevel::Error), 1u) << "a failed name is not read again";
  }
}

}  // namespace

namespace {

TEST(ShippedControllers, EveryControllerInContentReadsCleanly) {
  // Must come before parsing: a controller that names an unregistered behaviour is refused.
  test::RegisterAllComponents();  // the state behaviours content names are the game's
  const std::filesystem::path content = std::filesystem::path(KELMONT_TEST_FIXTURES).parent_path().parent_path() / "content";
  size_t read = 0;
  for (auto& entry : std::filesystem::recursive_directory_iterator(content)) {
    const std::string file = entry.path().string();
    if (!file.ends_with(".controller.json")) continue;
    SCOPED_TRACE(file);
    LogCapture capture;
    std::ifstream in(entry.path());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(AnimatorController::Parse(text, file, file));
    EXPECT_EQ(capture.Count(LogLevel::Error), 0u);
    ++read;
  }
  // Without this the test would also pass if the directory held no controller at all.
  EXPECT_GE(read, 1u);
}

TEST(ShippedControllers, ThePopupsCloseByTheirCloseState) {
  const std::filesystem::path file = std::filesystem::path(KELMONT_TEST_FIXTURES).parent_path().parent_path() /
                                     "content/Kelmont/Animation/Popup.controller.json";
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto popup = AnimatorController::Parse(text, "Popup", file.string());
  // Ends the test when parsing failed, since the pointer is dereferenced next.
  ASSERT_TRUE(popup);
  // A state that is found has an index of 0 or more in its layer.
  EXPECT_GE(popup->FindState(0, "Close"), 0);
}

}  // namespace
