/*
 * Ties the component to its world's pause and quit events while active: deactivation unsubscribes
 * the same instance and method pairs that activation subscribed.
 */
#include "platform/core/EventComponents.h"

#include "platform/core/World.h"

namespace platform {

void ApplicationEvents::OnActivate() {
  World& world = GetWorld();
  world.onApplicationPause.Subscribe(this, &ApplicationEvents::Paused);
  world.onApplicationQuit.Subscribe(this, &ApplicationEvents::Quitting);
}

void ApplicationEvents::OnDeactivate() {
  World& world = GetWorld();
  world.onApplicationPause.Unsubscribe(this, &ApplicationEvents::Paused);
  world.onApplicationQuit.Unsubscribe(this, &ApplicationEvents::Quitting);
}

}  // namespace platform
