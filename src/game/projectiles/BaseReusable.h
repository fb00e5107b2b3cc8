#pragma once
// Base of pooled entities such as projectiles: an instance goes back to its pool by being
// deactivated, and leaves it when its user activates it again.
#include "game/projectiles/IReusable.h"
#include "platform/core/Component.h"

namespace Kelmont {

class BaseReusable : public platform::Component, public IReusable {
 public:
  bool ReadyForReuse() const override { return IsReadyForReuse(*this); }

  /// The rule every pooled kind shares: the entity still exists and its own flag is off.
  /// An entity that is inactive only through a parent is still in use by that parent.
  static bool IsReadyForReuse(const platform::Component& component);
};

}  // namespace Kelmont
