/*
 * Computes component-wise vector results, turns 2D directions between frames and finds UI
 * positions for world or screen points. Direction conversions measure signed angles in degrees
 * from the screen's up axis and finish with Rotate. The placement methods use the given camera or
 * fall back to another, and return a zero vector when their entity or rectangle is gone.
 */
#include "game/extensions/VectorExtensions.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSpace.h"

namespace Kelmont::Extensions {
using namespace platform;

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;
constexpr float kAngleThreshold = 1e-15f;
constexpr Vector2 kScreenUp{0, 1};
}  // namespace

Vector3 VectorExtensions::Divide(Vector3 a, Vector3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
Vector2 VectorExtensions::Divide(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
Vector3 VectorExtensions::Multiply(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
Vector2 VectorExtensions::Multiply(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
Vector2 VectorExtensions::Abs(Vector2 a) { return {std::fabs(a.x), std::fabs(a.y)}; }
Vector3 VectorExtensions::Abs(Vector3 a) { return {std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}; }

float VectorExtensions::Angle(Vector2 p, Vector2 q) {
  float d = std::sqrt((p.x * p.x + p.y * p.y) * (q.x * q.x + q.y * q.y));
  // A zero-length vector has no direction; returning 0 here avoids dividing by zero below.
  if (d < kAngleThreshold) return 0.f;
  // Rounding can push the cosine of parallel vectors just past 1, for which acos would return NaN.
  float c = Clamp((p.x * q.x + p.y * q.y) / d, -1.f, 1.f);
  return std::acos(c) * kRadToDeg;
}

float VectorExtensions::SignedAngle(Vector2 p, Vector2 q) {
  // The sign of the 2D cross product tells the side: from (0, 1) to (1, 0) it is -1, giving -90
  // degrees. A cross product of 0 counts as positive, so exactly opposite vectors give +180.
  float s = p.x * q.y - p.y * q.x >= 0 ? 1.f : -1.f;
  return Angle(p, q) * s;
}

Vector2 VectorExtensions::Rotate(Vector2 direction, float signedAngle) {
  float r = signedAngle * kDegToRad;
  float c = std::cos(r), s = std::sin(r);
  return {direction.x * c - direction.y * s, direction.x * s + direction.y * c};
}

Vector2 VectorExtensions::ConvertDirection2D(Vector2 up, Vector2 direction) {
  // With up = (1, 0) the angle is -90, so the direction (0, 1) becomes (1, 0): screen up lands on
  // `up`.
  return Rotate(direction, SignedAngle(kScreenUp, up));
}

Vector2 VectorExtensions::ConvertDirection2D(Vector3 up, Vector2 direction) {
  return ConvertDirection2D(Vector2{up.x, up.y}, direction);
}

Vector2 VectorExtensions::InverseConvertDirection2D(Vector2 up, Vector2 direction) {
  float a = SignedAngle(kScreenUp, direction) - SignedAngle(kScreenUp, up);
  // Both angles lie within -180 to 180, so one full turn is enough to bring the difference back
  // into that range: 170 - (-170) = 340 becomes -20.
  if (std::fabs(a) > 180.f) a = a >= 0 ? a - 360.f : a + 360.f;
  return Rotate(kScreenUp, a);
}

Vector2 VectorExtensions::InverseConvertDirection2D(Vector3 up, Vector2 direction) {
  return InverseConvertDirection2D(Vector2{up.x, up.y}, direction);
}

Camera* VectorExtensions::CanvasCamera(Entity& entity) {
  Canvas* canvas = entity.GetComponentInParent<Canvas>();
  return canvas ? canvas->WorldCamera() : nullptr;
}

Vector2 VectorExtensions::PositionToScreenPoint(const Ref<Entity>& transform, const Ref<Camera>& camera) {
  Entity* e = transform.Get();
  if (!e) return {};
  if (auto* rect = e->GetComponent<UiRect>()) {
    Camera* cam = camera ? camera.Get() : CanvasCamera(*e);
    // Layout is applied before Position is read, so that the result reflects it.
    rect->ApplyLayoutFromRoot();
    return UiSpace::WorldToScreenPoint(cam, e->Position());
  }
  Camera* cam = camera ? camera.Get() : Camera::Main(e->GetWorld());
  if (!cam) return {};
  Vector3 s = cam->WorldToScreenPoint(e->Position());
  return {s.x, s.y};
}

Vector2 VectorExtensions::WorldPointToAnchorPos(const Ref<UiRect>& rectTransform, Vector3 worldPoint, const Ref<Camera>& camera) {
  UiRect* rect = rectTransform.Get();
  if (!rect) return {};
  // An empty camera is replaced once here and handed on, so both conversions go through the same
  // camera.
  Ref<Camera> cam = camera ? camera : Ref<Camera>(CanvasCamera(rect->GetEntity()));
  Vector2 screen = UiSpace::WorldToScreenPoint(cam.Get(), worldPoint);
  return ScreenPointToAnchorPos(rectTransform, screen, cam);
}

Vector2 VectorExtensions::ScreenPointToAnchorPos(const Ref<UiRect>& rectTransform, Vector2 screenPoint, const Ref<Camera>& camera) {
  UiRect* rect = rectTransform.Get();
  if (!rect) return {};
  Camera* cam = camera ? camera.Get() : CanvasCamera(rect->GetEntity());
  Vector2 local;
  UiSpace::ScreenPointToLocalPointInRectangle(*rect, screenPoint, cam, local);
  // The local point is an offset, so it is added to the current position: (10, 5) with an offset
  // of (3, -2) gives (13, 3).
  return rect->AnchoredPosition() + local;
}

}  // namespace Kelmont::Extensions
