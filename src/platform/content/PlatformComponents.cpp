#include "platform/content/PlatformComponents.h"

#include "platform/content/ComponentRegistry.h"
#include "platform/visuals/Shape.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UiComponents.h"

namespace platform {

void RegisterPlatformComponents() {
  auto& r = ComponentRegistry::Instance();
  r.Register<Shape>("Shape");
  r.Register<BoxCollider>("BoxCollider");
  r.Register<SphereCollider>("SphereCollider");
  r.Register<CapsuleCollider>("CapsuleCollider");
  r.Register<CharacterBody>("CharacterBody");
  r.Register<NavigationAgent>("NavigationAgent");
  RegisterUiComponents();
}

}  // namespace platform
