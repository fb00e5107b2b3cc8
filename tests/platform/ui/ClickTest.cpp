/*
 * Feeds scripted pointer states into a small UI world and checks which element reacts. Each test
 * builds buttons or a slider at known coordinates, queues presses and releases, and steps enough
 * frames for them to be taken in. Click counters then show who received the pointer, which depends
 * on draw order, raycast flags, activity and canvas sorting.
 */
#include <gtest/gtest.h>

#include <memory>

#include "UiTestSupport.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/UiSpace.h"
#include "platform/input/ScriptedPointer.h"
#include "support/Frames.h"

using namespace platform;

namespace {

struct ClickWorld : test::UiWorld {
  ClickWorld() {
    // The input service takes ownership of the device. The raw pointer kept here is for pushing
    // states and is valid only while the service holds that device.
    auto device = std::make_unique<ScriptedPointer>();
    pointer = device.get();
    world.Service<PointerInput>().SetDevice(std::move(device));
  }
  // With anchors and pivot at zero, position is the button's corner: {100, 100} with size {200,
  // 80} covers x 100 to 300 and y 100 to 180. The counter is captured by reference, so it must be
  // alive whenever a click can happen.
  Button& MakeButton(const char* name, Entity* parent, Vector2 position, Vector2 size, int& clicks) {
    UiRect& r = Element(name, parent, {0, 0}, {0, 0}, {0, 0}, position, size);
    r.GetEntity().AddComponent<Image>();
    Button* b = r.GetEntity().AddComponent<Button>();
    b->onClick.Subscribe([&clicks] { ++clicks; });
    return *b;
  }
  // Steps one frame for each of the two queued states, the ratio that the longer scripted drags
  // below keep as well.
  void Tap(Vector2 at) {
    pointer->Push(true, at);
    pointer->Push(false, at);
    test::StepFrames(world, 2);
  }
  ScriptedPointer* pointer;
};

TEST(Click, PressAndReleaseOverAButtonClicksItOnce) {
  ClickWorld w;
  int clicks = 0;
  w.MakeButton("B", nullptr, {100, 100}, {200, 80}, clicks);
  w.pointer->Push(true, {150, 120});
  test::StepFrames(w.world, 1);
  EXPECT_EQ(clicks, 0);  // not on the press
  // Moves a little before the release: a click needs both ends over the same button, not the same
  // point.
  w.pointer->Push(true, {160, 130});
  w.pointer->Push(false, {160, 130});
  test::StepFrames(w.world, 2);
  EXPECT_EQ(clicks, 1);
  test::StepFrames(w.world, 3);
  EXPECT_EQ(clicks, 1);
}

TEST(Click, TheTopmostElementGetsThePointer) {
  ClickWorld w;
  int lower = 0, upper = 0, child = 0;
  // Lower covers 100 to 300 on both axes and Upper 150 to 350, so {200, 200} lies in both. Child
  // starts 10 inside Lower's corner and covers 110 to 130, clear of Upper. {120, 290} is left of
  // Upper and outside Child.
  Button& a = w.MakeButton("Lower", nullptr, {100, 100}, {200, 200}, lower);
  w.MakeButton("Upper", nullptr, {150, 150}, {200, 200}, upper);  // later sibling: drawn on top
  w.MakeButton("Child", &a.GetEntity(), {10, 10}, {20, 20}, child);
  w.Tap({200, 200});  // where the two siblings overlap
  EXPECT_EQ(upper, 1);
  EXPECT_EQ(lower, 0);
  w.Tap({115, 115});  // the child lies over its parent
  EXPECT_EQ(child, 1);
  // A click on the child is not passed on to the parent button beneath it.
  EXPECT_EQ(lower, 0);
  w.Tap({120, 290});  // only the lower one
  EXPECT_EQ(lower, 1);
}

TEST(Click, AnImageOverAButtonBlocksItAndAnInactiveOneDoesNot) {
  ClickWorld w;
  int clicks = 0;
  w.MakeButton("B", nullptr, {100, 100}, {200, 200}, clicks);
  // Anchors from 0 to 1 with no extra size stretch the panel over its whole parent, and being
  // created later puts it above the button.
  UiRect& panel = w.Element("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  panel.GetEntity().AddComponent<Image>();
  w.Tap({150, 150});
  EXPECT_EQ(clicks, 0);
  panel.GetEntity().GetComponent<Image>()->SetRaycastTarget(false);
  w.Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  // Made a raycast target again first, so only its being inactive can explain the next click
  // getting through.
  panel.GetEntity().GetComponent<Image>()->SetRaycastTarget(true);
  panel.GetEntity().SetActive(false);
  w.Tap({150, 150});
  EXPECT_EQ(clicks, 2);
}

TEST(Click, NoClickWhenReleasedElsewhereOrNotInteractable) {
  ClickWorld w;
  int clicks = 0, other = 0;
  Button& b = w.MakeButton("B", nullptr, {100, 100}, {100, 100}, clicks);
  w.MakeButton("Other", nullptr, {400, 100}, {100, 100}, other);
  // Pressed on one button and released on the other: the first misses its release and the second
  // its press, so neither clicks.
  w.pointer->Push(true, {150, 150});
  w.pointer->Push(true, {450, 150});
  w.pointer->Push(false, {450, 150});
  test::StepFrames(w.world, 3);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(other, 0);
  b.SetInteractable(false);
  w.Tap({150, 150});
  EXPECT_EQ(clicks, 0);
  // Interactable again, so the tap is now a valid click that merely finds no subscriber.
  b.SetInteractable(true);
  b.onClick.UnsubscribeAll();
  w.Tap({150, 150});
  EXPECT_EQ(clicks, 0);
}

TEST(Click, OverlaysAreAboveWorldCanvasesAndHigherSortOrdersAboveLower) {
  ClickWorld w;
  Entity* camEntity = w.world.CreateEntity("Camera");
  camEntity->SetPosition({0, 0, -10});
  Camera* cam = camEntity->AddComponent<Camera>();
  Entity* worldCanvas = w.world.CreateEntity("WorldCanvas");
  auto* wc = worldCanvas->AddComponent<Canvas>();
  wc->SetWorldSpace(true);
  wc->SetWorldCamera(cam);
  worldCanvas->GetComponent<UiRect>()->SetSizeDelta({4, 4});
  int inWorld = 0, onScreen = 0, onTop = 0;
  Button* wb = worldCanvas->AddComponent<Button>();
  wb->onClick.Subscribe([&] { ++inWorld; });
  // Every tap in this test hits the same point, so the canvas order alone decides who gets it.
  w.Tap({640, 360});
  EXPECT_EQ(inWorld, 1);

  w.MakeButton("Screen", nullptr, {600, 300}, {100, 100}, onScreen);
  w.Tap({640, 360});
  EXPECT_EQ(onScreen, 1);
  EXPECT_EQ(inWorld, 1);

  Entity* second = w.world.CreateEntity("Second");
  second->AddComponent<Canvas>()->SetSortOrder(5);
  w.world.CreateEntity("Top", second)->AddComponent<Button>()->onClick.Subscribe([&] { ++onTop; });
  second->SetActive(false);
  second->SetActive(true);
  UiRect::Of(*second->Child(0)).SetSizeDelta({50, 50});
  // Sort order 10 beats the second canvas's 5, so the screen button wins. Back at 0 it loses, and
  // the top button gets its first click.
  w.canvas->SetSortOrder(10);
  w.Tap({640, 360});
  EXPECT_EQ(onScreen, 2);
  w.canvas->SetSortOrder(0);
  w.Tap({640, 360});
  EXPECT_EQ(onTop, 1);
}

TEST(Click, ClicksWorkWhileGameTimeStandsStill) {
  ClickWorld w;
  int clicks = 0;
  w.MakeButton("B", nullptr, {0, 0}, {100, 100}, clicks);
  // Frames are still stepped at scale 0, and the pointer has to be handled by them and not by game
  // time.
  w.world.GetTime().SetTimeScale(0);
  w.Tap({50, 50});
  EXPECT_EQ(clicks, 1);
}

TEST(Click, DraggingASliderSetsItsValueAlongItsWidth) {
  ClickWorld w;
  UiRect& r = w.Element("S", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 20});
  Slider* s = r.GetEntity().AddComponent<Slider>();
  s->SetMaxValue(10);
  r.GetEntity().AddComponent<Image>();
  std::vector<float> seen;
  s->onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
  // The slider spans x 100 to 300 with a maximum of 10: 150 is a quarter of the way, giving 2.5,
  // and 250 is three quarters, giving 7.5. 900 would be four times the width and is held at 10.
  // The release at the same spot reports no further change.
  w.pointer->Push(true, {150, 110});
  w.pointer->Push(true, {250, 110});
  w.pointer->Push(true, {900, 110});  // beyond the end: clamped
  w.pointer->Push(false, {900, 110});
  test::StepFrames(w.world, 4);
  EXPECT_EQ(seen, (std::vector<float>{2.5f, 7.5f, 10}));
}

}  // namespace
