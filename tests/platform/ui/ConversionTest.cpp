/*
 * Converts points between world space, screen pixels and a rectangle's local plane, and checks the
 * results mostly by going one way and back. The camera tests project a world point to a pixel, and
 * the table cases turn that pixel into a ray that must meet the point again. The UiSpace tests do
 * the same with a rectangle, on an overlay with a null camera and on a world canvas seen through a
 * camera.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/UiSpace.h"

using namespace platform;

namespace {

struct CameraWorld : test::UiWorld {
  CameraWorld() {
    cameraEntity = world.CreateEntity("Camera");
    camera = cameraEntity->AddComponent<Camera>();
  }
  Entity* cameraEntity;
  Camera* camera;
};

TEST(Camera, ProjectsInPixelsWithYUp) {
  CameraWorld w;
  w.cameraEntity->SetPosition({0, 0, -10});
  Vector3 centre = w.camera->WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(centre.x, 640, 1e-3f);
  EXPECT_NEAR(centre.y, 360, 1e-3f);
  // z is the depth along the view, not a pixel: from -10 to 0 is 10.
  EXPECT_NEAR(centre.z, 10, 1e-4f);
  // With a 60 degree vertical view, a point tan(30) x depth above the axis is on the top edge.
  float top = std::tan(30.f * kDeg2Rad) * 10;
  EXPECT_NEAR(w.camera->WorldToScreenPoint({0, top, 0}).y, 720, 1e-2f);
  EXPECT_GT(w.camera->WorldToScreenPoint({1, 0, 0}).x, 640);
  EXPECT_LT(w.camera->WorldToScreenPoint({0, 0, -20}).z, 0);  // behind
  EXPECT_EQ(Camera::Main(w.world), w.camera);
}

struct RayCase {
  const char* what;
  Vector3 cameraPosition;
  Vector3 lookAt;
  Vector3 point;
  friend void PrintTo(const RayCase& c, std::ostream* os) { *os << c.what; }
};

class CameraRoundTrip : public ::testing::TestWithParam<RayCase> {};

TEST_P(CameraRoundTrip, TheRayThroughAPointsPixelPassesThroughThePoint) {
  const RayCase& c = GetParam();
  CameraWorld w;
  w.cameraEntity->SetPosition(c.cameraPosition);
  w.cameraEntity->LookAt(c.lookAt);
  Vector3 s = w.camera->WorldToScreenPoint(c.point);
  ASSERT_TRUE(s.IsFinite()) << c.what;
  Ray ray = w.camera->ScreenPointToRay(s);
  Vector3 toPoint = c.point - ray.origin;
  // The dot product is the distance along the ray, and taking that stretch away leaves the
  // sideways miss. This works only for a direction of unit length, so a ray that isn't normalized
  // fails here too.
  float along = Vector3::Dot(toPoint, ray.direction);
  Vector3 miss = toPoint - ray.direction * along;
  EXPECT_LT(miss.Magnitude(), 1e-3f) << c.what;
  // A point behind the camera can lie on the same line with no miss at all, so the sign is checked
  // as well.
  EXPECT_GT(along, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraRoundTrip,
    ::testing::Values(RayCase{"level view", {0, 0, -10}, {0, 0, 0}, {1, 2, 3}},
                      RayCase{"game view from behind and above", {0, 10, -10}, {0, 0, 0}, {-3, 0, 4}},
                      RayCase{"straight down", {0, 20, 0}, {0, 0, 0}, {2, 0, -1}},
                      RayCase{"straight down, off the origin", {5, 20, 5}, {5, 0, 5}, {7, 0, 3}}));

TEST(Camera, PointsInTheCameraPlaneAndOddSettingsStayFinite) {
  CameraWorld w;
  w.cameraEntity->SetPosition({0, 20, 0});
  w.cameraEntity->LookAt({0, 0, 0});
  // Points level with the camera have depth 0, where a plain perspective divide would give
  // infinity or NaN.
  EXPECT_TRUE(w.camera->WorldToScreenPoint({0, 20, 0}).IsFinite());
  EXPECT_TRUE(w.camera->WorldToScreenPoint({3, 20, 1}).IsFinite());
  w.camera->SetFieldOfView(NAN);
  w.camera->SetFieldOfView(0);
  EXPECT_TRUE(w.camera->WorldToScreenPoint({1, 0, 1}).IsFinite());
  Ray r = w.camera->ScreenPointToRay({NAN, 5, 0});
  EXPECT_TRUE(r.origin.IsFinite());
  EXPECT_TRUE(r.direction.IsFinite());
}

TEST(UiSpace, OverlayScreenPointsMapToLocalPointsAndBack) {
  test::UiWorld ui;
  UiRect& r = ui.Element("E", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 100});
  Vector2 local;
  // The pivot is the lower-left corner, at pixel (100, 200), so (150, 230) becomes (50, 30).
  ASSERT_TRUE(UiSpace::ScreenPointToLocalPointInRectangle(r, {150, 230}, nullptr, local));
  EXPECT_NEAR(local.x, 50, 1e-3f);
  EXPECT_NEAR(local.y, 30, 1e-3f);
  Vector2 back = UiSpace::WorldToScreenPoint(nullptr, r.GetEntity().TransformPoint({local.x, local.y, 0}));
  EXPECT_NEAR(back.x, 150, 1e-3f);
  EXPECT_NEAR(back.y, 230, 1e-3f);
  EXPECT_TRUE(UiSpace::RectangleContainsScreenPoint(r, {399, 299}, nullptr));
  // The rectangle spans 100 to 400 across, and its right edge doesn't belong to it: 399 is inside,
  // 400 is not.
  EXPECT_FALSE(UiSpace::RectangleContainsScreenPoint(r, {400, 250}, nullptr));
}

TEST(UiSpace, WorldCanvasPointsRoundTripThroughTheCamera) {
  CameraWorld w;
  w.cameraEntity->SetPosition({0, 10, -10});
  w.cameraEntity->LookAt({0, 0, 0});
  Entity* e = w.world.CreateEntity("Label");
  auto* canvas = e->AddComponent<Canvas>();
  canvas->SetWorldSpace(true);
  canvas->SetWorldCamera(w.camera);
  e->SetPosition({2, 1, 3});
  e->SetRotation(w.cameraEntity->Rotation());
  // One local unit is 0.01 world units, so the 200 x 50 canvas measures 2 x 0.5 in the world.
  e->SetLocalScale({0.01f, 0.01f, 0.01f});
  UiRect& rect = *e->GetComponent<UiRect>();
  rect.SetSizeDelta({200, 50});

  Vector3 worldPoint = e->TransformPoint({40, -10, 0});
  Vector2 screen = UiSpace::WorldToScreenPoint(w.camera, worldPoint);
  Vector2 local;
  ASSERT_TRUE(UiSpace::ScreenPointToLocalPointInRectangle(rect, screen, w.camera, local));
  EXPECT_NEAR(local.x, 40, 1e-2f);
  EXPECT_NEAR(local.y, -10, 1e-2f);
  EXPECT_TRUE(UiSpace::RectangleContainsScreenPoint(rect, screen, w.camera));

  // Seen edge-on, the ray runs along the plane: no point, and `local` stays as it was.
  e->SetRotation(Quaternion::LookRotation(Vector3::Right()));
  // The canvas now lies in the plane x = 2. The camera also stands at x = 2 and looks along z, so
  // the ray through the centre pixel never leaves that plane.
  w.cameraEntity->SetPosition({2, 1, -10});
  w.cameraEntity->LookAt({2, 1, 3});
  Vector2 untouched{7, 7};
  EXPECT_FALSE(UiSpace::ScreenPointToLocalPointInRectangle(rect, {640, 360}, w.camera, untouched));
  EXPECT_EQ(untouched, Vector2(7, 7));
}

}  // namespace
