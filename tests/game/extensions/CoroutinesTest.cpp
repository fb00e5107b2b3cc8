/*
 * Checks when the wait helpers run their callback: inside the call, later in the same frame, or
 * frames later. It also checks what stops them, namely a missing, destroyed or deactivated owner,
 * or the returned handle. A small component makes the calls from within its frame tick, and the
 * fixture notes the frame of the call and the frame of the callback so the two can be compared.
 * The owner's lifetime is part of each case, because a wait lives no longer than its owner.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "game/extensions/Coroutines.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using Kelmont::Extensions::Coroutines;
using namespace platform;

namespace {

// Runs one action inside its frame tick, so helpers are called mid-frame as the game does.
struct Caller : Component {
  std::function<void()> onFrame;
  // The action is taken out of the member before it runs, so it runs once and may set a new action
  // for the next tick without being overwritten.
  void OnFrameTick() override { if (onFrame) std::exchange(onFrame, nullptr)(); }
};

class CoroutinesTest : public ::testing::Test {
 protected:
  CoroutinesTest() {
    world.CreateScene("Test");
    owner = world.CreateEntity("Owner")->AddComponent<Caller>();
  }
  /// Calls `start` inside the next frame tick; `firedAtFrame` gets the frame the callback ran
  /// in (-1 while it has not), `firedInsideCall` whether it ran before the helper returned.
  void CallDuringNextFrame(std::function<Coroutines::Handle(Kelmont::Extensions::Action)> start) {
    // The starter is copied into the action, because the action is stored in the owner and runs
    // later, during StepFrame.
    owner->onFrame = [this, start] {
      inCall = true;
      handle = start([this] {
        firedAtFrame = world.GetTime().frameCount;
        firedInsideCall = inCall;
      });
      // Cleared as soon as the helper returns, so a callback that runs later in the same frame is
      // not counted as inside the call.
      inCall = false;
      calledAtFrame = world.GetTime().frameCount;
    };
    // Steps the whole frame, so a wait for the end of that frame is also over when this method
    // returns.
    world.StepFrame(test::kFrame);
  }
  World world;
  Caller* owner;
  Coroutines::Handle handle;
  bool inCall = false;
  bool firedInsideCall = false;
  int64_t firedAtFrame = -1;
  int64_t calledAtFrame = -1;
};

TEST_F(CoroutinesTest, NothingToWaitForRunsInsideTheCallUnlessEndOfFrameIsAsked) {
  struct Case { const char* name; std::function<Coroutines::Handle(Caller*, Kelmont::Extensions::Action)> start; bool insideCall; };
  const Case cases[] = {
      {"seconds 0", [](Caller* o, auto cb) { return Coroutines::WaitForSeconds(o, 0, cb); }, true},
      {"seconds -1", [](Caller* o, auto cb) { return Coroutines::WaitForSeconds(o, -1, cb); }, true},
      {"seconds 0 eof", [](Caller* o, auto cb) { return Coroutines::WaitForSeconds(o, 0, true, cb); }, false},
      {"realtime 0", [](Caller* o, auto cb) { return Coroutines::WaitForSecondsRealtime(o, 0, cb); }, true},
      {"realtime 0 eof", [](Caller* o, auto cb) { return Coroutines::WaitForSecondsRealtime(o, 0, true, cb); }, false},
      {"frames 0", [](Caller* o, auto cb) { return Coroutines::WaitForFrames(o, 0, cb); }, true},
      {"frames -3", [](Caller* o, auto cb) { return Coroutines::WaitForFrames(o, -3, cb); }, true},
      {"frames 1", [](Caller* o, auto cb) { return Coroutines::WaitForFrames(o, 1, cb); }, false},
      {"until true", [](Caller* o, auto cb) { return Coroutines::WaitUntil(o, [] { return true; }, cb); }, true},
      {"until none", [](Caller* o, auto cb) { return Coroutines::WaitUntil(o, nullptr, cb); }, true},
      {"until true eof", [](Caller* o, auto cb) { return Coroutines::WaitUntil(o, [] { return true; }, true, cb); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case; otherwise a callback that never came would leave the frame of the case
    // before.
    firedAtFrame = -1;
    CallDuringNextFrame([&](Kelmont::Extensions::Action cb) { return c.start(owner, cb); });
    EXPECT_EQ(firedAtFrame, calledAtFrame) << "runs in the calling frame";
    EXPECT_EQ(firedInsideCall, c.insideCall);
    if (c.insideCall) {
      // The routine ends before the caller gets the handle, so code that keeps it must expect one
      // that is no longer running.
      EXPECT_FALSE(handle.IsRunning()) << "the returned routine has already finished";
    }
  }
}

TEST_F(CoroutinesTest, WaitForFramesCountsTheCallingFrameAsTheFirst) {
  for (int frames : {1, 2, 5}) {
    SCOPED_TRACE(frames);
    firedAtFrame = -1;
    CallDuringNextFrame([&](Kelmont::Extensions::Action cb) { return Coroutines::WaitForFrames(owner, frames, cb); });
    // The calling frame has already been stepped and counts as the first. With 5 frames asked for
    // in frame N, four more are stepped and the callback is due in N + 4.
    test::StepFrames(world, frames - 1);
    EXPECT_EQ(firedAtFrame, calledAtFrame + frames - 1);
    EXPECT_FALSE(firedInsideCall);
  }
}

TEST_F(CoroutinesTest, GameSecondsStandStillAtTimeScaleZeroWhileRealSecondsEndOnTime) {
  int gameFired = 0, realFired = 0;
  world.GetTime().SetTimeScale(0);
  Coroutines::WaitForSeconds(owner, 0.5f, [&] { ++gameFired; });
  Coroutines::WaitForSecondsRealtime(owner, 0.5f, [&] { ++realFired; });
  // Just short of the half second; the next 0.1 takes real time to 0.55 and past it. The game-time
  // wait has made no progress at all, as the last steps show.
  test::StepSeconds(world, 0.45);
  EXPECT_EQ(realFired, 0);
  test::StepSeconds(world, 0.1);
  EXPECT_EQ(realFired, 1);
  test::StepSeconds(world, 5);
  EXPECT_EQ(gameFired, 0);
  world.GetTime().SetTimeScale(1);
  // The wait was only held back, not cancelled: once the scale is 1 again, 0.6 seconds cover the
  // 0.5 asked for.
  test::StepSeconds(world, 0.6);
  EXPECT_EQ(gameFired, 1);
}

TEST_F(CoroutinesTest, WaitUntilChecksOncePerFrameAndFiresOnceTheConditionHolds) {
  bool ready = false;
  int fired = 0;
  Coroutines::WaitUntil(owner, [&] { return ready; }, [&] { ++fired; });
  test::StepFrames(world, 3);
  EXPECT_EQ(fired, 0);
  ready = true;
  // The condition stays true for three frames, yet the callback must come only once.
  test::StepFrames(world, 3);
  EXPECT_EQ(fired, 1);
}

TEST_F(CoroutinesTest, AMissingOrDestroyedOwnerStartsNothing) {
  int fired = 0;
  Ref<Component> none;
  EXPECT_FALSE(Coroutines::WaitForSeconds(none, 0, [&] { ++fired; }).IsRunning());
  Ref<Component> gone(owner);
  owner->GetEntity().Destroy();
  // Destroy only asks for the destruction, so a frame has to pass before the reference reads as
  // empty. A wait of 0 with a live owner would fire at once, which makes the zero count below
  // meaningful.
  world.StepFrame(test::kFrame);
  ASSERT_FALSE(gone);
  EXPECT_FALSE(Coroutines::WaitForFrames(gone, 0, [&] { ++fired; }).IsRunning());
  EXPECT_FALSE(Coroutines::WaitUntil(gone, nullptr, [&] { ++fired; }).IsRunning());
  EXPECT_EQ(fired, 0);
}

TEST_F(CoroutinesTest, AnOwnerAskedToBeDestroyedStillExistsUntilTheEndOfThePhase) {
  // Destroy is asked for first, in the same frame tick; the destruction is carried out when
  // the tick phase ends. A wait with nothing to wait for runs inside the call; one that waits
  // for anything (even the end of this frame) is stopped by the destruction and never runs.
  struct Case { const char* name; std::function<Coroutines::Handle(Caller*, Kelmont::Extensions::Action)> start; bool fires; };
  const Case cases[] = {
      {"seconds 0", [](Caller* o, auto cb) { return Coroutines::WaitForSeconds(o, 0, cb); }, true},
      {"frames 0", [](Caller* o, auto cb) { return Coroutines::WaitForFrames(o, 0, cb); }, true},
      {"until none", [](Caller* o, auto cb) { return Coroutines::WaitUntil(o, nullptr, cb); }, true},
      {"seconds 0 eof", [](Caller* o, auto cb) { return Coroutines::WaitForSeconds(o, 0, true, cb); }, false},
      {"frames 1", [](Caller* o, auto cb) { return Coroutines::WaitForFrames(o, 1, cb); }, false},
      {"seconds 0.1", [](Caller* o, auto cb) { return Coroutines::WaitForSeconds(o, 0.1f, cb); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case destroys its owner, so the next one needs a new one.
    owner = world.CreateEntity("Owner")->AddComponent<Caller>();
    world.StepFrame(test::kFrame);
    // Goes empty when the owner is destroyed, so it can be checked afterwards, unlike the plain
    // pointer.
    Ref<Component> ref(owner);
    int fired = 0;
    bool startedWhileDoomed = false;
    owner->onFrame = [&] {
      ref->GetEntity().Destroy();
      Coroutines::Handle h = c.start(static_cast<Caller*>(ref.Get()), [&] { ++fired; });
      // Tells that the helper accepted the doomed owner: either the callback has already run, or
      // the wait is running and will be stopped later.
      startedWhileDoomed = c.fires ? fired == 1 : h.IsRunning();
    };
    world.StepFrame(test::kFrame);
    EXPECT_TRUE(startedWhileDoomed) << "the owner still existed when the helper was called";
    EXPECT_FALSE(ref) << "destroyed at the end of the tick phase";
    // Well past the longest wait of 0.1 seconds, so one that survived its owner would have fired
    // by now.
    test::StepSeconds(world, 0.5);
    EXPECT_EQ(fired, c.fires ? 1 : 0);
  }
}

TEST_F(CoroutinesTest, DeactivatingTheOwnerCancelsTheWaitForGood) {
  int fired = 0;
  Coroutines::WaitForSeconds(owner, 0.1f, [&] { ++fired; });
  Coroutines::WaitForFrames(owner, 3, [&] { ++fired; });
  // Both waits are under way but not due after one frame, so the deactivation hits them halfway.
  world.StepFrame(test::kFrame);
  owner->GetEntity().SetActive(false);
  test::StepSeconds(world, 0.2);
  owner->GetEntity().SetActive(true);
  // Long enough for either wait to finish if activating the owner again had resumed or restarted
  // it.
  test::StepSeconds(world, 0.5);
  EXPECT_EQ(fired, 0);
}

TEST_F(CoroutinesTest, TheHandleStopsTheWaitAndAMissingCallbackStillWaits) {
  int fired = 0;
  auto handle = Coroutines::WaitForSeconds(owner, 0.1f, [&] { ++fired; });
  // A null callback does not end the wait early. The handle reports it as running until the time
  // is up, so it can serve as a plain timer.
  auto silent = Coroutines::WaitForSeconds(owner, 0.1f, nullptr);
  EXPECT_TRUE(silent.IsRunning());
  handle.Stop();
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(silent.IsRunning());
}

}  // namespace
