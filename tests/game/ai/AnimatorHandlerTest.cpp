/*
 * Checks how AnimatorHandler turns a unit's movement, death and state changes into animator
 * parameters, playback speed and event callbacks. The fixture writes two controllers to disk,
 * builds units from JSON that name one of them, and keeps pointers to the newest unit's mover and
 * animator. A test sets the mover or damages the unit, steps the world, then reads the animator
 * back.
 */
#include "game/ai/animation/AnimatorHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "platform/animation/Animator.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

using Kelmont::AI::Animation::AnimatorHandler;
using platform::Animator;
using platform::Entity;
using platform::NameHash;
using platform::Vector3;

namespace {

/// A mover whose velocity the test sets.
class SetMover : public platform::Component, public Kelmont::AI::IMover {
 public:
  float VelocityRatio() const override { return ratio; }
  Vector3 LocalVelocity() const override { return local; }
  bool MovementInProgress() const override { return ratio > 0; }
  bool IsTargetSuitable(Kelmont::AI::Target* t) const override { return t != nullptr; }
  // Kept apart from the velocity so that a test can vary direction and blend strength
  // independently; zero also reports the unit as standing still.
  float ratio = 0;
  Vector3 local;
};

// Every parameter the handler knows; Run and Fall carry the state sender so speeds apply.
constexpr const char* kFull = R"({
  "parameters": [{"name": "VelocityX", "type": "Float"}, {"name": "VelocityZ", "type": "Float"},
                 {"name": "WalkIndex", "type": "Float"}, {"name": "Interact", "type": "Trigger"},
                 {"name": "Interaction", "type": "Bool"}, {"name": "Death", "type": "Trigger"}],
  "clips": [{"name": "Fall", "length": 1, "events": [{"time": 1, "step": "OnAnimationEvent", "argument": "DeathEnd"}]}],
  "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [
    {"name": "Idle", "behaviours": [{"type": "StateMachineEventSender"}]},
    {"name": "Run", "behaviours": [{"type": "StateMachineEventSender"}]},
    {"name": "Fall", "clip": "Fall", "behaviours": [{"type": "StateMachineEventSender"}]}],
    "anyStateTransitions": [{"to": "Fall", "conditions": [{"parameter": "Death", "mode": "Trigger"}]}]}]})";
// Has VelocityZ alone, so interaction, death, VelocityX and the walk variant find no parameter to
// write.
constexpr const char* kBare = R"({"parameters": [{"name": "VelocityZ", "type": "Float"}],
  "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [{"name": "Idle"}]}]})";

class AnimatorHandlerTest : public ::testing::Test {
 protected:
  AnimatorHandlerTest() {
    // Both the type name and the controller files must exist before Unit builds an entity that
    // refers to them.
    platform::ComponentRegistry::Instance().Register<SetMover>("SetMover");
    std::filesystem::create_directories(units.content.Path() / "Anim");
    std::ofstream(units.content.Path() / "Anim/Full.controller.json") << kFull;
    std::ofstream(units.content.Path() / "Anim/Bare.controller.json") << kBare;
  }
  // `handler` is pasted raw into the AnimatorHandler object, so it must be empty or begin with a
  // comma: `, "velocityDampSpeed": 2` adds that field. Each call repoints `mover` and `animator`,
  // so a test with two units must save the first one's pointers.
  AnimatorHandler* Unit(const std::string& controller, const std::string& handler = "") {
    Entity* e = units.Make(R"({"name": "Unit", "components": [{"type": "Health", "maxHealth": 10}, {"type": "SetMover"},
        {"type": "Animator", "controller": "Anim/)" + controller + R"("},
        {"type": "AnimatorHandler")" + handler + "}]}");
    mover = e->GetComponent<SetMover>();
    animator = e->GetComponent<Animator>();
    return e->GetComponent<AnimatorHandler>();
  }
  float Z() const { return animator->GetFloat(AnimatorHandler::VELOCITY_Z_HASH); }
  float X() const { return animator->GetFloat(AnimatorHandler::VELOCITY_X_HASH); }
  void Frame(double seconds = 0.1) { units.world.StepFrame(seconds); }

  test::UnitWorld units;
  SetMover* mover = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorHandlerTest, TheWalkBlendIsTheDirectionInTheUnitsAxesScaledByTheSpeedRatio) {
  Unit("Full");
  struct Case {
    Vector3 local;
    float ratio, x, z;
  };
  // Length drops out before the ratio applies: (0, 0, 3) at 0.5 gives z 0.5, and (-2, 0, 0) at 1
  // gives x -1. A zero vector must give zeros rather than a division by zero, and upward velocity
  // adds nothing to either axis.
  for (Case c : {Case{{0, 0, 3}, 1, 0, 1}, Case{{0, 0, 3}, 0.5f, 0, 0.5f}, Case{{0, 0, 0}, 0, 0, 0},
                 Case{{-2, 0, 0}, 1, -1, 0}, Case{{0, 5, 0}, 1, 0, 0}}) {
    mover->local = c.local;
    mover->ratio = c.ratio;
    Frame();
    EXPECT_FLOAT_EQ(X(), c.x);
    EXPECT_FLOAT_EQ(Z(), c.z);
  }
}

TEST_F(AnimatorHandlerTest, DampingMovesByItsSpeedAndReachingTheTargetKeepsTheLastDampedValue) {
  Unit("Full", R"(, "velocityDampSpeed": 2)");
  mover->local = {0, 0, 1};
  mover->ratio = 1;
  std::vector<float> written;
  for (int i = 0; i < 5; ++i) {
    Frame(0.1);
    written.push_back(Z());
  }
  // Speed 2 over 0.1 s moves the value by 0.2 a frame. The fifth frame writes the target, 1, but
  // the remembered damped value stays at 0.8, so the next step down lands on 0.6 instead of 0.8.
  const std::vector<float> expected{0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(written[i], expected[i], 1e-5f) << i;
  mover->ratio = 0;
  Frame(0.1);
  EXPECT_NEAR(Z(), 0.6f, 1e-5f) << "from the last damped value, 0.8, not from 1";
  units.world.GetTime().SetTimeScale(0);
  Frame(0.1);
  EXPECT_NEAR(Z(), 0.6f, 1e-5f) << "frozen while time stands still";
}

TEST_F(AnimatorHandlerTest, WritesOnlyParametersTheControllerHas) {
  AnimatorHandler* handler = Unit("Bare");
  handler->Interact();
  handler->Interaction(true);
  // More than the unit's 10 health, so it dies while its controller has no Death trigger to set.
  handler->GetEntity().GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  mover->local = {0, 0, 1};
  mover->ratio = 1;
  Frame();
  EXPECT_FLOAT_EQ(Z(), 1);
  EXPECT_FALSE(animator->GetBool(AnimatorHandler::INTERACTION_HASH));
}

TEST_F(AnimatorHandlerTest, EachActivationDrawsAWholeWalkVariantOnlyWhenTheControllerHasOne) {
  platform::Random::Seed(7);
  Unit("Bare");
  // The first number after the seed if building the unit drew nothing. The same seed with the full
  // controller must then yield a different one, since the walk variant has used up a draw.
  const float drawAfterBare = platform::Random::Value();
  platform::Random::Seed(7);
  Unit("Full");
  const float walkIndex = animator->GetFloat(AnimatorHandler::WALK_INDEX_HASH);
  EXPECT_EQ(walkIndex, std::floor(walkIndex));
  EXPECT_GE(walkIndex, 0);
  EXPECT_LE(walkIndex, 9);
  EXPECT_NE(platform::Random::Value(), drawAfterBare) << "the variant took a draw from the game's stream";
}

TEST_F(AnimatorHandlerTest, DeathPlaysTheFallAndItsEndRunsTheOneShotListenersOnce) {
  AnimatorHandler* handler = Unit("Full");
  std::vector<std::string> calls;
  handler->AddListenerToAnimationEvent("DeathEnd", [&] { calls.push_back("first"); });
  handler->AddListenerToAnimationEvent("DeathEnd", [&] { calls.push_back("second"); });
  handler->AddListenerToAnimationEvent("AttackHit", [&] { calls.push_back("hit"); });
  handler->AddListenerToAnimationEvent(" \t", [&] { calls.push_back("blank"); });
  // Death sets the trigger, the any-state transition enters Fall, and the clip's event at 1 s
  // sends DeathEnd. The 3 s of frames below outlast the clip, and the listeners run in the order
  // they were added.
  handler->GetEntity().GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  for (int i = 0; i < 30; ++i) Frame(0.1);
  EXPECT_TRUE(animator->IsCurrentState("Fall"));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  platform::SendStep(handler->GetEntity(), "OnAnimationEvent", "DeathEnd");
  EXPECT_EQ(calls.size(), 2u) << "one-shot";
}

TEST_F(AnimatorHandlerTest, DeactivationDropsPendingListeners) {
  AnimatorHandler* handler = Unit("Full");
  int ran = 0;
  handler->AddListenerToAnimationEvent("DeathEnd", [&] { ++ran; });
  // Reactivating alone must not bring the listener back, so the event sent afterwards finds
  // nothing to run.
  handler->GetEntity().SetActive(false);
  handler->GetEntity().SetActive(true);
  platform::SendStep(handler->GetEntity(), "OnAnimationEvent", "DeathEnd");
  EXPECT_EQ(ran, 0);
}

TEST_F(AnimatorHandlerTest, EnteringAStateSetsItsSpeedOrOneAndOtherUnitsStatesChangeNothing) {
  // The empty name must match no state, and of the two entries that fit Run the earlier wins,
  // giving 1.6 rather than 3.
  AnimatorHandler* a = Unit("Full", R"(, "playbackSpeedForStates": [{"name": "", "speed": 9},
      {"name": "Base Layer.Run", "speed": 1.6}, {"name": "Run", "speed": 3}])");
  Animator* own = animator;
  Unit("Full");
  Animator* other = animator;
  Frame();
  own->Play("Run");
  Frame();
  EXPECT_FLOAT_EQ(own->Speed(), 1.6f) << "the first entry naming the state, by its full path";
  // If the handler reacted to another unit's state events, this unit's Idle would reset the first
  // one's speed to 1.
  other->Play("Run");
  other->Play("Idle");
  Frame();
  EXPECT_FLOAT_EQ(own->Speed(), 1.6f);
  // Idle has no entry, so the speed must return to 1 instead of keeping Run's 1.6.
  own->Play("Idle");
  Frame();
  EXPECT_FLOAT_EQ(own->Speed(), 1.f);
  (void)a;
}

}  // namespace
