/*
 * Flies movers through a test world and checks where they go, on which tick they step and when
 * their callback runs. MakeMover builds one from JSON settings, Record collects its position
 * changes in steps, Move starts the flight and Frames runs it. The rounds of a loop share one
 * world, so those that read steps clear it first. Frames advances 0.02 s at a time, so a move of
 * 0.2 s takes ten steps and steps[4] is halfway. The main curve sets the progress along the line,
 * and the curvature curves push the path off it sideways and upward.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FlightWorld.h"
#include "game/projectiles/CurvilinearMover.h"

using Kelmont::CurvilinearMover;
using platform::Entity;
using platform::Vector3;
using test::FlightWorld;

namespace {

// Ticks run in activation order, so a probe made before a mover marks the phase the mover's
// step runs in.
const char* g_phase = "";
struct PhaseProbe : platform::Component {
  void OnFixedTick() override { g_phase = "fixed"; }
  void OnFrameTick() override { g_phase = "frame"; }
  void OnLateTick() override { g_phase = "late"; }
};

// Joins the gtest fixture with the flight world, so the tests reach the world, the recorded steps
// and the helpers directly.
class Flight : public ::testing::Test, public FlightWorld {};

}  // namespace

TEST_F(Flight, AMoveWithoutDurationJumpsToTheGoalAndCompletesWithinTheCall) {
  // NaN compares false with everything, so a plain check for zero or less would let it through as
  // a timed move; it has to jump like the other two.
  const float cases[] = {0.f, -1.f, std::numeric_limits<float>::quiet_NaN()};
  for (float duration : cases) {
    steps.clear();
    CurvilinearMover* mover = MakeMover("", {1, 0, 0});
    Record(*mover);
    int completed = 0;
    // The callback has to run before Move returns, which is why the count is read with no frame in
    // between.
    mover->Move(Vector3(4, 2, 6), duration, [&] { ++completed; });
    EXPECT_EQ(completed, 1) << duration;
    EXPECT_EQ(mover->GetEntity().Position(), Vector3(4, 2, 6)) << duration;
    ASSERT_EQ(steps.size(), 1u) << duration;
    EXPECT_EQ(steps[0].current, Vector3(1, 0, 0));
    EXPECT_EQ(steps[0].next, Vector3(4, 2, 6));
    EXPECT_FALSE(mover->MovementInProgress());
    EXPECT_EQ(mover->DirectionAnchor(), nullptr) << "nothing is made for a jump";
    // A jump must leave nothing running that could call back again on a later tick.
    Frames(5);
    EXPECT_EQ(completed, 1) << "once";
  }
}

TEST_F(Flight, ATimedMovePinsTheEndsOfEveryCurve) {
  CurvilinearMover* mover = MakeMover(
      R"("mainCurve": {"keys": [{"time": 0.2, "value": 0.3}, {"time": 0.5, "value": 0.4}, {"time": 0.9, "value": 0.8}]},
         "curvaturesInX": [{"animationCurve": {"keys": [{"time": 0.1, "value": 1}, {"time": 0.7, "value": 2}]}, "curveMultiplier": 1}],
         "curvaturesInY": [{"animationCurve": {"keys": [{"time": 0, "value": 0}, {"time": 1, "value": 2}]}, "curveMultiplier": 1}])");
  // The keys are read straight after this call, so the pinning is part of Move and not of the
  // first step.
  mover->Move(Vector3(0, 0, 10), 1.f, nullptr);

  const auto& main = mover->MainCurve()->Keys();
  ASSERT_EQ(main.size(), 3u);
  // The first key goes from (0.2, 0.3) to (0, 0) and the last from (0.9, 0.8) to (1, 1), so
  // progress covers the whole line whatever was authored.
  EXPECT_EQ(main[0].time, 0.f);
  EXPECT_EQ(main[0].value, 0.f);
  EXPECT_EQ(main[1].time, 0.5f) << "keys between are left as authored";
  EXPECT_EQ(main[1].value, 0.4f);
  EXPECT_EQ(main[2].time, 1.f);
  EXPECT_EQ(main[2].value, 1.f);
  // Offsets are pinned to 0 at both ends: in x the keys (0.1, 1) and (0.7, 2) become (0, 0) and
  // (1, 0), and in y the last value drops from 2 to 0.
  for (const auto* list : {&mover->CurvaturesInX(), &mover->CurvaturesInY()}) {
    const auto& keys = (*list)[0].AnimationCurve()->Keys();
    EXPECT_EQ(keys.front().time, 0.f);
    EXPECT_EQ(keys.front().value, 0.f);
    EXPECT_EQ(keys.back().time, 1.f);
    EXPECT_EQ(keys.back().value, 0.f) << "an offset ends where the line does";
  }
}

TEST_F(Flight, EachUpdateTypeStepsOnItsOwnTickOnly) {
  const struct {
    const char* type;
    const char* phase;
  } cases[] = {{"Normal", "frame"}, {"Late", "late"}, {"Fixed", "fixed"}};
  for (const auto& c : cases) {
    steps.clear();
    // The probe has to be made before the mover, or g_phase would still name the previous phase
    // when the mover steps.
    Make(R"({"name": "Probe"})")->AddComponent<PhaseProbe>();
    CurvilinearMover* mover = MakeMover(std::string(R"("updateType": ")") + c.type + "\"");
    std::vector<std::string> phases;
    // The handler refers to this round's list. That holds because the mover has finished by the
    // end of the round and raises no steps in later ones.
    mover->onBeforeChangingPosition.Subscribe([&](Vector3, Vector3) { phases.push_back(g_phase); });
    mover->Move(Vector3(0, 0, 1), 0.1f, nullptr);
    Frames(10);
    ASSERT_FALSE(phases.empty()) << c.type;
    for (const std::string& p : phases) EXPECT_EQ(p, c.phase) << c.type;
    // At 0.02 s a frame 0.1 s takes five steps, and the other five of the ten frames show that the
    // mover stops there.
    EXPECT_EQ(phases.size(), 5u) << c.type << ": one step per frame, done after 0.1 s";
    EXPECT_FALSE(mover->MovementInProgress()) << c.type;
  }
}

TEST_F(Flight, ArrivesExactlyOnTheFirstStepAtOrAfterTheDuration) {
  for (const char* type : {"Normal", "Fixed"}) {
    steps.clear();
    CurvilinearMover* mover = MakeMover(std::string(R"("updateType": ")") + type + "\"");
    Record(*mover);
    const double start = world.GetTime().time;
    // A negative time marks a callback that has not run, as the world's clock does not go below
    // zero.
    double completedAt = -1;
    mover->Move(Vector3(0, 0, 10), 0.5f, [&] { completedAt = world.GetTime().time; });
    // Sixty frames are one second, twice the duration, so both update types have time to arrive.
    test::StepFrames(world, 60);  // 1/60 s frames: fixed ticks do not line up with them
    ASSERT_GE(completedAt, 0) << type;
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back().next, Vector3(0, 0, 10)) << type;
    EXPECT_GE(completedAt - start, 0.5 - 1e-6) << type;
    // The last step has to land on the goal and the one before it must come earlier than 0.5 s,
    // which together show that arrival is neither early nor a step late.
    const test::Step& before = steps[steps.size() - 2];
    EXPECT_LT(before.time - start, 0.5) << type << ": the step before was still short of the goal";
    EXPECT_FALSE(before.next == Vector3(0, 0, 10)) << type;
  }
}

TEST_F(Flight, UnscaledMovesGoOnAtTimeScaleZeroAndScaledOnesStandStill) {
  const struct {
    const char* settings;
    bool completes;
  } cases[] = {
      {R"("updateType": "Normal", "unscaledTime": true)", true},
      {R"("updateType": "Late", "unscaledTime": true)", true},
      {R"("updateType": "Normal", "unscaledTime": false)", false},
      {R"("updateType": "Fixed", "unscaledTime": true)", false},  // no fixed ticks at all
  };
  for (const auto& c : cases) {
    // The round before may have left another scale, and the move has to begin under normal time.
    world.GetTime().SetTimeScale(1);
    CurvilinearMover* mover = MakeMover(c.settings);
    bool completed = false;
    mover->Move(Vector3(0, 0, 5), 0.2f, [&] { completed = true; });
    world.GetTime().SetTimeScale(0);
    // Thirty frames are half a second of real time, more than the 0.2 s of the move, so an
    // unscaled mover has to be done by then.
    test::StepFrames(world, 30);
    EXPECT_EQ(completed, c.completes) << c.settings;
    EXPECT_EQ(mover->GetEntity().Position() == Vector3(0, 0, 5), c.completes) << c.settings;
    if (!c.completes) {
      EXPECT_EQ(mover->GetEntity().Position(), Vector3()) << c.settings << " moved";
    }
    // Stopping time must pause a move and not drop it, so the remaining movers have to arrive once
    // the scale is back at 1.
    world.GetTime().SetTimeScale(1);
    test::StepFrames(world, 30);
    EXPECT_TRUE(completed) << c.settings << ": goes on once time runs";
  }
}

TEST_F(Flight, TheUpwardOffsetIsWorldUpOrTiltsWithTheLineWhenLocal) {
  // A goal 10 up and 10 ahead; halfway the bump curve gives its full offset of 1.
  const float r = std::sqrt(0.5f);
  const struct {
    bool local;
    Vector3 up;
  } cases[] = {{false, {0, 1, 0}}, {true, {0, r, -r}}};
  // The line to (0, 10, 10) climbs at 45 degrees. World up stays (0, 1, 0), while the local up is
  // perpendicular to the line: (0, 0.707, -0.707).
  for (const auto& c : cases) {
    steps.clear();
    CurvilinearMover* mover = MakeMover(std::string(R"("updateType": "Fixed", "curvatureInLocal": )") +
                                        (c.local ? "true" : "false") + R"(, "curvaturesInY": [)" +
                                        test::Curvature(test::kBump, 1) + "]");
    Record(*mover);
    mover->Move(Vector3(0, 10, 10), 0.2f, nullptr);
    // Two frames more than the ten steps need, so the count below also shows that no step follows
    // the arrival.
    Frames(12);
    ASSERT_EQ(steps.size(), 10u);
    const Vector3 offset = steps[4].next - Vector3(0, 5, 5);  // the fifth of ten steps: halfway
    test::ExpectNear(offset, c.up, 1e-3f, c.local ? "local" : "level");
    // The offset is back at zero at the end of its curve, so both variants land exactly on the
    // goal.
    EXPECT_EQ(mover->GetEntity().Position(), Vector3(0, 10, 10));
  }
}

TEST_F(Flight, AGivenMultiplierReplacesTheAuthoredOneAndZeroSuppressesTheOffset) {
  const struct {
    std::optional<float> given;
    float used;
  } cases[] = {{std::nullopt, 2.f}, {0.f, 0.f}, {3.f, 3.f}};
  // No value keeps the authored 2, whereas 0 counts as a given value and flattens the path. The
  // bump curve peaks halfway, so the multiplier in use can be read there as the offset itself.
  for (const auto& c : cases) {
    steps.clear();
    CurvilinearMover* mover = MakeMover(R"("updateType": "Fixed", "curvaturesInX": [)" + test::Curvature(test::kBump, 2) +
                                        R"(], "curvaturesInY": [)" + test::Curvature(test::kBump, 2) + "]");
    Record(*mover);
    mover->Move(Vector3(0, 0, 10), 0.2f, nullptr, c.given, c.given);
    // The multiplier in use is known as soon as Move returns, before the first step.
    EXPECT_EQ(mover->CurveMultiplierX(), c.used);
    EXPECT_EQ(mover->CurveMultiplierY(), c.used);
    Frames(12);
    ASSERT_EQ(steps.size(), 10u);
    // Level frame towards +z: right is +x, up is +y.
    test::ExpectNear(steps[4].next, Vector3(c.used, c.used, 5), 1e-3f, "halfway");
  }
}

TEST_F(Flight, AFollowedTargetIsMetWhereverItIsAndItsLastPlaceKeptWhenItGoes) {
  for (bool destroyTarget : {false, true}) {
    Entity* target = Make(R"({"name": "Target", "position": [0, 0, 10]})");
    CurvilinearMover* mover = MakeMover(R"("updateType": "Fixed")");
    int completed = 0;
    mover->Move(*target, 0.2f, [&] { ++completed; });
    // The move takes ten steps; the target shifts after four of them, so the mover has to change
    // course in mid-flight.
    Frames(4);
    target->SetPosition({5, 0, 10});
    // This frame lets the mover see the target at (5, 0, 10), which is the place it has to
    // remember if the target is then destroyed.
    Frames(1);
    if (destroyTarget) target->Destroy();
    Frames(1);  // the destruction takes effect at the end of that phase
    if (!destroyTarget) target->SetPosition({5, 0, 20});
    // Six frames have passed and four steps remain, so ten more are ample.
    Frames(10);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(mover->GetEntity().Position(), destroyTarget ? Vector3(5, 0, 10) : Vector3(5, 0, 20))
        << (destroyTarget ? "destroyed" : "moved");
  }
}

TEST_F(Flight, ADeactivatedMoverDropsItsMoveAndStaysIdle) {
  CurvilinearMover* mover = MakeMover();
  int completed = 0;
  mover->Move(Vector3(0, 0, 10), 0.2f, [&] { ++completed; });
  Frames(3);
  // Switching off and on with no frame between must already drop the move; being active again does
  // not revive it.
  mover->GetEntity().SetActive(false);
  mover->GetEntity().SetActive(true);
  const Vector3 where = mover->GetEntity().Position();
  // Twenty frames are twice the whole duration, so a move that had survived would have arrived and
  // called back.
  Frames(20);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(mover->MovementInProgress());
  EXPECT_EQ(mover->GetEntity().Position(), where);
  ASSERT_NE(mover->DirectionAnchor(), nullptr);
  EXPECT_EQ(mover->DirectionAnchor()->Parent(), &mover->GetEntity()) << "the anchor stays for the next move";
}

TEST_F(Flight, ASecondMoveRestartsFromWhereTheEntityIsAndDropsTheFirstCallback) {
  CurvilinearMover* mover = MakeMover(R"("updateType": "Fixed")");
  Record(*mover);
  std::vector<std::string> calls;
  mover->Move(Vector3(0, 0, 10), 0.2f, [&] { calls.push_back("first"); });
  Frames(3);
  // Place and anchor are noted before the second move, to show that it starts from here and makes
  // no new anchor.
  const Vector3 there = mover->GetEntity().Position();
  Entity* anchor = mover->DirectionAnchor();
  // With the list cleared, its first entry belongs to the second move.
  steps.clear();
  mover->Move(Vector3(10, 0, 0), 0.2f, [&] { calls.push_back("second"); });
  Frames(15);
  EXPECT_EQ(calls, std::vector<std::string>{"second"});
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front().current, there);
  EXPECT_EQ(mover->GetEntity().Position(), Vector3(10, 0, 0));
  EXPECT_EQ(mover->DirectionAnchor(), anchor) << "made once, kept";
  // A single child means that the second move added no further anchor beside the first.
  EXPECT_EQ(mover->GetEntity().ChildCount(), 1u);
}

TEST_F(Flight, LosingTheAnchorMidMoveCompletesTheMoveWithItsCallback) {
  CurvilinearMover* mover = MakeMover();
  int completed = 0;
  mover->Move(Vector3(0, 0, 10), 1.f, [&] { ++completed; });
  Frames(2);
  // About five frames, a tenth of the 1 s duration, pass in this test, so the completion can come
  // from the lost anchor and not from arriving.
  mover->DirectionAnchor()->Destroy();
  Frames(3);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(mover->MovementInProgress());
}

TEST_F(Flight, AMoverMissingCurvesStillEndsOnItsGoal) {
  // Settings that lack a curve, its keys or the whole list; the goal and the callback must not
  // depend on any of them.
  struct Case {
    const char* settings;
    bool bends;  // the line is pushed sideways on the way
  };
  const Case cases[] = {
      {R"("mainCurve": null)", false},
      {R"("curvaturesInX": [], "curvaturesInY": [])", false},
      {R"("curvaturesInX": [{"curveMultiplier": 4}], "curvaturesInY": [{"curveMultiplier": 4}])", false},
      // Curves too short to pin: one key holds its value for ever, no keys read 0; the last
      // step still lands on the goal.
      {R"("mainCurve": {"keys": [{"time": 0.5, "value": 0.3}]})", false},
      {R"("mainCurve": {"keys": []})", false},
      {R"("curvaturesInX": [{"animationCurve": {"keys": [{"time": 0.5, "value": 5}]}, "curveMultiplier": 1}])", true},
      {R"("curvaturesInY": [{"animationCurve": {"keys": []}, "curveMultiplier": 1}])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    steps.clear();
    CurvilinearMover* mover = MakeMover(std::string(R"("updateType": "Fixed", )") + c.settings);
    Record(*mover);
    bool completed = false;
    mover->Move(Vector3(0, 0, 10), 0.2f, [&] { completed = true; });
    // The move needs ten steps, and the last one has to set the goal itself whatever the curves
    // say.
    Frames(12);
    EXPECT_TRUE(completed);
    EXPECT_EQ(mover->GetEntity().Position(), Vector3(0, 0, 10));
    ASSERT_FALSE(steps.empty());
    if (c.bends) {
      // A single key with the value 5 and a multiplier of 1 gives the full sideways offset from
      // the first step on, since there is no second key to bring it back to zero.
      EXPECT_EQ(steps.front().next.x, 5.f);
    } else {
      for (const auto& s : steps) EXPECT_EQ(s.next.x, 0.f) << "nothing to bend the line";
    }
  }
}
