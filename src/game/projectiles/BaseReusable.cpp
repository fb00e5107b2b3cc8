/*
 * Decides pool reuse from the entity's own active flag, rejecting entities already being
 * destroyed.
 */
#include "game/projectiles/BaseReusable.h"

#include "platform/core/Entity.h"

namespace Kelmont {

bool BaseReusable::IsReadyForReuse(const platform::Component& component) {
  const platform::Entity& entity = component.GetEntity();
  return !entity.IsBeingDestroyed() && !entity.ActiveSelf();
}

}  // namespace Kelmont
