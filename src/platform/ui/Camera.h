#pragma once
// A perspective camera looking along its entity's forward (+z) axis, filling the screen.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace platform {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  /// The first active camera marked as main, in activation order; none when there is none.
  static Camera* Main(World& world);

  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  float NearClipPlane() const { return nearClipPlane_; }
  float FarClipPlane() const { return farClipPlane_; }
  void SetClipPlanes(float nearPlane, float farPlane);
  bool IsMain() const { return isMain_; }
  void SetMain(bool main) { isMain_ = main; }

  int PixelWidth() const;
  int PixelHeight() const;
  float Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

  /// Pixels with x to the right and y up, z the distance in front of the camera along its
  /// forward axis (negative behind it). A point in the camera's own plane is projected as if
  /// a hair in front, so the result is always finite for finite input.
  Vector3 WorldToScreenPoint(Vector3 world) const { return Project().ToScreen(world); }

  /// The camera's view as it is now, for projecting many points without asking again.
  struct Projection {
    Vector3 position;
    Quaternion toView;  // world to camera space
    float scaleX = 1, scaleY = 1, width = 0, height = 0;
    Vector3 ToScreen(Vector3 world) const {
      Vector3 v = toView * (world - position);
      constexpr float kMinDepth = 1e-6f;
      float z = std::fabs(v.z) < kMinDepth ? kMinDepth : v.z;
      return {(v.x / (z * scaleX) + 1.f) * 0.5f * width, (v.y / (z * scaleY) + 1.f) * 0.5f * height, v.z};
    }
  };
  Projection Project() const;
  /// The ray from the near plane through a pixel; z of `screen` is ignored.
  Ray ScreenPointToRay(Vector3 screen) const;

  template <class V> void Describe(V& v) {
    v("fieldOfView", fieldOfView_);
    v("nearClipPlane", nearClipPlane_);
    v("farClipPlane", farClipPlane_);
    v("main", isMain_);
  }

  void OnActivate() override;
  void OnDeactivate() override;

 private:
  float TanHalfFov() const;
  float fieldOfView_ = 60;  // vertical, degrees
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000;
  bool isMain_ = true;
};

}  // namespace platform
