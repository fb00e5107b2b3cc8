#include "platform/content/PlatformComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/ui/UiComponents.h"

namespace platform {

void RegisterPlatformComponents() {
  [[maybe_unused]] auto& r = ComponentRegistry::Instance();
  RegisterUiComponents();
}

}  // namespace platform
