/*
 * The tests start tweens through the World's TweenSystem, step frames and compare the entity's
 * position, the handle's state and the order of callbacks noted in log. A tween moves by scaled
 * game time from the frame after it was started, ends exactly on its target and then runs its
 * callback. An entity has one running move at a time: a new MoveTo ends the one before it without
 * its callback. Frames last a sixtieth of a second, so a one-second tween takes 60 of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/effects/Tween.h"
#include "support/Frames.h"

using namespace platform;
using test::kFrame;

namespace {

void ExpectAt(const Entity& e, Vector3 expected, const std::string& what = "") {
  Vector3 p = e.Position();
  EXPECT_NEAR(p.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(p.y, expected.y, 1e-4f) << what;
  EXPECT_NEAR(p.z, expected.z, 1e-4f) << what;
}

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    world.CreateScene("Test");
    shelter = world.CreateEntity("Shelter");
  }
  World world;
  TweenSystem& tweens = world.Service<TweenSystem>();
  Entity* shelter;
  std::vector<std::string> log;
};

TEST_F(TweenTest, EachEasingShapesTheWayAndArrivesExactly) {
  struct Case { Ease ease; float atHalf; };
  for (Case c : {Case{Ease::Linear, 5.f}, Case{Ease::InQuad, 2.5f}, Case{Ease::OutQuad, 7.5f},
                 Case{Ease::InOutQuad, 5.f}}) {
    shelter->SetPosition({0, 2, 0});
    TweenHandle h = tweens.MoveTo(*shelter, {10, 2, 0}, 1.f, c.ease);
    test::StepFrames(world, 15);
    // The expected value comes from ApplyEase itself, so this shows only that the tween uses the
    // chosen curve. The fixed numbers at half time pin down the curves: InQuad gives 0.5 squared,
    // or 2.5 of 10, and OutQuad the mirror image, 7.5.
    ExpectAt(*shelter, {10 * ApplyEase(c.ease, 0.25f), 2, 0}, "quarter");
    test::StepFrames(world, 15);
    ExpectAt(*shelter, {c.atHalf, 2, 0}, "half");
    test::StepFrames(world, 29);
    EXPECT_TRUE(h.IsRunning());
    // Holds even for OutQuad, which is slowest at the end: after 59 of 60 frames it stands at
    // about 9.997.
    EXPECT_LT(shelter->Position().x, 10.f);
    world.StepFrame(kFrame);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(shelter->Position(), (Vector3{10, 2, 0})) << "put exactly on the target";
  }
  EXPECT_EQ(ApplyEase(Ease::OutQuad, 0.f), 0.f);
  EXPECT_EQ(ApplyEase(Ease::InOutQuad, 1.f), 1.f);
}

TEST_F(TweenTest, ItMovesFromTheFrameAfterItStartedAndFollowsGameTime) {
  struct Starter : Component {
    std::function<void()> once;
    // The function is emptied before it is called, so one tween is started however many frames
    // follow.
    void OnFrameTick() override { if (once) std::exchange(once, nullptr)(); }
  };
  auto* starter = shelter->AddComponent<Starter>();
  starter->once = [&] { tweens.MoveTo(*shelter, {0, -6, 0}, 1.f, Ease::Linear); };
  world.StepFrame(kFrame);
  ExpectAt(*shelter, {0, 0, 0}, "not in the frame it was started in");
  world.StepFrame(kFrame);
  ExpectAt(*shelter, {0, -6 * kFrame, 0}, "one frame's delta");

  world.GetTime().SetTimeScale(0);
  test::StepFrames(world, 120);
  ExpectAt(*shelter, {0, -6 * kFrame, 0}, "frozen at time scale 0");
  world.GetTime().SetTimeScale(2);
  test::StepFrames(world, 15);  // 0.5 s of game time
  // One frame at scale 1 plus 15 at scale 2 makes 31 sixtieths of a second, so y is -3.1.
  ExpectAt(*shelter, {0, -6 * (kFrame + 0.5), 0}, "twice as fast at scale 2");
}

TEST_F(TweenTest, CompletionRunsOnceAndMayStartTheNextLeg) {
  TweenHandle second;
  tweens.MoveTo(*shelter, {1, 0, 0}, 0.5f, Ease::Linear, [&] {
    log.push_back("first done");
    // The first tween has already put the entity on its target when this runs, so the second leg
    // starts from (1, 0, 0). It does not move until the next frame, which is why 30 more frames
    // finish it.
    second = tweens.MoveTo(*shelter, {1, 1, 0}, 0.5f, Ease::Linear, [&] { log.push_back("second done"); });
  });
  test::StepFrames(world, 29);
  EXPECT_TRUE(log.empty());
  world.StepFrame(kFrame);  // half a second in
  EXPECT_EQ(log, (std::vector<std::string>{"first done"}));
  ExpectAt(*shelter, {1, 0, 0});
  EXPECT_TRUE(second.IsRunning());
  test::StepFrames(world, 30);
  EXPECT_EQ(log, (std::vector<std::string>{"first done", "second done"}));
  ExpectAt(*shelter, {1, 1, 0});
  EXPECT_EQ(tweens.RunningCount(), 0u);
  // A tween that was still writing would pull the entity back to its target.
  shelter->SetPosition({5, 5, 5});
  test::StepFrames(world, 10);
  ExpectAt(*shelter, {5, 5, 5}, "a finished tween writes nothing more");
}

TEST_F(TweenTest, CancelledByHandleByReplacementOrByDestroyingTheEntity) {
  // By handle: stays where it stood, no callback.
  TweenHandle h = tweens.MoveTo(*shelter, {6, 0, 0}, 1.f, Ease::Linear, [&] { log.push_back("handle"); });
  test::StepFrames(world, 30);
  h.Cancel();
  EXPECT_FALSE(h.IsRunning());
  test::StepFrames(world, 60);
  ExpectAt(*shelter, {3, 0, 0});

  // Replacement: the new one starts where the old one was; only the new callback runs.
  TweenHandle old = tweens.MoveTo(*shelter, {3, 10, 0}, 1.f, Ease::Linear, [&] { log.push_back("old"); });
  test::StepFrames(world, 30);
  // The old tween has climbed to y = 5, which is also the new target's y. Height therefore stays
  // at 5 only if the new start is read from the entity's present position; z covers a thirtieth of
  // 6 in one frame, or 0.2.
  TweenHandle now = tweens.MoveTo(*shelter, {3, 5, 6}, 0.5f, Ease::Linear, [&] { log.push_back("new"); });
  EXPECT_FALSE(old.IsRunning());
  EXPECT_TRUE(now.IsRunning());
  EXPECT_EQ(tweens.RunningCount(), 1u);
  world.StepFrame(kFrame);
  ExpectAt(*shelter, {3, 5, 6 * (kFrame / 0.5)}, "from where the old one stood, half way up");
  test::StepSeconds(world, 1);
  ExpectAt(*shelter, {3, 5, 6});

  // Destroyed entity: quietly dropped, the other tween carries on.
  Entity* other = world.CreateEntity("Other");
  TweenHandle gone = tweens.MoveTo(*shelter, {0, 0, 0}, 1.f, Ease::Linear, [&] { log.push_back("gone"); });
  tweens.MoveTo(*other, {0, 0, 4}, 1.f, Ease::Linear, [&] { log.push_back("other"); });
  test::StepFrames(world, 10);
  // From here on shelter is not touched again; the checks use the handle, the other entity and the
  // log.
  shelter->Destroy();
  test::StepSeconds(world, 1.2);
  EXPECT_FALSE(gone.IsRunning());
  ExpectAt(*other, {0, 0, 4});
  EXPECT_EQ(log, (std::vector<std::string>{"new", "other"}));
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

TEST_F(TweenTest, NoDurationArrivesOnTheNextStepButNotWhileFrozen) {
  // With no duration there is no share of time to work out, yet the tween still waits for a step
  // in which game time passes.
  world.GetTime().SetTimeScale(0);
  tweens.MoveTo(*shelter, {2, 0, 0}, 0.f, Ease::OutQuad, [&] { log.push_back("done"); });
  test::StepFrames(world, 3);
  EXPECT_TRUE(log.empty());
  world.GetTime().SetTimeScale(1);
  world.StepFrame(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"done"}));
  ExpectAt(*shelter, {2, 0, 0});
}

TEST_F(TweenTest, ACallbackMayCancelOthersAndReuseTheirSlots) {
  std::vector<Entity*> units;
  for (int i = 0; i < 4; ++i) units.push_back(world.CreateEntity("Unit"));
  TweenHandle victim;
  // With no duration this tween ends in the first step, so its callback changes the list while the
  // system is walking it. The victim is captured by reference because its handle is assigned only
  // after this call.
  tweens.MoveTo(*units[0], {1, 0, 0}, 0.f, Ease::Linear, [&] {
    victim.Cancel();  // frees a slot that is still listed further on in this step
    tweens.MoveTo(*units[2], {0, 3, 0}, 1.f, Ease::Linear, [&] { log.push_back("reused"); });
  });
  victim = tweens.MoveTo(*units[1], {0, 0, 9}, 1.f, Ease::Linear, [&] { log.push_back("victim"); });
  tweens.MoveTo(*units[3], {0, 1, 0}, 1.f, Ease::Linear, [&] { log.push_back("bystander"); });
  test::StepSeconds(world, 1.1);
  // The bystander ends on frame 60. The reused slot's tween was started during frame 1 and first
  // moves in frame 2, so it ends on frame 61 and is logged second.
  EXPECT_EQ(log, (std::vector<std::string>{"bystander", "reused"}));
  ExpectAt(*units[2], {0, 3, 0}, "stepped once per frame, not twice");
  EXPECT_EQ(tweens.RunningCount(), 0u);
}

}  // namespace
