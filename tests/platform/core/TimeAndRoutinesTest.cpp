/*
 * Checks game time, real time, and the routines and delayed steps that wait on them. Counter
 * supplies the observations: it counts fixed ticks, logs late ticks and can run a closure from
 * inside a frame tick. Record makes a routine that waits on one awaitable and then logs its tag,
 * so the log shows when each wait ended. Routines belong to the component that started them and
 * stop when it is deactivated or destroyed; several tests check that the right ones stop and that
 * none is left running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;
using test::kFrame;

namespace {

struct Counter : Component {
  int fixed = 0;
  // Late ticks are logged while this is set. Tests that compare the log with routine tags alone
  // set it to null.
  std::vector<std::string>* log = nullptr;
  std::function<void()> onFrame;
  void OnFixedTick() override { ++fixed; }
  // Empties the member before the call, so the closure runs once and may store a new one for the
  // next frame without having it wiped.
  void OnFrameTick() override { if (onFrame) std::exchange(onFrame, nullptr)(); }
  void OnLateTick() override { if (log) log->push_back("late"); }
};

class TimeAndRoutinesTest : public ::testing::Test {
 protected:
  TimeAndRoutinesTest() {
    world.CreateScene("Test");
    owner = world.CreateEntity("Owner")->AddComponent<Counter>();
    owner->log = &log;
  }
  // Tag and awaitable are taken by value so that they live in the coroutine's own frame;
  // references could dangle once the call has returned and the routine is still waiting.
  Routine Record(std::string tag, auto awaitable) {
    co_await awaitable;
    log.push_back(tag);
  }
  World world;
  Counter* owner;
  std::vector<std::string> log;
};

TEST_F(TimeAndRoutinesTest, FixedTicksFollowGameTime) {
  struct Case { float scale; int frames; int expected; };
  // Each case but the frozen one covers one second of game time, and the expected 50 ticks follow
  // from fixed steps of 0.02 s. At double speed 30 frames are enough, at half speed it takes 120.
  for (Case c : {Case{1, 60, 50}, Case{0, 60, 0}, Case{2, 30, 50}, Case{0.5f, 120, 50}}) {
    owner->fixed = 0;
    world.GetTime().SetTimeScale(c.scale);
    // Time runs on from case to case, so each one is measured as a difference.
    double before = world.GetTime().time;
    test::StepFrames(world, c.frames);
    EXPECT_EQ(owner->fixed, c.expected) << "scale " << c.scale;
    EXPECT_NEAR(world.GetTime().time - before, c.frames * kFrame * c.scale, 1e-6);
  }
}

TEST_F(TimeAndRoutinesTest, LongFramesAreClampedAndRealTimeIgnoresTheScale) {
  world.GetTime().SetTimeScale(0);
  world.StepFrame(2.0);
  // With the scale at 0 the whole 2 s count as real time and none as game time.
  EXPECT_DOUBLE_EQ(world.GetTime().realtime, 2.0);
  EXPECT_DOUBLE_EQ(world.GetTime().time, 0.0);
  world.GetTime().SetTimeScale(1);
  world.StepFrame(2.0);
  // A single frame moves game time by a third of a second at most, however long it took. This
  // keeps one long frame from causing a long run of fixed ticks.
  EXPECT_NEAR(world.GetTime().time, 1.0 / 3.0, 1e-6);
  world.GetTime().SetTimeScale(-1);  // refused
  // A negative scale leaves the previous value in force.
  EXPECT_EQ(world.GetTime().TimeScale(), 1.0f);
}

TEST_F(TimeAndRoutinesTest, TheSpeedFactorMultipliesGameTimeOnTopOfTheScale) {
  owner->log = nullptr;
  struct Case { float scale; float speed; int frames; int fixedTicks; };
  // Scale and speed multiply: 0.5 at speed 2 behaves like 1, so 60 frames give 50 fixed ticks. A
  // scale of 0 stays frozen at any speed.
  for (Case c : {Case{1, 2, 30, 50}, Case{0.5f, 2, 60, 50}, Case{0, 2, 60, 0}, Case{1, 1, 60, 50}}) {
    owner->fixed = 0;
    world.GetTime().SetTimeScale(c.scale);
    world.GetTime().SetSpeedFactor(c.speed);
    const double gameBefore = world.GetTime().time, realBefore = world.GetTime().realtime;
    test::StepFrames(world, c.frames);
    const Time& t = world.GetTime();
    EXPECT_EQ(t.TimeScale(), c.scale) << "the game's own scale is left as it set it";
    EXPECT_EQ(owner->fixed, c.fixedTicks) << "scale " << c.scale << " speed " << c.speed;
    EXPECT_NEAR(t.time - gameBefore, c.frames * kFrame * c.scale * c.speed, 1e-6);
    EXPECT_NEAR(t.realtime - realBefore, c.frames * kFrame, 1e-9) << "real time ignores both";
    // This delta follows the scale but leaves out the speed factor. At scale 0.5 and speed 2 it is
    // half a frame, while deltaTime is a whole one.
    EXPECT_EQ(t.normalSpeedDeltaTime, static_cast<float>(kFrame) * c.scale);
    EXPECT_EQ(t.deltaTime, t.normalSpeedDeltaTime * c.speed);
  }
  // Set to a value other than 1, so that a refused value can be told from a reset to normal speed.
  world.GetTime().SetSpeedFactor(2);
  for (float refused : {0.f, -1.f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    world.GetTime().SetSpeedFactor(refused);
    EXPECT_EQ(world.GetTime().SpeedFactor(), 2.f) << refused;
  }

  // Waits on real time keep their length; waits on game time pass twice as fast.
  world.GetTime().SetTimeScale(1);
  owner->StartRoutine(Record("game", WaitGameSeconds{1}));
  owner->StartRoutine(Record("real", WaitRealSeconds{1}));
  // At speed 2 these 0.6 real seconds are 1.2 game seconds, so the game wait of 1 is over and the
  // real one is not. Another 0.5 brings real time to 1.1.
  test::StepSeconds(world, 0.6);
  EXPECT_EQ(log, std::vector<std::string>{"game"});
  test::StepSeconds(world, 0.5);
  EXPECT_EQ(log, (std::vector<std::string>{"game", "real"}));
}

TEST_F(TimeAndRoutinesTest, EveryAwaitableWakesAtItsPoint) {
  // Started from a frame tick, as game code does.
  owner->onFrame = [&] {
    owner->StartRoutine(Record("next", NextFrame{}));
    owner->StartRoutine(Record("end", EndOfFrame{}));
  };
  world.StepFrame(kFrame);
  // The end-of-frame wait ends after late ticks of the same frame; the frame wait on the next.
  EXPECT_EQ(log, (std::vector<std::string>{"late", "end"}));
  log.clear();
  world.StepFrame(kFrame);
  // The wait for the next frame ends before that frame's late ticks, so "next" stands ahead of
  // "late".
  EXPECT_EQ(log, (std::vector<std::string>{"next", "late"}));

  log.clear();
  world.GetTime().SetTimeScale(0);
  owner->StartRoutine(Record("game", WaitGameSeconds{0.5f}));
  owner->StartRoutine(Record("real", WaitRealSeconds{0.5f}));
  bool flag = false;
  // The condition reads flag by reference, so the change made further down is seen when the
  // condition is next asked.
  owner->StartRoutine(Record("cond", WaitUntilTrue{[&] { return flag; }}));
  test::StepSeconds(world, 1.0);
  // Counted instead of compared as a whole, because the owner's late ticks fill the same log.
  EXPECT_EQ(std::count(log.begin(), log.end(), "real"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "game"), 0) << "game time stands still";
  EXPECT_EQ(std::count(log.begin(), log.end(), "cond"), 0);
  flag = true;
  world.GetTime().SetTimeScale(1);
  // Game time moves again, and 0.6 s is enough for the wait of 0.5 s that had made no progress
  // while the scale was 0.
  test::StepSeconds(world, 0.6);
  EXPECT_EQ(std::count(log.begin(), log.end(), "game"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "cond"), 1);
  EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(TimeAndRoutinesTest, RoutinesStopWithTheirOwnerAndDoNotResume) {
  RoutineHandle h = owner->StartRoutine(Record("a", WaitGameSeconds{0.1f}));
  EXPECT_TRUE(h.IsRunning());
  // Deactivating stops the routine at once, with no frame in between. Switching the entity on
  // again must not bring it back.
  owner->GetEntity().SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  owner->GetEntity().SetActive(true);
  test::StepSeconds(world, 0.5);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "a") == log.end());

  RoutineHandle viaHandle = owner->StartRoutine(Record("b", NextFrame{}));
  viaHandle.Stop();
  RoutineHandle viaDestroy = owner->StartRoutine(Record("c", NextFrame{}));
  // The routine has to end with its component, and the handle must still give an answer after the
  // component is gone.
  owner->Destroy();
  world.FlushDestroyed();
  test::StepFrames(world, 3);
  EXPECT_FALSE(viaDestroy.IsRunning());
  EXPECT_TRUE(std::find(log.begin(), log.end(), "b") == log.end());
  EXPECT_TRUE(std::find(log.begin(), log.end(), "c") == log.end());
}

TEST_F(TimeAndRoutinesTest, ARoutineMayDeactivateItsOwnOwner) {
  // Takes its inputs as parameters and not as captures: parameters are copied into the coroutine's
  // frame, while captures stay in the lambda object and are lost if that goes first.
  auto selfStop = [](Counter* c, std::vector<std::string>* log) -> Routine {
    co_await NextFrame{};
    c->GetEntity().SetActive(false);  // stops this very routine while it runs
    log->push_back("after");          // the step finishes, nothing runs after its next wait
    co_await NextFrame{};
    log->push_back("never");
  };
  owner->log = nullptr;
  RoutineHandle h = owner->StartRoutine(selfStop(owner, &log));
  test::StepFrames(world, 3);
  EXPECT_EQ(log, std::vector<std::string>{"after"});
  EXPECT_FALSE(h.IsRunning());
  // Nothing may be left registered, although the stop came from inside the routine being stopped.
  EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(TimeAndRoutinesTest, EachOwnerStopsItsOwnRoutinesWhileTheirPlacesAreReusedByOthers) {
  Counter* other = world.CreateEntity("Other")->AddComponent<Counter>();
  owner->log = nullptr;
  // Starts a routine that either ends on the next frame or waits one game second, which outlasts
  // the steps taken before the owners are switched off.
  auto start = [&](Counter* on, const char* tag, bool nextFrame) {
    return nextFrame ? on->StartRoutine(Record(tag, NextFrame{})) : on->StartRoutine(Record(tag, WaitGameSeconds{1}));
  };
  start(owner, "a1", true);
  RoutineHandle a2 = start(owner, "a2", false), a3 = start(owner, "a3", false), a4 = start(owner, "a4", false);
  RoutineHandle b1 = start(other, "b1", false);
  world.StepFrame(kFrame);                       // the owner's first one ends
  RoutineHandle b2 = start(other, "b2", false);  // in the place it had
  RoutineHandle a5 = start(owner, "a5", false);  // joining behind a new first
  a3.Stop();                                     // one from the middle
  a5.Stop();                                     // the last
  RoutineHandle a6 = start(owner, "a6", false);  // joining behind a new last
  EXPECT_EQ(log, std::vector<std::string>{"a1"});

  // Must stop exactly the owner's routines, including those started after others had ended or been
  // stopped, and none of the other component's.
  owner->GetEntity().SetActive(false);
  for (const RoutineHandle& h : {a2, a4, a6}) EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(b1.IsRunning());
  EXPECT_TRUE(b2.IsRunning());

  owner->GetEntity().SetActive(true);
  // Started after the owner's earlier ones were stopped, it shows that the owner can begin anew
  // and that stopping the other owner's routines leaves it alone.
  RoutineHandle a7 = start(owner, "a7", false);
  other->GetEntity().SetActive(false);
  EXPECT_FALSE(b1.IsRunning());
  EXPECT_FALSE(b2.IsRunning());
  EXPECT_TRUE(a7.IsRunning());
  // Longer than the one-second waits, so a routine that had been missed by the stops would show up
  // in the log.
  test::StepSeconds(world, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "a7"}));
  EXPECT_EQ(world.Routines().RunningCount(), 0u);
}

TEST_F(TimeAndRoutinesTest, TimedInvocationRunsTheNamedStepOnGameTime) {
  int runs = 0;
  owner->RegisterStep("Ping", [&] { ++runs; });
  owner->Invoke("Ping", 0.5f);
  EXPECT_TRUE(owner->IsInvoking("Ping"));
  // The two steps put the 0.5 s delay between them: 0.45 is too early, 0.55 is past it.
  test::StepSeconds(world, 0.45);
  EXPECT_EQ(runs, 0);
  test::StepSeconds(world, 0.1);
  EXPECT_EQ(runs, 1);
  owner->Invoke("Ping", 0.1f);
  owner->CancelInvoke("Ping");
  // Waits well past the 0.1 s delay to show that the cancelled call does not come.
  test::StepSeconds(world, 0.5);
  EXPECT_EQ(runs, 1);
  LogCapture capture;
  // The name has no step, so this must end in an error line and not in a silent loss. Even with no
  // delay, a frame is stepped before the line is looked for.
  owner->Invoke("Missing", 0);
  world.StepFrame(kFrame);
  EXPECT_EQ(capture.Count(LogLevel::Error, "\"Missing\""), 1u);
}

}  // namespace
