#include "platform/content/PlatformComponents.h"

#include "platform/content/ComponentRegistry.h"

namespace platform {

void RegisterPlatformComponents() {
  [[maybe_unused]] auto& r = ComponentRegistry::Instance();
}

}  // namespace platform
