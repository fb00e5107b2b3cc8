/*
 * Ties a canvas to its entity's rectangle and to the UI system: creation ensures the rectangle
 * exists, activation registers the canvas and lays it out, deactivation unregisters it.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/ui/Camera.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace platform {

void Canvas::SetWorldSpace(bool worldSpace) {
  worldSpace_ = worldSpace;
  // The mode decides whether the rectangle is the screen itself.
  if (auto* rect = GetEntity().GetComponent<UiRect>()) rect->ApplyLayout();
}

void Canvas::OnCreate() { UiRect::Of(GetEntity()); }

void Canvas::OnActivate() {
  GetWorld().Service<UiSystem>().AddCanvas(this);
  if (auto* rect = GetEntity().GetComponent<UiRect>()) rect->ApplyLayout();
}

void Canvas::OnDeactivate() {
  if (auto* ui = GetWorld().FindService<UiSystem>()) ui->RemoveCanvas(this);
}

}  // namespace platform
