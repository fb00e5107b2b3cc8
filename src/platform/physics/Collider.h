#pragma once
// Colliders: box, sphere and capsule shapes on an entity. A collider takes part in queries
// while it is enabled and its entity is active in the hierarchy; its layer is the entity's.
// The shape follows the entity's position, rotation and scale (the centre is in local space;
// sizes scale with the entity, a sphere by its largest axis).
#include <memory>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/physics/WorldShape.h"

class btCollisionObject;
class btCollisionShape;

namespace platform {

class PhysicsWorld;

/// The shape in world space as an oriented box that encloses it.
struct OrientedBox {
  Vector3 center;
  Quaternion rotation;
  Vector3 halfExtents;
};

class Collider : public Component {
 public:
  ~Collider() override;

  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 center);
  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  /// Axis-aligned bounds of the shape in world space, at the entity's current pose.
  Bounds WorldBounds() const;
  /// The point of the shape nearest to `point`; the point itself when it lies inside.
  /// A non-finite point gives the shape's centre.
  Vector3 ClosestPoint(Vector3 point) const;
  /// The shape's centre in world space.
  Vector3 WorldCenter() const;
  /// The world-space box that encloses the shape (used to build the navigation mesh).
  virtual OrientedBox WorldBox() const = 0;
  /// Distance along a ray (unit direction) to where it enters the shape, with the surface
  /// normal there. A ray that starts inside the shape does not hit it.
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, float& distance, Vector3& normal) const;
  /// The component that answers for this collider in overlap results (a unit's target
  /// handle, say), so a query's caller need not look it up; none by default.
  Component* Owner() const { return owner_.Get(); }
  void SetOwner(Component* owner);
  /// Grows with every registration in the physics world (0 while not registered): sorting by
  /// it gives the order colliders joined in.
  uint64_t RegistrationSerial() const { return serial_; }

  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroy() override;
  void OnTransformChanged() override;
  void OnLayerChanged() override;

 protected:
  Collider();
  /// The shape's size in world units at the given scale: what decides whether the Bullet
  /// shape must be remade.
  virtual Vector3 WorldDimensions(Vector3 scale) const = 0;
  virtual std::unique_ptr<btCollisionShape> MakeShape(Vector3 dimensions) const = 0;
  /// The shape in world space with its centre, rotation and world dimensions.
  virtual WorldShape ShapeAt(Vector3 center, Quaternion rotation, Vector3 dimensions) const = 0;
  /// Settings changed: the shape is remade before the next query.
  void ShapeChanged();
  /// Sizes are lengths: negative values count by their size, non-finite ones as zero.
  static float SanitizeLength(float v) { return std::isfinite(v) ? std::fabs(v) : 0.f; }

  Vector3 center_;
  bool isTrigger_ = false;

 private:
  friend class PhysicsWorld;
  /// Brings the Bullet object and the world shape to the entity's current pose; false when
  /// the pose is not finite.
  bool SyncToEntity();
  /// The shape at the entity's pose now: kept from the last sync, or worked out again (and
  /// kept) when something changed since.
  const WorldShape& CurrentShape() const;

  PhysicsWorld* physics_ = nullptr;     // set while registered
  std::unique_ptr<btCollisionObject> object_;
  std::unique_ptr<btCollisionShape> bulletShape_;
  Vector3 shapeDimensions_{-1, -1, -1};
  Ref<Component> owner_;
  mutable WorldShape shape_;            // at the entity's pose when shapeCurrent_
  mutable bool shapeCurrent_ = false;
  uint64_t serial_ = 0;
  uint32_t indexId_ = 0;                // record in the world's index, while registered
  uint32_t registryIndex_ = 0;          // position in the world's collider list
  uint32_t pendingIndex_ = 0;           // position in the world's sync queue, while queued
  bool inBullet_ = false;               // in the Bullet world (registered and finite pose)
  bool queuedForSync_ = false;
};

class BoxCollider : public Collider {
 public:
  Vector3 Size() const { return size_; }
  void SetSize(Vector3 size);
  OrientedBox WorldBox() const override;

  template <class V> void Describe(V& v) {
    v("center", center_);
    v("size", size_);
    v("isTrigger", isTrigger_);
  }

 protected:
  Vector3 WorldDimensions(Vector3 scale) const override;
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 dimensions) const override;
  WorldShape ShapeAt(Vector3 center, Quaternion rotation, Vector3 dimensions) const override;

 private:
  Vector3 size_ = Vector3::One();
};

class SphereCollider : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  OrientedBox WorldBox() const override;

  template <class V> void Describe(V& v) {
    v("center", center_);
    v("radius", radius_);
    v("isTrigger", isTrigger_);
  }

 protected:
  Vector3 WorldDimensions(Vector3 scale) const override;
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 dimensions) const override;
  WorldShape ShapeAt(Vector3 center, Quaternion rotation, Vector3 dimensions) const override;

 private:
  float radius_ = 0.5f;
};

/// The local axis a capsule's length runs along.
enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
 public:
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  /// End to end, caps included; never less than the diameter.
  float Height() const { return height_; }
  void SetHeight(float height);
  CapsuleAxis Direction() const { return direction_; }
  void SetDirection(CapsuleAxis axis);
  OrientedBox WorldBox() const override;

  template <class V> void Describe(V& v) {
    v("center", center_);
    v("radius", radius_);
    v("height", height_);
    v("direction", direction_);
    v("isTrigger", isTrigger_);
  }

 protected:
  Vector3 WorldDimensions(Vector3 scale) const override;
  std::unique_ptr<btCollisionShape> MakeShape(Vector3 dimensions) const override;
  WorldShape ShapeAt(Vector3 center, Quaternion rotation, Vector3 dimensions) const override;

  float radius_ = 0.5f;
  float height_ = 2.f;
  CapsuleAxis direction_ = CapsuleAxis::Y;
};

}  // namespace platform
