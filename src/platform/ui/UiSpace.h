#pragma once
// Conversions between the world, the screen and UI rectangles. A camera of none stands for a
// screen overlay canvas, whose world units are screen pixels.
#include "platform/math/Vector.h"

namespace platform {

class Camera;
class UiRect;

namespace UiSpace {
/// The screen pixel (x right, y up) of a world point.
Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);
/// The point of the rectangle's plane under `screen`, in the rectangle's own space (its pivot
/// the origin). False, with `local` untouched, when the pointer's ray misses the plane.
bool ScreenPointToLocalPointInRectangle(UiRect& rect, Vector2 screen, const Camera* camera, Vector2& local);
/// The same point in world space.
bool ScreenPointToWorldPointInRectangle(UiRect& rect, Vector2 screen, const Camera* camera, Vector3& world);
/// Whether `screen` falls inside the rectangle.
bool RectangleContainsScreenPoint(UiRect& rect, Vector2 screen, const Camera* camera);
}  // namespace UiSpace

}  // namespace platform
