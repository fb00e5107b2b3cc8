/*
 * Keeps each collider's shape in two matching forms: a Bullet collision object, and a WorldShape
 * that answers closest-point and ray queries directly. A changed setting or transform marks the
 * WorldShape out of date and, while the collider is registered, queues it for a sync that brings
 * both forms to the entity's pose. Between syncs the WorldShape is worked out on demand. Box,
 * sphere and capsule each pack their scaled size into one vector, which MakeShape, ShapeAt and
 * WorldBox must read the same way.
 */
#include "platform/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {

// Bullet dislikes degenerate shapes; a collider set to zero size keeps a speck.
constexpr float kMinimumDimension = 1e-4f;

float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

/// Half extents of the axis-aligned box around a box of half extents `h` rotated by `r`.
Vector3 RotatedExtents(Quaternion r, Vector3 h) {
  // Turns each half edge on its own and adds up the absolute components. Half extents (2, 1, 1)
  // turned 90 degrees about Y give (0, 0, 2) + (0, 1, 0) + (1, 0, 0) = (1, 1, 2).
  Vector3 ax = Abs(r * Vector3{h.x, 0, 0}), ay = Abs(r * Vector3{0, h.y, 0}), az = Abs(r * Vector3{0, 0, h.z});
  return ax + ay + az;
}

float AxisComponent(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vector3 AxisVector(int axis) {
  return axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward());
}

}  // namespace

Collider::Collider() {
  ListenToTransformChanges();
  ListenToLayerChanges();
}

Collider::~Collider() {
  // The derived part is already gone here, so nothing reached from this call may use the pure
  // virtual shape methods.
  if (physics_) physics_->Unregister(*this);
}

void Collider::SetCenter(Vector3 center) {
  center_ = center;
  ShapeChanged();
}

void Collider::SetIsTrigger(bool trigger) {
  isTrigger_ = trigger;
  ShapeChanged();  // queries keep the flag beside the shape
}

void Collider::SetOwner(Component* owner) {
  owner_ = owner;
  if (physics_) physics_->QueueSync(*this);  // queries keep the owner beside the shape
}

void Collider::OnLayerChanged() {
  // The layer is no part of the shape, so the cached shape stays current.
  if (physics_) physics_->QueueSync(*this);
}

Vector3 Collider::WorldCenter() const { return GetEntity().TransformPoint(center_); }

Bounds Collider::WorldBounds() const {
  OrientedBox box = WorldBox();
  // Encloses the oriented box, not the bare shape: a sphere of radius 1 turned 45 degrees about Y
  // gets about 1.41 in x and z.
  return {box.center, RotatedExtents(box.rotation, box.halfExtents)};
}

const WorldShape& Collider::CurrentShape() const {
  // Fills a mutable cache from a const method, so two threads must not ask the same collider at
  // once while it is out of date.
  if (!shapeCurrent_) {
    const Entity& e = GetEntity();
    shape_ = ShapeAt(WorldCenter(), e.Rotation(), WorldDimensions(e.LossyScale()));
    shapeCurrent_ = true;
  }
  return shape_;
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
  if (!point.IsFinite()) return WorldCenter();
  return CurrentShape().ClosestPoint(point);
}

bool Collider::Raycast(Vector3 origin, Vector3 direction, float maxDistance, float& distance, Vector3& normal) const {
  return CurrentShape().Raycast(origin, direction, maxDistance, distance, normal);
}

void Collider::ShapeChanged() {
  // Needed even when unregistered: without it the next direct query would still use the old
  // settings.
  shapeCurrent_ = false;
  if (physics_) physics_->QueueSync(*this);
}

void Collider::OnActivate() { GetWorld().Service<PhysicsWorld>().Register(*this); }

void Collider::OnDeactivate() {
  if (physics_) physics_->Unregister(*this);
}

void Collider::OnDestroy() {
  if (physics_) physics_->Unregister(*this);
}

void Collider::OnTransformChanged() {
  shapeCurrent_ = false;
  if (physics_) physics_->QueueSync(*this);
}

bool Collider::SyncToEntity() {
  const Entity& e = GetEntity();
  Vector3 scale = e.LossyScale();
  Vector3 p = WorldCenter();
  Quaternion r = e.Rotation();
  // Cleared before the check below, so a failed sync does not leave an old shape marked as
  // current.
  shapeCurrent_ = false;
  // One NaN or infinite component makes the whole sum non-finite, so a single test covers the
  // rotation.
  if (!p.IsFinite() || !scale.IsFinite() || !std::isfinite(r.x + r.y + r.z + r.w)) return false;
  Vector3 dims = WorldDimensions(scale);
  if (!object_) {
    object_ = std::make_unique<btCollisionObject>();
    object_->setUserPointer(this);
  }
  // Moving or turning alone keeps the Bullet shape. The initial -1 dimensions match no real size,
  // as lengths are never negative.
  if (!bulletShape_ || dims != shapeDimensions_) {
    auto shape = MakeShape(dims);
    // The object holds a plain pointer, so it gets the new shape before the assignment below frees
    // the old one.
    object_->setCollisionShape(shape.get());
    bulletShape_ = std::move(shape);
    shapeDimensions_ = dims;
  }
  shape_ = ShapeAt(p, r, dims);
  shapeCurrent_ = true;
  object_->setWorldTransform(btTransform(btQuaternion(r.x, r.y, r.z, r.w), btVector3(p.x, p.y, p.z)));
  return true;
}

// Box.

void BoxCollider::SetSize(Vector3 size) {
  size_ = size;
  ShapeChanged();
}

Vector3 BoxCollider::WorldDimensions(Vector3 s) const {
  // Halved after the sign is dropped: size 2 at scale -3 gives a half extent of 3.
  return {SanitizeLength(size_.x * s.x) * 0.5f, SanitizeLength(size_.y * s.y) * 0.5f,
          SanitizeLength(size_.z * s.z) * 0.5f};
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vector3 h) const {
  return std::make_unique<btBoxShape>(btVector3(std::max(h.x, kMinimumDimension), std::max(h.y, kMinimumDimension),
                                                std::max(h.z, kMinimumDimension)));
}

WorldShape BoxCollider::ShapeAt(Vector3 center, Quaternion rotation, Vector3 h) const {
  WorldShape shape;
  shape.kind = WorldShape::Kind::Box;
  shape.center = center;
  shape.rotation = rotation;
  shape.halfExtents = h;
  return shape;
}

OrientedBox BoxCollider::WorldBox() const {
  const Entity& e = GetEntity();
  return {WorldCenter(), e.Rotation(), WorldDimensions(e.LossyScale())};
}

// Sphere.

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

Vector3 SphereCollider::WorldDimensions(Vector3 s) const {
  // Radius 0.5 at scale (1, -3, 2) gives 1.5. Filling all three components lets WorldBox use them
  // as half extents.
  float r = SanitizeLength(radius_ * std::max(MaxAbs(s.x, s.y), std::fabs(s.z)));
  return {r, r, r};
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vector3 d) const {
  return std::make_unique<btSphereShape>(std::max(d.x, kMinimumDimension));
}

WorldShape SphereCollider::ShapeAt(Vector3 center, Quaternion, Vector3 d) const {
  WorldShape shape;
  shape.kind = WorldShape::Kind::Sphere;
  shape.center = center;
  shape.radius = d.x;
  return shape;
}

OrientedBox SphereCollider::WorldBox() const {
  const Entity& e = GetEntity();
  return {WorldCenter(), e.Rotation(), WorldDimensions(e.LossyScale())};
}

// Capsule. Dimensions are (radius, half length of the inner segment, axis).

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(CapsuleAxis axis) {
  direction_ = axis;
  ShapeChanged();
}

Vector3 CapsuleCollider::WorldDimensions(Vector3 s) const {
  // An enum can hold a value outside its named ones; the clamp keeps the axis usable as an index.
  int axis = std::clamp(static_cast<int>(direction_), 0, 2);
  float across = axis == 0 ? MaxAbs(s.y, s.z) : (axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y));
  float r = SanitizeLength(radius_ * across);
  float half = SanitizeLength(height_ * AxisComponent(s, axis)) * 0.5f;
  // Radius 0.5 and height 2 along Y at scale (1, 2, 1) give a half height of 2 and a half segment
  // of 1.5. A height below the diameter gives 0, a sphere. Carrying the axis here makes a change
  // of direction alone remake the Bullet shape.
  return {r, std::max(half - r, 0.f), static_cast<float>(axis)};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vector3 d) const {
  // Bullet takes the full distance between the cap centres, hence twice the half length.
  float r = std::max(d.x, kMinimumDimension), length = 2.f * d.y;
  switch (static_cast<int>(d.z)) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, length);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, length);
    default: return std::make_unique<btCapsuleShape>(r, length);
  }
}

WorldShape CapsuleCollider::ShapeAt(Vector3 center, Quaternion rotation, Vector3 d) const {
  WorldShape shape;
  shape.kind = WorldShape::Kind::Capsule;
  shape.center = center;
  shape.axis = (rotation * AxisVector(static_cast<int>(d.z))).Normalized();
  shape.radius = d.x;
  shape.halfLength = d.y;
  return shape;
}

OrientedBox CapsuleCollider::WorldBox() const {
  const Entity& e = GetEntity();
  Vector3 d = WorldDimensions(e.LossyScale());
  Vector3 h{d.x, d.x, d.x};
  int axis = static_cast<int>(d.z);
  (axis == 0 ? h.x : (axis == 1 ? h.y : h.z)) += d.y;
  // The long side is radius plus half segment, so the caps are enclosed: 0.5 + 1.5 = 2.
  return {WorldCenter(), e.Rotation(), h};
}

}  // namespace platform
