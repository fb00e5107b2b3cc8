#pragma once
// Small vector helpers: component-wise arithmetic, turning 2D directions, and placing UI
// rectangles at world or screen points. The value acted on comes first.
#include "platform/core/Entity.h"
#include "platform/math/Vector.h"
#include "platform/ui/Camera.h"
#include "platform/ui/UiRect.h"

namespace Kelmont::Extensions {

class VectorExtensions {
 public:
  static platform::Vector3 Divide(platform::Vector3 a, platform::Vector3 b);
  static platform::Vector2 Divide(platform::Vector2 a, platform::Vector2 b);
  static platform::Vector3 Multiply(platform::Vector3 a, platform::Vector3 b);
  static platform::Vector2 Multiply(platform::Vector2 a, platform::Vector2 b);
  static platform::Vector2 Abs(platform::Vector2 a);
  static platform::Vector3 Abs(platform::Vector3 a);

  /// Counter-clockwise for positive degrees; keeps the length.
  static platform::Vector2 Rotate(platform::Vector2 direction, float signedAngle);
  /// A direction given against the screen's up axis, expressed in the frame whose up is `up`.
  static platform::Vector2 ConvertDirection2D(platform::Vector2 up, platform::Vector2 direction);
  static platform::Vector2 ConvertDirection2D(platform::Vector3 up, platform::Vector2 direction);
  /// The unit direction of `direction` as seen in the frame of `up`.
  static platform::Vector2 InverseConvertDirection2D(platform::Vector2 up, platform::Vector2 direction);
  static platform::Vector2 InverseConvertDirection2D(platform::Vector3 up, platform::Vector2 direction);

  /// Screen pixels of an entity or UI element; (0, 0) when there is no camera to see it.
  static platform::Vector2 PositionToScreenPoint(const platform::Ref<platform::Entity>& transform,
                                                 const platform::Ref<platform::Camera>& camera);
  /// The anchored position that puts the rectangle's pivot on the world point.
  static platform::Vector2 WorldPointToAnchorPos(const platform::Ref<platform::UiRect>& rectTransform,
                                                 platform::Vector3 worldPoint,
                                                 const platform::Ref<platform::Camera>& camera);
  /// The anchored position that puts the rectangle's pivot on the screen point.
  static platform::Vector2 ScreenPointToAnchorPos(const platform::Ref<platform::UiRect>& rectTransform,
                                                  platform::Vector2 screenPoint,
                                                  const platform::Ref<platform::Camera>& camera);

 private:
  static float Angle(platform::Vector2 p, platform::Vector2 q);
  static float SignedAngle(platform::Vector2 p, platform::Vector2 q);
  static platform::Camera* CanvasCamera(platform::Entity& entity);
};

}  // namespace Kelmont::Extensions
