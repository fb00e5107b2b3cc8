/*
 * Converts between world space and screen pixels for a perspective camera, and keeps the camera in
 * the UI system's list while it is active. Project and ScreenPointToRay take the same half-angle
 * tangent and the current screen size, so the two directions stay inverse to each other.
 */
#include "platform/ui/Camera.h"

#include <cmath>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiSystem.h"

namespace platform {

Camera* Camera::Main(World& world) {
  UiSystem* ui = world.FindService<UiSystem>();
  return ui ? ui->MainCamera() : nullptr;
}

void Camera::SetFieldOfView(float degrees) {
  if (std::isfinite(degrees)) fieldOfView_ = Clamp(degrees, 1e-3f, 179.f);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
  if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane <= 0 || farPlane <= nearPlane) return;
  nearClipPlane_ = nearPlane;
  farClipPlane_ = farPlane;
}

int Camera::PixelWidth() const { return GetWorld().Service<Screen>().Width(); }
int Camera::PixelHeight() const { return GetWorld().Service<Screen>().Height(); }

float Camera::TanHalfFov() const {
  // Content may hold any number; the projection only ever sees a usable angle.
  float fov = std::isfinite(fieldOfView_) ? Clamp(fieldOfView_, 1e-3f, 179.f) : 60.f;
  // At 60 degrees this is tan(30) = 0.577, half the height of the view at depth 1.
  return std::tan(fov * 0.5f * kDeg2Rad);
}

Camera::Projection Camera::Project() const {
  const Entity& e = GetEntity();
  float tanHalf = TanHalfFov();
  float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
  return {e.Position(), e.Rotation().Conjugate(), tanHalf * (w / h), tanHalf, w, h};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  const Entity& e = GetEntity();
  float w = static_cast<float>(PixelWidth()), h = static_cast<float>(PixelHeight());
  float tanHalf = TanHalfFov();
  // Pixel 0 maps to -1 and the full width to +1, so x = 960 of 1280 gives 0.5. A non-finite
  // coordinate is taken as the centre.
  float ndcX = std::isfinite(screen.x) ? screen.x / w * 2.f - 1.f : 0.f;
  float ndcY = std::isfinite(screen.y) ? screen.y / h * 2.f - 1.f : 0.f;
  Vector3 local{ndcX * tanHalf * (w / h), ndcY * tanHalf, 1.f};
  Vector3 dir = (e.Rotation() * local).Normalized();
  // Describe hands the field out directly, past the checks in SetClipPlanes, so an unusable
  // distance falls back to the default here.
  float nearPlane = nearClipPlane_ > 0 && std::isfinite(nearClipPlane_) ? nearClipPlane_ : 0.3f;
  // The near plane is at depth `near`; along the ray that is near / local.z (= near) times
  // the unnormalised direction.
  Vector3 origin = e.Position() + e.Rotation() * (local * nearPlane);
  return {origin, dir};
}

void Camera::OnActivate() { GetWorld().Service<UiSystem>().AddCamera(this); }
void Camera::OnDeactivate() {
  if (auto* ui = GetWorld().FindService<UiSystem>()) ui->RemoveCamera(this);
}

}  // namespace platform
