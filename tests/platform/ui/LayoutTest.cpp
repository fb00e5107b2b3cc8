/*
 * Checks where anchors, pivot, anchored position and size delta put a rectangle. Elements are
 * mostly built through UiWorld::Element and compared by their world corners, which on an overlay
 * are pixels of the 1280 x 720 screen. Other tests change the parent, the screen size, the canvas
 * mode or the place in the hierarchy and check that the rectangle follows, or feed in unusable
 * numbers and check that the results stay finite.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/Screen.h"

using namespace platform;

namespace {

// Corner 0 is the lower left, 1 the upper left and 2 the upper right. Corners 0 and 2 give the
// extent, and corner 1 catches a wrong winding. Depth isn't compared.
void ExpectCorners(UiRect& r, Vector2 lo, Vector2 hi, const char* what) {
  Vector3 c[4];
  r.GetWorldCorners(c);
  EXPECT_NEAR(c[0].x, lo.x, 1e-3f) << what;
  EXPECT_NEAR(c[0].y, lo.y, 1e-3f) << what;
  EXPECT_NEAR(c[2].x, hi.x, 1e-3f) << what;
  EXPECT_NEAR(c[2].y, hi.y, 1e-3f) << what;
  EXPECT_NEAR(c[1].x, lo.x, 1e-3f) << what;
  EXPECT_NEAR(c[1].y, hi.y, 1e-3f) << what;
}

struct LayoutCase {
  const char* what;
  // `size` is added to the span between the anchors, so it is the plain size only where both
  // anchors meet.
  Vector2 anchorMin, anchorMax, pivot, position, size;
  Vector2 lo, hi;  // screen pixels
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }
};

class OverlayLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OverlayLayout, PlacesTheRectangleOnTheScreen) {
  const LayoutCase& c = GetParam();
  test::UiWorld ui;
  UiRect& r = ui.Element("E", nullptr, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
  ExpectCorners(r, c.lo, c.hi, c.what);
}

// For the margin row, 1280 - 40 = 1240 wide and 720 - 20 = 700 high, centred, gives (20, 10) to
// (1260, 710). Crossed anchors give no negative size: the rectangle shrinks to the point midway
// between them, (640, 360).
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayLayout,
    ::testing::Values(
        LayoutCase{"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335}, {690, 385}},
        LayoutCase{"lower-left corner, pivot lower left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20}, {110, 70}},
        LayoutCase{"upper-right corner, pivot upper right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660}, {1270, 710}},
        LayoutCase{"stretched over the screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1280, 720}},
        LayoutCase{"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10}, {1260, 710}},
        LayoutCase{"stretched across, pinned to the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 640}, {1280, 720}},
        LayoutCase{"crossed anchors collapse", {1, 1}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {640, 360}, {640, 360}}));

TEST(Layout, ChildrenFollowTheirParentRectangle) {
  test::UiWorld ui;
  UiRect& panel = ui.Element("Panel", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200});
  UiRect& fill = ui.Element("Fill", &panel.GetEntity(), {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0});
  UiRect& badge = ui.Element("Badge", &panel.GetEntity(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {20, 20});
  // The anchors cover the left half of the panel's 400 and its full height of 200: 100 + 200 = 300
  // across and 100 + 200 = 300 up.
  ExpectCorners(fill, {100, 100}, {300, 300}, "half of the panel");
  ExpectCorners(badge, {490, 290}, {510, 310}, "on the panel's corner");

  // Growing the panel drags the stretched child with it; the pinned one moves with the corner.
  panel.SetSizeDelta({600, 200});
  ExpectCorners(fill, {100, 100}, {400, 300}, "after the panel grew");
  // The panel's right edge is now 100 + 600 = 700, and the badge keeps 10 to each side of it.
  ExpectCorners(badge, {690, 290}, {710, 310}, "after the panel grew");
}

TEST(Layout, TheOverlayFollowsTheScreenSize) {
  test::UiWorld ui;
  UiRect& full = ui.Element("Full", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ui.world.Service<Screen>().SetSize(800, 600);
  ui.world.Service<UiSystem>().LayoutAll();
  ExpectCorners(full, {0, 0}, {800, 600}, "resized screen");
  ui.world.Service<Screen>().SetSize(0, -5);  // refused
  EXPECT_EQ(ui.world.Service<Screen>().Width(), 800);
}

TEST(Layout, NonFiniteSettingsNeverReachTheLayout) {
  test::UiWorld ui;
  UiRect& r = ui.Element("E", nullptr, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {100, 100});
  // One bad component discards the whole call, good numbers included: y = 5 here and the height of
  // 1 below would otherwise show up in the corners.
  r.SetAnchoredPosition({NAN, 5});
  r.SetSizeDelta({INFINITY, 1});
  r.SetPivot({NAN, NAN});
  r.SetAnchors({NAN, 0}, {1, 1});
  ExpectCorners(r, {10, 10}, {110, 110}, "unchanged");
  EXPECT_TRUE(r.GetEntity().Position().IsFinite());
}

TEST(Layout, AZeroSizeRectangleContainsNothingAndStaysFinite) {
  test::UiWorld ui;
  UiRect& r = ui.Element("E", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Even the point at its own pivot is outside.
  EXPECT_FALSE(r.ContainsLocal({0, 0}));
  UiRect& child = ui.Element("Child", &r.GetEntity(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Vector3 c[4];
  child.GetWorldCorners(c);
  for (auto& p : c) EXPECT_TRUE(p.IsFinite());
  // Stretching over a parent of size 0 gives 0, not NaN.
  EXPECT_EQ(child.Size(), Vector2(0, 0));
  // Scaled to nothing in the world, the element still gives finite answers.
  r.GetEntity().SetLocalScale({0, 0, 0});
  child.GetWorldCorners(c);
  for (auto& p : c) EXPECT_TRUE(p.IsFinite());
  // The pixel is the element's own centre, and still nothing is hit.
  EXPECT_EQ(ui.world.Service<UiSystem>().Raycast({640, 360}), nullptr);
}

TEST(Layout, AWorldCanvasIsItsOwnSizeAndPlacedByItsEntity) {
  test::UiWorld ui;
  Entity* e = ui.world.CreateEntity("WorldCanvas");
  e->AddComponent<Canvas>()->SetWorldSpace(true);
  UiRect& root = *e->GetComponent<UiRect>();
  root.SetSizeDelta({200, 100});
  e->SetPosition({5, 2, 0});
  e->SetLocalScale({0.01f, 0.01f, 0.01f});
  UiRect& bar = ui.Element("Bar", e, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 10});
  // 200 x 100 units at 0.01 make 2 x 1 in the world, centred on (5, 2). The bar's height of 10
  // becomes 0.1 in the same way, from 1.5 to 1.6.
  ExpectCorners(root, {4, 1.5f}, {6, 2.5f}, "world canvas");
  ExpectCorners(bar, {4, 1.5f}, {6, 1.6f}, "bar along its bottom");
}

}  // namespace

namespace {

TEST(Layout, ACanvasTurnedIntoAWorldCanvasGoesBackToItsEntitysPlace) {
  test::UiWorld ui;
  Entity* e = ui.world.CreateEntity("Label");
  e->SetPosition({3, 4, 5});
  auto* canvas = e->AddComponent<Canvas>();  // an overlay until told otherwise
  // As an overlay the canvas sits at the screen centre, whatever position its entity was given.
  EXPECT_EQ(e->Position(), Vector3(640, 360, 0));
  canvas->SetWorldSpace(true);
  // The position set before the canvas was added comes back whole, z included.
  EXPECT_EQ(e->Position(), Vector3(3, 4, 5));
}

}  // namespace

namespace {

TEST(Layout, AnElementMovedUnderTheCanvasIsLaidOutThereAtOnce) {
  test::UiWorld ui;
  Entity* popup = ui.world.CreateEntity("Popup");
  UiRect& r = UiRect::Of(*popup);
  // These settings are made while the popup has no canvas above it, and must still count once it
  // gets one.
  r.SetAnchors({1, 1}, {1, 1});
  r.SetPivot({1, 1});
  r.SetSizeDelta({200, 100});
  popup->SetParent(ui.canvasEntity, false);
  // Anchors and pivot are both at the upper right, so the entity's position is the screen's
  // upper-right corner. No LayoutAll call comes before this check: the change of parent has to
  // bring the layout about.
  EXPECT_EQ(popup->Position(), Vector3(1280, 720, 0));
  Entity* other = ui.world.CreateEntity("Other", ui.canvasEntity);
  UiRect::Of(*other).SetAnchors({0, 0}, {0, 0});
  UiRect::Of(*other).SetPivot({0, 0});
  UiRect::Of(*other).SetSizeDelta({400, 400});
  popup->SetParent(other, false);
  // `other` spans (0, 0) to (400, 400), and the popup moves to that upper-right corner.
  EXPECT_EQ(popup->Position(), Vector3(400, 400, 0));
}

}  // namespace
