#pragma once
// The one turning rule every unit follows, the AI's standing turn and the player's facing
// alike: toward a horizontal direction at a rate in degrees per second, finishing the turn in
// one step once less than one step's worth is left.
#include "platform/core/Entity.h"
#include "platform/math/Vector.h"

namespace Kelmont::AI {

/// Turns `entity` toward the unit (or zero) `direction` by `degreesPerSecond` × `dt`.
inline void TurnToward(platform::Entity& entity, platform::Vector3 direction, float degreesPerSecond, float dt) {
  using platform::Quaternion;
  using platform::Vector3;
  const Vector3 forward = entity.Forward();
  if (forward == direction) return;
  const float angle = Vector3::Angle(forward, direction);
  const float t = angle > 0 ? platform::Clamp01(degreesPerSecond * dt / angle) : 1.f;
  entity.SetRotation(Quaternion::Slerp(entity.Rotation(), Quaternion::LookRotation(direction, Vector3::Up()), t));
}

/// The horizontal unit direction from `from` to `to`; zero when they are (nearly) one above the other.
inline platform::Vector3 FlatDirection(platform::Vector3 from, platform::Vector3 to) {
  platform::Vector3 d = to - from;
  d.y = 0;
  return d.Normalized();
}

}  // namespace Kelmont::AI
