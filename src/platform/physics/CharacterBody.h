#pragma once
// A kinematic character: an upright capsule that moves only when told, sliding along the
// non-trigger colliders in its way. While disabled it takes part in no collisions, is found
// by no query and does not move.
#include "platform/physics/Collider.h"

namespace platform {

class CharacterBody : public CapsuleCollider {
 public:
  CharacterBody() { direction_ = CapsuleAxis::Y; }

  /// Moves by `displacement` (world units) as far as the colliders around allow, sliding along
  /// what it touches. Non-finite displacements are ignored.
  void Move(Vector3 displacement);
  /// The distance actually moved by the last Move over the time step of the tick it ran in.
  Vector3 Velocity() const { return velocity_; }

  template <class V> void Describe(V& v) {
    v("center", center_);
    v("radius", radius_);
    v("height", height_);
  }

  void OnDeactivate() override;

 private:
  Vector3 velocity_;
};

}  // namespace platform
