/*
 * Enters the UI component types, the camera among them, into the shared component registry, each
 * under a text name that does not follow a renamed class.
 */
#include "platform/ui/UiComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"

namespace platform {

void RegisterUiComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<Canvas>("Canvas");
  r.Register<UiRect>("UiRect");
  r.Register<Image>("Image");
  r.Register<Text>("Text");
  r.Register<Slider>("Slider");
  r.Register<Button>("Button");
  r.Register<Camera>("Camera");
}

}  // namespace platform
