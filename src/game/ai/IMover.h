#pragma once
// What the tracker, the interaction base and the animator glue see of a unit's movement,
// whether an AI unit walking on the navigation mesh or the player's character.
#include "platform/math/Vector.h"

namespace Kelmont::AI {

class Target;

class IMover {
 public:
  virtual ~IMover() = default;
  /// Current speed as a share of full speed, 0 to 1.
  virtual float VelocityRatio() const = 0;
  /// Current velocity in the entity's own axes (x right, y up, z forward).
  virtual platform::Vector3 LocalVelocity() const = 0;
  /// Walking toward the target (the player: a joystick direction is held).
  virtual bool MovementInProgress() const = 0;
  /// The tracker's veto on a candidate.
  virtual bool IsTargetSuitable(Target* target) const = 0;
};

}  // namespace Kelmont::AI
