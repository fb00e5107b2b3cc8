#include "game/ui/WorldCanvas.h"

#include "platform/core/Entity.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

void WorldCanvas::OnCreate() {
  // The component cannot work without a canvas on its entity; one is added when missing.
  if (!GetComponent<Canvas>()) GetEntity().AddComponent<Canvas>()->SetWorldSpace(true);
}

platform::Camera* WorldCanvas::Camera() {
  if (!canvas) canvas = GetComponent<Canvas>();
  Canvas* c = canvas.Get();
  if (!c) return nullptr;
  if (!c->WorldCamera()) c->SetWorldCamera(platform::Camera::Main(GetWorld()));
  return c->WorldCamera();
}

void WorldCanvas::Rotation() {
  platform::Camera* camera = Camera();
  if (!camera) return;
  Vector3 c = camera->GetEntity().Position();
  Vector3 p = GetEntity().Position();
  GetEntity().LookAt({p.x, p.y - c.y, p.z - c.z}, Vector3::Up());
}

void WorldCanvas::OnLateTick() { Rotation(); }

}  // namespace Kelmont
