#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>
#include <vector>

#include "game/player/PlayerInputManager.h"
#include "platform/core/Log.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScriptedPointer.h"
#include "support/Frames.h"

using namespace platform;
using Kelmont::Player::PlayerInputManager;

namespace {

using Direction = std::optional<Vector2>;

struct Joystick {
  Joystick() {
    game.world.CreateScene("S");
    auto device = std::make_unique<ScriptedPointer>();
    pointer = device.get();
    game.world.Service<PointerInput>().SetDevice(std::move(device));
    manager = game.world.CreateEntity("Input")->AddComponent<PlayerInputManager>();
    PlayerInputManager::InputDirectionChanged.Subscribe([this](Direction d) { events.push_back(d); });
  }
  /// One frame with the pointer held (or not) at `at`; the events it raised.
  std::vector<Direction> Frame(bool held, Vector2 at) {
    events.clear();
    pointer->Push(held, at);
    game.world.StepFrame(test::kFrame);
    return events;
  }
  test::GameWorld game;
  ScriptedPointer* pointer;
  PlayerInputManager* manager;
  std::vector<Direction> events;
};

using Events = std::vector<Direction>;
constexpr float kDiag = 0.70710677f;

TEST(PlayerInputManager, APressWithoutMovementGivesZeroAndAReleaseGivesNone) {
  Joystick j;
  EXPECT_EQ(j.Frame(false, {500, 500}), Events{});
  EXPECT_EQ(j.Frame(true, {500, 500}), Events{Vector2(0, 0)});
  EXPECT_EQ(j.Frame(true, {500, 500}), Events{});  // same value: no event
  EXPECT_EQ(j.Frame(false, {500, 500}), Events{std::nullopt});
  EXPECT_EQ(j.Frame(false, {500, 500}), Events{});
}

struct DragCase {
  const char* what;
  Vector2 offset;
  Vector2 expected;
  friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.what; }
};
class Drags : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drags, GiveAUnitDirectionFromThePressPoint) {
  const DragCase& c = GetParam();
  Joystick j;
  Vector2 press{300, 200};
  j.Frame(true, press);
  auto ev = j.Frame(true, press + c.offset);
  ASSERT_EQ(ev.size(), 1u) << c.what;
  ASSERT_TRUE(ev[0].has_value()) << c.what;
  EXPECT_FLOAT_EQ(ev[0]->x, c.expected.x) << c.what;
  EXPECT_FLOAT_EQ(ev[0]->y, c.expected.y) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, Drags,
                         ::testing::Values(DragCase{"100 right and up", {100, 100}, {kDiag, kDiag}},
                                           DragCase{"1 pixel right and up", {1, 1}, {kDiag, kDiag}},
                                           DragCase{"straight down", {0, -40}, {0, -1}},
                                           DragCase{"far left", {-5000, 0}, {-1, 0}}));

TEST(PlayerInputManager, TheCentreStaysAtThePressPointForTheWholeDrag) {
  Joystick j;
  j.Frame(true, {100, 100});
  EXPECT_EQ(j.Frame(true, {200, 100}), Events{Vector2(1, 0)});
  EXPECT_EQ(j.Frame(true, {300, 100}), Events{});  // further along: same direction
  EXPECT_EQ(j.Frame(true, {100, 300}), Events{Vector2(0, 1)});
  EXPECT_EQ(j.Frame(true, {100, 100}), Events{Vector2(0, 0)});  // back on the press point
  EXPECT_EQ(j.Frame(false, {100, 100}), Events{std::nullopt});
  // A new press is a new centre.
  j.Frame(true, {900, 900});
  EXPECT_EQ(j.Frame(true, {900, 950}), Events{Vector2(0, 1)});
}

TEST(PlayerInputManager, APressAndReleaseWithinOneFrameRaisesNothing) {
  Joystick j;
  j.events.clear();
  // The device saw the button go down and up between two frames.
  struct Tap : PointerDevice {
    PointerState Sample() override { return {true, true, false, true, {10, 10}}; }
  };
  j.game.world.Service<PointerInput>().SetDevice(std::make_unique<Tap>());
  j.game.world.StepFrame(test::kFrame);
  EXPECT_EQ(j.events, Events{});
}

TEST(PlayerInputManager, WhileDisabledNothingIsReadAndTheDirectionIsKept) {
  Joystick j;
  j.Frame(true, {100, 100});
  j.Frame(true, {200, 100});
  j.manager->isInputEnabled = false;
  EXPECT_EQ(j.Frame(true, {100, 200}), Events{});
  EXPECT_EQ(j.Frame(false, {100, 200}), Events{});  // the release goes unseen
  EXPECT_EQ(j.Frame(false, {100, 200}), Events{});
  j.manager->isInputEnabled = true;
  EXPECT_EQ(j.Frame(false, {100, 200}), Events{});  // still (1, 0) until the pointer acts
  EXPECT_EQ(j.Frame(true, {100, 200}), Events{Vector2(0, 0)});
  EXPECT_EQ(j.Frame(false, {100, 200}), Events{std::nullopt});
}

TEST(PlayerInputManager, ASecondInstanceDestroysItsOwnEntityAndLogsOnce) {
  Joystick j;
  LogCapture log;
  Entity* second = j.game.world.CreateEntity("Second input");
  Ref<Entity> secondRef = second;
  second->AddComponent<PlayerInputManager>();
  j.game.world.StepFrame(test::kFrame);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(log.Count(LogLevel::Error, "На сцене уже имеется один PlayerInputManager!"), 1u);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(PlayerInputManager::staticThis.Get(), j.manager);
  j.Frame(true, {0, 0});
  EXPECT_EQ(j.Frame(true, {0, 10}), Events{Vector2(0, 1)});  // exactly one manager reacts
}

TEST(PlayerInputManager, TheNextScenesInstanceRegistersOnceTheOldOneIsGone) {
  Joystick j;
  j.manager->GetEntity().Destroy();
  j.game.world.StepFrame(test::kFrame);
  LogCapture log;
  auto* next = j.game.world.CreateEntity("Input 2")->AddComponent<PlayerInputManager>();
  EXPECT_EQ(PlayerInputManager::staticThis.Get(), next);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(PlayerInputManager, WithoutListenersChangesAreStillStored) {
  Joystick j;
  PlayerInputManager::ResetStatics();  // drops the test's listener too
  PlayerInputManager::staticThis = j.manager;
  j.Frame(true, {0, 0});
  j.Frame(true, {10, 0});  // stored as (1, 0), nobody told
  std::vector<Direction> late;
  PlayerInputManager::InputDirectionChanged.Subscribe([&](Direction d) { late.push_back(d); });
  j.Frame(true, {20, 0});  // same value as stored: nothing
  j.Frame(true, {0, 10});
  EXPECT_EQ(late, Events{Vector2(0, 1)});
}

}  // namespace
