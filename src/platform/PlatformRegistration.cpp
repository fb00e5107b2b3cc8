/*
 * Fills the shared component registry with the platform's component classes, each under the name
 * by which content refers to it.
 */
#include "platform/PlatformRegistration.h"

#include "platform/animation/Animator.h"
#include "platform/audio/SoundPlayer.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/EventComponents.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "platform/visuals/Shape.h"

namespace platform {

void RegisterPlatformComponents() {
  auto& r = ComponentRegistry::Instance();
  // The strings are a contract with content: renaming a class leaves its string as it is, while
  // changing a string breaks content that still uses the old one. A new platform component needs
  // its own line here, or a registration elsewhere, before content can name it.
  r.Register<Shape>("Shape");
  r.Register<Shadow>("Shadow");
  r.Register<BoxCollider>("BoxCollider");
  r.Register<SphereCollider>("SphereCollider");
  r.Register<CapsuleCollider>("CapsuleCollider");
  r.Register<CharacterBody>("CharacterBody");
  r.Register<NavigationAgent>("NavigationAgent");
  r.Register<Canvas>("Canvas");
  r.Register<UiRect>("UiRect");
  r.Register<Image>("Image");
  r.Register<Text>("Text");
  r.Register<Slider>("Slider");
  r.Register<Button>("Button");
  r.Register<SoundPlayer>("SoundPlayer");
  r.Register<Camera>("Camera");
  r.Register<Animator>("Animator");
  r.Register<SceneStartedEvent>("SceneStartedEvent");
  r.Register<ApplicationEvents>("ApplicationEvents");
  r.Register<ParticleEffect>("ParticleEffect");
}

}  // namespace platform
