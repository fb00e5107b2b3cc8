/*
 * Maps points between the screen and the plane of a rectangle. The tests build on each other: a
 * screen point becomes a world point on the plane, then a local point, then a containment check,
 * and a failure at one stage makes the later ones return false.
 */
#include "platform/ui/UiSpace.h"

#include <cmath>

#include "platform/core/Entity.h"
#include "platform/ui/Camera.h"
#include "platform/ui/UiRect.h"

namespace platform::UiSpace {

Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world) {
  if (!camera) return {world.x, world.y};
  Vector3 s = camera->WorldToScreenPoint(world);
  return {s.x, s.y};
}

bool ScreenPointToWorldPointInRectangle(UiRect& rect, Vector2 screen, const Camera* camera, Vector3& world) {
  if (!screen.IsFinite()) return false;
  rect.ApplyLayoutFromRoot();
  const Entity& e = rect.GetEntity();
  // Without a camera the ray starts 10000 units before the z = 0 plane and runs along +z, so a hit
  // keeps the pixel's x and y; an unrotated rectangle at z = 0 is met at t = 10000.
  Ray ray = camera ? camera->ScreenPointToRay({screen.x, screen.y, 0}) : Ray{{screen.x, screen.y, -1e4f}, {0, 0, 1}};
  Vector3 normal = e.Forward();
  float denom = Vector3::Dot(normal, ray.direction);
  if (std::fabs(denom) < 1e-6f) return false;  // the ray runs along the plane
  float t = Vector3::Dot(e.Position() - ray.origin, normal) / denom;
  if (!std::isfinite(t) || t < 0) return false;  // the plane is behind the camera
  world = ray.GetPoint(t);
  return world.IsFinite();
}

bool ScreenPointToLocalPointInRectangle(UiRect& rect, Vector2 screen, const Camera* camera, Vector2& local) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
  Vector3 p = rect.GetEntity().InverseTransformPoint(world);
  if (!p.IsFinite()) return false;
  local = {p.x, p.y};
  return true;
}

bool RectangleContainsScreenPoint(UiRect& rect, Vector2 screen, const Camera* camera) {
  Vector2 local;
  return ScreenPointToLocalPointInRectangle(rect, screen, camera, local) && rect.ContainsLocal(local);
}

}  // namespace platform::UiSpace
