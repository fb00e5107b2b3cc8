/*
 * Gives the shared component registry the Shape class under its content name, then leaves the UI
 * classes to RegisterUiComponents.
 */
#include "platform/content/PlatformComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/ui/UiComponents.h"
#include "platform/visuals/Shape.h"

namespace platform {

void RegisterPlatformComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<Shape>("Shape");
  RegisterUiComponents();
}

}  // namespace platform
