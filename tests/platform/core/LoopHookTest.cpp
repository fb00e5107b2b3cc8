/*
 * Checks that loop hooks can be removed by handle, also while the hooks are running. The fixture's
 * Add registers a BeforeFrameTick hook that logs its tag, and Frame steps the world once and
 * returns what that frame logged. Each test compares such lists, so both the set of hooks that ran
 * and their order are covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;

namespace {

class RemovableHookTest : public ::testing::Test {
 protected:
  RemovableHookTest() { world.CreateScene("A"); }
  // The tag is logged before the extra action runs, so a hook that removes itself or others has
  // already left its mark.
  HookHandle Add(std::string tag, std::function<void()> also = {}) {
    return world.AddHook(LoopHook::BeforeFrameTick, [this, tag, also] {
      log.push_back(tag);
      if (also) also();
    });
  }
  std::vector<std::string> Frame() {
    log.clear();
    world.StepFrame(test::kFrame);
    return log;
  }
  World world;
  std::vector<std::string> log;
};

using Tags = std::vector<std::string>;

TEST_F(RemovableHookTest, ARemovedHookNoLongerRunsAndTheRestKeepTheirOrder) {
  HookHandle a = Add("a");
  HookHandle b = Add("b");
  Add("c");
  // A hook of another kind. Animation hooks run after the BeforeFrameTick ones, so "anim" comes
  // last in the list.
  HookHandle other = world.AddHook(LoopHook::Animation, [&] { log.push_back("anim"); });
  EXPECT_EQ(Frame(), (Tags{"a", "b", "c", "anim"}));
  world.RemoveHook(b);
  EXPECT_EQ(Frame(), (Tags{"a", "c", "anim"}));
  // A used or empty handle has to do nothing; in particular it must not hit the hook that now
  // follows "a".
  world.RemoveHook(b);             // twice
  world.RemoveHook(HookHandle{});  // none
  world.RemoveHook(other);
  world.RemoveHook(a);
  EXPECT_EQ(Frame(), (Tags{"c"}));
  Add("d");
  EXPECT_EQ(Frame(), (Tags{"c", "d"}));
}

TEST_F(RemovableHookTest, RemovingWhileHooksRunSkipsTheRemovedFromThenOn) {
  // Declared ahead and captured by reference, because the handles get their values only after the
  // closures that use them have been made.
  HookHandle later, self;
  Add("first", [&] { world.RemoveHook(later); });
  self = Add("self", [&] {
    world.RemoveHook(self);
    log.push_back("self still whole");  // its own closure survives until the pass ends
    // Added and removed within the same pass: never runs.
    world.RemoveHook(Add("fleeting"));
    for (int i = 0; i < 64; ++i) Add("added");  // regrows the list under the running pass
  });
  later = Add("later");
  Add("last");
  Tags first = Frame();
  // Four entries come from "first", "self" with its second line, and "last"; "later" was removed
  // before its turn. The 64 added hooks already run in this same pass.
  ASSERT_EQ(first.size(), 4u + 64u);
  EXPECT_EQ((Tags{first.begin(), first.begin() + 4}), (Tags{"first", "self", "self still whole", "last"}));
  EXPECT_EQ(first.back(), "added");
  Tags second = Frame();
  // "self" is gone, so no further hooks are added: "first", "last" and the 64 from before remain.
  ASSERT_EQ(second.size(), 2u + 64u);
  EXPECT_EQ((Tags{second.begin(), second.begin() + 2}), (Tags{"first", "last"}));
}

TEST_F(RemovableHookTest, AHandleOnlyRemovesItsOwnKind) {
  HookHandle frame = Add("frame");
  world.AddHook(LoopHook::Animation, [&] { log.push_back("anim"); });
  HookHandle wrongKind = frame;
  // Leaves the rest of the handle as it was, so it names a hook that does not exist under the
  // other kind. Neither hook may be removed.
  wrongKind.hook = LoopHook::Animation;
  world.RemoveHook(wrongKind);
  EXPECT_EQ(Frame(), (Tags{"frame", "anim"}));
}

}  // namespace
