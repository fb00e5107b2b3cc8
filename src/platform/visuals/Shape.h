#pragma once
// What an entity looks like on screen: one solid primitive in its entity's space. Drawing is
// the renderer's business; headless runs carry the data and draw nothing.
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace platform {

enum class ShapeKind { Box, Sphere, Capsule, Cylinder };

class Shape : public Component {
 public:
  ShapeKind kind = ShapeKind::Box;
  Vector3 center;
  /// Full extents along the entity's axes (a sphere uses x as its diameter).
  Vector3 size = Vector3::One();
  Color color = Color(0.8f, 0.8f, 0.8f, 1);

  template <class V>
  void Describe(V& v) {
    v("kind", kind, {{"box", ShapeKind::Box}, {"sphere", ShapeKind::Sphere}, {"capsule", ShapeKind::Capsule},
                     {"cylinder", ShapeKind::Cylinder}});
    v("center", center);
    v("size", size);
    v("color", color);
  }
};

/// A soft dark disc on the ground under its entity, so a unit reads as standing somewhere.
class Shadow : public Component {
 public:
  float radius = 0.5f;
  float opacity = 0.35f;

  template <class V>
  void Describe(V& v) {
    v("radius", radius);
    v("opacity", opacity);
  }
};

}  // namespace platform
