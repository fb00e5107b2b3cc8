/*
 * Checks the 2D direction and rotation helpers, the component-wise arithmetic, and the conversions
 * between world, screen and anchored UI positions. Directions are checked from tables, run through
 * both the Vector2 and the Vector3 form of the up argument. The position tests build a small world
 * with a canvas and check by round trip: an anchored position is computed, applied to the element,
 * and read back as a screen point.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "game/extensions/VectorExtensions.h"
#include "platform/ui/Canvas.h"
#include "support/Frames.h"

using namespace platform;
using Kelmont::Extensions::VectorExtensions;

namespace {

void ExpectNear(Vector2 got, Vector2 want, const char* what, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol) << what;
  EXPECT_NEAR(got.y, want.y, tol) << what;
}

// Zero is (0, 1) and positive angles turn left, hence the negated sine: AtAngle(90) is (-1, 0) and
// AtAngle(-90) is (1, 0).
Vector2 AtAngle(float degreesFromUp) {
  float r = degreesFromUp * kDeg2Rad;
  return {-std::sin(r), std::cos(r)};  // counter-clockwise from (0, 1)
}

struct DirCase {
  const char* what;
  Vector2 up, direction, expected;
  friend void PrintTo(const DirCase& c, std::ostream* os) { *os << c.what; }
};

class Convert : public ::testing::TestWithParam<DirCase> {};
TEST_P(Convert, MapsScreenUpOntoTheGivenUp) {
  const DirCase& c = GetParam();
  ExpectNear(VectorExtensions::ConvertDirection2D(c.up, c.direction), c.expected, c.what);
  ExpectNear(VectorExtensions::ConvertDirection2D(Vector3{c.up.x, c.up.y, 42}, c.direction), c.expected, c.what);
}
// The direction turns by the angle from (0, 1) to up: up (-1, 0) is a quarter turn left, so (0, 1)
// becomes (-1, 0). A zero up has no angle and leaves the direction as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, Convert,
    ::testing::Values(DirCase{"screen up is the identity", {0, 1}, {0.3f, -2}, {0.3f, -2}},
                      DirCase{"left", {-1, 0}, {0, 1}, {-1, 0}},
                      DirCase{"down keeps the length", {0, -1}, {0, 2}, {0, -2}},
                      DirCase{"right", {1, 0}, {0, 1}, {1, 0}},
                      DirCase{"only the direction of up matters", {5, 0}, {0, 1}, {1, 0}},
                      DirCase{"zero up changes nothing", {0, 0}, {3, 4}, {3, 4}}));

class InverseConvert : public ::testing::TestWithParam<DirCase> {};
// The result is the direction's angle minus up's angle, as a unit vector. With up (1, 0) at -90
// degrees, a zero direction counts as 0, and 0 - (-90) gives the 90 of the last row.
TEST_P(InverseConvert, GivesAUnitDirectionInTheFrameOfUp) {
  const DirCase& c = GetParam();
  Vector2 got = VectorExtensions::InverseConvertDirection2D(c.up, c.direction);
  ExpectNear(got, c.expected, c.what);
  EXPECT_NEAR(got.Magnitude(), 1, 1e-5f) << c.what;
  ExpectNear(VectorExtensions::InverseConvertDirection2D(Vector3{c.up.x, c.up.y, -3}, c.direction), c.expected, c.what);
}
INSTANTIATE_TEST_SUITE_P(
    Table, InverseConvert,
    ::testing::Values(DirCase{"along up is up", {1, 0}, {1, 0}, {0, 1}},
                      DirCase{"length dropped", {0, 1}, {0, 5}, {0, 1}},
                      // +170 and -170 from up differ by -340, wrapped once to +20.
                      DirCase{"wrapped across the back", AtAngle(170), AtAngle(-170), AtAngle(20)},
                      DirCase{"wrapped the other way", AtAngle(-170), AtAngle(170), AtAngle(-20)},
                      DirCase{"exactly opposite is not wrapped", {0, 1}, {0, -1}, {0, -1}},
                      DirCase{"zero direction counts as angle 0", {1, 0}, {0, 0}, AtAngle(90)}));

TEST(VectorExtensions, RotateTurnsCounterClockwiseForPositiveAngles) {
  ExpectNear(VectorExtensions::Rotate({1, 0}, 90), {0, 1}, "+90");
  ExpectNear(VectorExtensions::Rotate({1, 0}, -90), {0, -1}, "-90");
  EXPECT_NEAR(VectorExtensions::Rotate({3, 4}, 33).Magnitude(), 5, 1e-5f);
}

TEST(VectorExtensions, ComponentWiseArithmeticHasNoZeroTest) {
  // IEEE division gives 1/0 as infinity and 0/0 as NaN, while -2/4 is exact. NaN differs even from
  // itself, so it needs isnan rather than a comparison.
  Vector3 q = VectorExtensions::Divide(Vector3{1, 0, -2}, Vector3{0, 0, 4});
  EXPECT_TRUE(std::isinf(q.x));
  EXPECT_TRUE(std::isnan(q.y));
  EXPECT_EQ(q.z, -0.5f);
  Vector2 d = VectorExtensions::Divide(Vector2{6, 1}, Vector2{3, 0});
  EXPECT_EQ(d.x, 2);
  EXPECT_TRUE(std::isinf(d.y));
  EXPECT_EQ(VectorExtensions::Multiply(Vector3{1, 2, 3}, Vector3{4, 5, 6}), Vector3(4, 10, 18));
  EXPECT_EQ(VectorExtensions::Abs(Vector2{-1, 2}), Vector2(1, 2));
  EXPECT_EQ(VectorExtensions::Abs(Vector3{-1, 2, -3}), Vector3(1, 2, 3));
}

struct UiScene {
  UiScene() {
    game.world.CreateScene("S");
    canvasEntity = game.world.CreateEntity("Canvas");
    canvasEntity->AddComponent<Canvas>();
  }
  test::GameWorld game;
  Entity* canvasEntity;
};

TEST(VectorExtensions, PositionToScreenPoint) {
  UiScene s;
  Entity* unit = s.game.world.CreateEntity("Unit");
  unit->SetPosition({0, 0, 5});
  EXPECT_EQ(VectorExtensions::PositionToScreenPoint(unit, nullptr), Vector2(0, 0));  // no camera at all

  Entity* camEntity = s.game.world.CreateEntity("Camera");
  camEntity->SetPosition({0, 0, -5});
  Camera* cam = camEntity->AddComponent<Camera>();
  // The unit lies straight ahead of the camera, on its axis, so it projects to the middle of the
  // screen. A null camera argument falls back to the main camera.
  ExpectNear(VectorExtensions::PositionToScreenPoint(unit, nullptr), {640, 360}, "main camera", 1e-3f);

  // A UI element on an overlay: its position is already in pixels, whatever camera exists.
  Entity* element = s.game.world.CreateEntity("Element", s.canvasEntity);
  UiRect& r = UiRect::Of(*element);
  // With both anchors on the parent's (0, 0) corner, the anchored position is the distance from
  // that corner, so the numbers can be compared directly with pixels.
  r.SetAnchors({0, 0}, {0, 0});
  r.SetAnchoredPosition({100, 50});
  ExpectNear(VectorExtensions::PositionToScreenPoint(element, nullptr), {100, 50}, "overlay element", 1e-3f);
  Ref<Camera> gone = cam;
  // Destroy takes effect by the flush. After it the Ref reads as null and no camera is left to
  // fall back to, so the result is (0, 0).
  camEntity->Destroy();
  s.game.world.FlushDestroyed();
  EXPECT_EQ(VectorExtensions::PositionToScreenPoint(unit, gone), Vector2(0, 0));
}

TEST(VectorExtensions, AnchorPositionsPutThePivotOnThePoint) {
  UiScene s;
  Entity* marker = s.game.world.CreateEntity("Marker", s.canvasEntity);
  UiRect& r = UiRect::Of(*marker);
  r.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  // A start away from zero shows that the returned value is a complete anchored position, not an
  // offset to add to the present one.
  r.SetAnchoredPosition({-30, 20});
  Vector2 target{900, 100};
  Vector2 anchored = VectorExtensions::ScreenPointToAnchorPos(&r, target, nullptr);
  r.SetAnchoredPosition(anchored);
  ExpectNear(VectorExtensions::PositionToScreenPoint(marker, nullptr), target, "moved onto the point", 1e-3f);

  // The same through the world and a camera, for a marker on an overlay.
  Entity* camEntity = s.game.world.CreateEntity("Camera");
  camEntity->SetPosition({0, 10, -10});
  camEntity->LookAt({0, 0, 0});
  Camera* cam = camEntity->AddComponent<Camera>();
  Vector3 worldPoint{3, 0, 2};
  Vector2 screen{cam->WorldToScreenPoint(worldPoint).x, cam->WorldToScreenPoint(worldPoint).y};
  // With no camera given the overlay's (none) is used, so the world point's x and y are read
  // as pixels; with the camera given the projection is used.
  r.SetAnchoredPosition(VectorExtensions::WorldPointToAnchorPos(&r, worldPoint, nullptr));
  ExpectNear(VectorExtensions::PositionToScreenPoint(marker, nullptr), {3, 0}, "world point as pixels", 1e-3f);

  // On a world canvas seen through the camera, the pivot lands where the point is seen.
  Entity* board = s.game.world.CreateEntity("Board");
  auto* boardCanvas = board->AddComponent<Canvas>();
  boardCanvas->SetWorldSpace(true);
  boardCanvas->SetWorldCamera(cam);
  board->SetRotation(camEntity->Rotation());
  board->SetLocalScale({0.01f, 0.01f, 0.01f});
  UiRect::Of(*board).SetSizeDelta({1000, 1000});
  Entity* pin = s.game.world.CreateEntity("Pin", board);
  UiRect& pinRect = UiRect::Of(*pin);
  // No camera is passed, yet the result differs from the overlay case: this canvas has a camera of
  // its own, and that one is used for the projection.
  pinRect.SetAnchoredPosition(VectorExtensions::WorldPointToAnchorPos(&pinRect, worldPoint, nullptr));
  ExpectNear(VectorExtensions::PositionToScreenPoint(pin, nullptr), screen, "pin on the world point", 1e-2f);

  // The Ref must be taken before the destruction. After the flush it reads as null, while r and
  // marker dangle.
  Ref<UiRect> destroyed = &r;
  marker->Destroy();
  s.game.world.FlushDestroyed();
  EXPECT_EQ(VectorExtensions::ScreenPointToAnchorPos(destroyed, screen, cam), Vector2(0, 0));
  EXPECT_EQ(VectorExtensions::WorldPointToAnchorPos(destroyed, worldPoint, cam), Vector2(0, 0));
}

}  // namespace
