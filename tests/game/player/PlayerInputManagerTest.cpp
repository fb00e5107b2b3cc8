/*
 * Drives the joystick input one frame at a time through a scripted pointer and compares the
 * direction events it raises. A press fixes the centre and gives (0, 0), a drag gives the unit
 * vector from that centre, a release gives an empty value, and a value equal to the stored one
 * raises nothing. Joystick sets up the scene, the device, the manager and the listener in that
 * order; JoystickUnderUi adds controls on the screen to show which presses are kept from the
 * joystick. The current instance and the event are static, which is what the tests with a second
 * manager, a next scene and no listeners turn on.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <optional>
#include <vector>

#include "game/player/PlayerInputManager.h"
#include "platform/core/Log.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "support/Frames.h"

using namespace platform;
using Kelmont::Player::PlayerInputManager;

namespace {

using Direction = std::optional<Vector2>;

struct Joystick {
  Joystick() {
    game.world.CreateScene("S");
    auto device = std::make_unique<ScriptedPointer>();
    // The device is handed over to PointerInput, so this raw pointer does not own it and is of use
    // just as long as that device stays installed.
    pointer = device.get();
    game.world.Service<PointerInput>().SetDevice(std::move(device));
    manager = game.world.CreateEntity("Input")->AddComponent<PlayerInputManager>();
    // The listener captures this object's address, so a Joystick has to stay where it was made; a
    // copy would not receive the events.
    PlayerInputManager::InputDirectionChanged.Subscribe([this](Direction d) { events.push_back(d); });
  }
  /// One frame with the pointer held (or not) at `at`; the events it raised.
  std::vector<Direction> Frame(bool held, Vector2 at) {
    // Clearing first makes the result hold this frame's events alone. They are raised while
    // StepFrame runs, so the list is complete when it returns.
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
// One over the square root of two, which is each part of a unit vector at 45 degrees.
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
  // gtest finds this overload by the argument's type and prints the case's words in place of its
  // raw bytes.
  friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.what; }
};
class Drags : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drags, GiveAUnitDirectionFromThePressPoint) {
  const DragCase& c = GetParam();
  Joystick j;
  Vector2 press{300, 200};
  j.Frame(true, press);
  // The zero from the press belongs to the frame before, so exactly one event is left here. An
  // offset of (100, 100) is 141.4 long and gives 0.7071 for each part; 1 pixel and 5000 pixels
  // give full length too, so the distance has no effect on strength.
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
  // Seen from (100, 100) the pointer is at (0, 200), hence (0, 1). A centre that had trailed along
  // to (300, 100) would give a slant to the left.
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
  // This replaces the scripted device, so the frame is stepped by hand below; Frame would push its
  // step to the old one.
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
  // The press starts afresh with (100, 200) as its centre. Its zero differs from the stored (1,
  // 0), and that difference is why an event goes out.
  EXPECT_EQ(j.Frame(true, {100, 200}), Events{Vector2(0, 0)});
  EXPECT_EQ(j.Frame(false, {100, 200}), Events{std::nullopt});
}

/// A joystick under a screen overlay with a few UI elements, each 100 x 100 pixels with its
/// lower-left corner at the given place.
struct JoystickUnderUi : Joystick {
  JoystickUnderUi() {
    // Element uses the canvas as the parent, so it has to exist before the first element is made.
    // The scene is there already, as the base constructor has run.
    canvas = game.world.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    button = Element("Button", {100, 100}).AddComponent<Button>();
    button->onClick.Subscribe([this] { ++clicks; });
    Element("Dead button", {300, 100}).AddComponent<Button>()->SetInteractable(false);
    Element("Slider", {500, 100}).AddComponent<Slider>();
    Element("Plain image", {700, 100});  // catches the pointer, but is no control
  }
  Entity& Element(const char* name, Vector2 lowerLeft) {
    Entity* e = game.world.CreateEntity(name, canvas);
    UiRect& r = UiRect::Of(*e);
    // With anchors and pivot at (0, 0) the anchored position is the element's own lower-left
    // corner, measured from that of the canvas. The button at (100, 100) thus covers 100 to 200 on
    // both axes.
    r.SetAnchors({0, 0}, {0, 0});
    r.SetPivot({0, 0});
    r.SetAnchoredPosition(lowerLeft);
    r.SetSizeDelta({100, 100});
    e->AddComponent<Image>();
    return *e;
  }
  Entity* canvas;
  Button* button;
  int clicks = 0;
};

struct PressCase {
  const char* what;
  Vector2 press;
  bool steers;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }
};
class PressesUnderUi : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressesUnderUi, OnlyAPressOnAControlIsKeptFromTheJoystick) {
  const PressCase& c = GetParam();
  JoystickUnderUi j;
  Events all;
  // The offset (400, 300) is 500 long and gives (0.8, 0.6), and (0, 300) gives (0, 1). Both later
  // points are at a height of 450, above the elements, which end at 200, so the press alone
  // decides whether the hold steers.
  for (Vector2 at : {c.press, c.press + Vector2(400, 300), c.press + Vector2(0, 300)}) {
    auto ev = j.Frame(true, at);
    all.insert(all.end(), ev.begin(), ev.end());
    EXPECT_EQ(j.manager->IsHeld(), c.steers) << c.what;
  }
  auto ev = j.Frame(false, c.press + Vector2(0, 300));
  all.insert(all.end(), ev.begin(), ev.end());
  if (c.steers) {
    EXPECT_EQ(all, (Events{Vector2(0, 0), Vector2(0.8f, 0.6f), Vector2(0, 1), std::nullopt})) << c.what;
  } else {
    EXPECT_EQ(all, Events{}) << c.what << ": the hold stays the control's even once it leaves it";
  }
  EXPECT_FALSE(j.manager->IsHeld());
}

INSTANTIATE_TEST_SUITE_P(Table, PressesUnderUi,
                         ::testing::Values(PressCase{"on a button", {150, 150}, false},
                                           PressCase{"on a slider", {550, 150}, false},
                                           PressCase{"beside the button", {90, 150}, true},
                                           PressCase{"on a button that is not interactable", {350, 150}, true},
                                           PressCase{"on an image that is no control", {750, 150}, true}));

TEST(PlayerInputManager, TheNextPressBesideAControlSteersAgainAndTheButtonStillClicks) {
  JoystickUnderUi j;
  EXPECT_EQ(j.Frame(true, {150, 150}), Events{});
  EXPECT_EQ(j.Frame(false, {150, 150}), Events{});
  EXPECT_EQ(j.clicks, 1) << "the press was the button's";
  // The point is 50 pixels above the button's upper edge, so this press belongs to the joystick.
  EXPECT_EQ(j.Frame(true, {150, 250}), Events{Vector2(0, 0)});
  EXPECT_EQ(j.manager->StartInputPosition(), Vector2(150, 250));
  EXPECT_EQ(j.Frame(true, {150, 150}), Events{Vector2(0, -1)}) << "passing over the button mid-drag steers on";
  EXPECT_EQ(j.manager->PointerPosition(), Vector2(150, 150));
  EXPECT_EQ(j.Frame(false, {150, 150}), Events{std::nullopt});
  EXPECT_EQ(j.clicks, 1) << "a release over a button that was not pressed clicks nothing";
}

TEST(PlayerInputManager, ASecondInstanceDestroysItsOwnEntityAndLogsOnce) {
  Joystick j;
  LogCapture log;
  Entity* second = j.game.world.CreateEntity("Second input");
  Ref<Entity> secondRef = second;
  second->AddComponent<PlayerInputManager>();
  // The extra entity goes away in the course of a frame, and secondRef turns empty once it is
  // gone, so a frame has to pass before the check.
  j.game.world.StepFrame(test::kFrame);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(log.Count(LogLevel::Error, "На сцене уже имеется один PlayerInputManager!"), 1u);
  // Counting errors without a text shows that the message above was the one error logged.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(PlayerInputManager::staticThis.Get(), j.manager);
  // The press has a frame of its own, so the next line sees the drag's event alone; a second live
  // manager would double it.
  j.Frame(true, {0, 0});
  EXPECT_EQ(j.Frame(true, {0, 10}), Events{Vector2(0, 1)});  // exactly one manager reacts
}

TEST(PlayerInputManager, TheNextScenesInstanceRegistersOnceTheOldOneIsGone) {
  Joystick j;
  j.manager->GetEntity().Destroy();
  // The frame carries out the destruction. A manager added before that would still meet the old
  // one and be treated as a second instance.
  j.game.world.StepFrame(test::kFrame);
  LogCapture log;
  auto* next = j.game.world.CreateEntity("Input 2")->AddComponent<PlayerInputManager>();
  EXPECT_EQ(PlayerInputManager::staticThis.Get(), next);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST(PlayerInputManager, WithoutListenersChangesAreStillStored) {
  Joystick j;
  PlayerInputManager::ResetStatics();  // drops the test's listener too
  // The manager was made before the reset, so it is put back by hand as the current instance.
  PlayerInputManager::staticThis = j.manager;
  j.Frame(true, {0, 0});
  j.Frame(true, {10, 0});  // stored as (1, 0), nobody told
  std::vector<Direction> late;
  PlayerInputManager::InputDirectionChanged.Subscribe([&](Direction d) { late.push_back(d); });
  // If (1, 0) had gone unstored while nobody listened, it would count as a change here and reach
  // the late listener.
  j.Frame(true, {20, 0});  // same value as stored: nothing
  j.Frame(true, {0, 10});
  EXPECT_EQ(late, Events{Vector2(0, 1)});
}

}  // namespace
