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
  Vector3 ax = Abs(r * Vector3{h.x, 0, 0}), ay = Abs(r * Vector3{0, h.y, 0}), az = Abs(r * Vector3{0, 0, h.z});
  return ax + ay + az;
}

float AxisComponent(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vector3 AxisVector(int axis) {
  return axis == 0 ? Vector3::Right() : (axis == 1 ? Vector3::Up() : Vector3::Forward());
}

}  // namespace

Collider::Collider() { ListenToTransformChanges(); }

Collider::~Collider() {
  if (physics_) physics_->Unregister(*this);
}

void Collider::SetCenter(Vector3 center) {
  center_ = center;
  ShapeChanged();
}

void Collider::SetIsTrigger(bool trigger) { isTrigger_ = trigger; }

Vector3 Collider::WorldCenter() const { return GetEntity().TransformPoint(center_); }

Bounds Collider::WorldBounds() const {
  OrientedBox box = WorldBox();
  return {box.center, RotatedExtents(box.rotation, box.halfExtents)};
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
  const Entity& e = GetEntity();
  Vector3 c = WorldCenter();
  if (!point.IsFinite()) return c;
  return ClosestPointAt(point, c, e.Rotation(), WorldDimensions(e.LossyScale()));
}

Vector3 Collider::ClosestPointAt(Vector3 point, Vector3 c, Quaternion r, Vector3 dims) const {
  Vector3 local = r.Inverse() * (point - c);
  return c + r * ClosestPointLocal(local, dims);
}

bool Collider::Raycast(Vector3 origin, Vector3 direction, float maxDistance, float& distance, Vector3& normal) const {
  const Entity& e = GetEntity();
  return RaycastAt(origin, direction, maxDistance, WorldCenter(), e.Rotation(), WorldDimensions(e.LossyScale()),
                   distance, normal);
}

bool Collider::RaycastAt(Vector3 origin, Vector3 direction, float maxDistance, Vector3 c, Quaternion r, Vector3 dims,
                         float& distance, Vector3& normal) const {
  Quaternion inverse = r.Inverse();
  Vector3 o = inverse * (origin - c);
  if (ClosestPointLocal(o, dims) == o) return false;  // starts inside
  float t = 0;
  Vector3 n;
  if (!RayLocal(o, inverse * direction, dims, t, n) || t < 0.f || t > maxDistance) return false;
  distance = t;
  normal = (r * n).Normalized();
  return true;
}

void Collider::ShapeChanged() {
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
  if (!physics_) return;
  moved_ = true;
  physics_->QueueSync(*this);
}

bool Collider::SyncToEntity() {
  const Entity& e = GetEntity();
  Vector3 scale = e.LossyScale();
  Vector3 p = WorldCenter();
  Quaternion r = e.Rotation();
  if (!p.IsFinite() || !scale.IsFinite() || !std::isfinite(r.x + r.y + r.z + r.w)) return false;
  Vector3 dims = WorldDimensions(scale);
  if (!object_) {
    object_ = std::make_unique<btCollisionObject>();
    object_->setUserPointer(this);
  }
  if (!shape_ || dims != shapeDimensions_) {
    auto shape = MakeShape(dims);
    object_->setCollisionShape(shape.get());
    shape_ = std::move(shape);
    shapeDimensions_ = dims;
  }
  syncedCenter_ = p;
  syncedRotation_ = r;
  object_->setWorldTransform(btTransform(btQuaternion(r.x, r.y, r.z, r.w), btVector3(p.x, p.y, p.z)));
  return true;
}

// Box.

void BoxCollider::SetSize(Vector3 size) {
  size_ = size;
  ShapeChanged();
}

Vector3 BoxCollider::WorldDimensions(Vector3 s) const {
  return {SanitizeLength(size_.x * s.x) * 0.5f, SanitizeLength(size_.y * s.y) * 0.5f,
          SanitizeLength(size_.z * s.z) * 0.5f};
}

std::unique_ptr<btCollisionShape> BoxCollider::MakeShape(Vector3 h) const {
  return std::make_unique<btBoxShape>(btVector3(std::max(h.x, kMinimumDimension), std::max(h.y, kMinimumDimension),
                                                std::max(h.z, kMinimumDimension)));
}

Vector3 BoxCollider::ClosestPointLocal(Vector3 p, Vector3 h) const {
  return {Clamp(p.x, -h.x, h.x), Clamp(p.y, -h.y, h.y), Clamp(p.z, -h.z, h.z)};
}

bool BoxCollider::RayLocal(Vector3 o, Vector3 d, Vector3 h, float& distance, Vector3& normal) const {
  // Slabs: the ray enters the box where it has entered all three.
  float enter = -INFINITY, leave = INFINITY;
  int axis = 0;
  const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z}, ha[3] = {h.x, h.y, h.z};
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(da[i]) < 1e-12f) {
      if (oa[i] < -ha[i] || oa[i] > ha[i]) return false;
      continue;
    }
    float t0 = (-ha[i] - oa[i]) / da[i], t1 = (ha[i] - oa[i]) / da[i];
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0, axis = i;
    leave = std::min(leave, t1);
  }
  if (enter > leave || enter < 0.f) return false;
  distance = enter;
  normal = Vector3::Zero();
  (axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z)) = da[axis] > 0 ? -1.f : 1.f;
  return true;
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
  float r = SanitizeLength(radius_ * std::max(MaxAbs(s.x, s.y), std::fabs(s.z)));
  return {r, r, r};
}

std::unique_ptr<btCollisionShape> SphereCollider::MakeShape(Vector3 d) const {
  return std::make_unique<btSphereShape>(std::max(d.x, kMinimumDimension));
}

Vector3 SphereCollider::ClosestPointLocal(Vector3 p, Vector3 d) const {
  float r = d.x, m = p.Magnitude();
  return m <= r ? p : p * (r / m);
}

namespace {
/// Entry of a ray (unit direction) from outside into a sphere at `c`.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t) {
  Vector3 oc = o - c;
  float b = Vector3::Dot(oc, d), k = oc.SqrMagnitude() - r * r;
  float disc = b * b - k;
  if (disc < 0.f) return false;
  t = -b - std::sqrt(disc);
  return t >= 0.f;
}
}  // namespace

bool SphereCollider::RayLocal(Vector3 o, Vector3 d, Vector3 dims, float& distance, Vector3& normal) const {
  if (!RaySphere(o, d, Vector3::Zero(), dims.x, distance)) return false;
  normal = (o + d * distance).Normalized();
  return true;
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
  int axis = std::clamp(static_cast<int>(direction_), 0, 2);
  float across = axis == 0 ? MaxAbs(s.y, s.z) : (axis == 1 ? MaxAbs(s.x, s.z) : MaxAbs(s.x, s.y));
  float r = SanitizeLength(radius_ * across);
  float half = SanitizeLength(height_ * AxisComponent(s, axis)) * 0.5f;
  return {r, std::max(half - r, 0.f), static_cast<float>(axis)};
}

std::unique_ptr<btCollisionShape> CapsuleCollider::MakeShape(Vector3 d) const {
  float r = std::max(d.x, kMinimumDimension), length = 2.f * d.y;
  switch (static_cast<int>(d.z)) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, length);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, length);
    default: return std::make_unique<btCapsuleShape>(r, length);
  }
}

Vector3 CapsuleCollider::ClosestPointLocal(Vector3 p, Vector3 d) const {
  Vector3 axis = AxisVector(static_cast<int>(d.z));
  Vector3 onSegment = axis * Clamp(Vector3::Dot(p, axis), -d.y, d.y);
  Vector3 offset = p - onSegment;
  float m = offset.Magnitude();
  return m <= d.x ? p : onSegment + offset * (d.x / m);
}

bool CapsuleCollider::RayLocal(Vector3 o, Vector3 d, Vector3 dims, float& distance, Vector3& normal) const {
  // The first entry into the union of the side wall and the two end spheres.
  Vector3 axis = AxisVector(static_cast<int>(dims.z));
  float r = dims.x, h = dims.y;
  float best = INFINITY, t = 0;
  Vector3 ends[2] = {axis * -h, axis * h};
  for (Vector3 end : ends)
    if (RaySphere(o, d, end, r, t)) best = std::min(best, t);
  // Side: the ray and origin with their parts along the axis taken away.
  float da = Vector3::Dot(d, axis), oa = Vector3::Dot(o, axis);
  Vector3 dp = d - axis * da, op = o - axis * oa;
  float a = dp.SqrMagnitude();
  if (a > 1e-12f) {
    float b = Vector3::Dot(op, dp), k = op.SqrMagnitude() - r * r;
    float disc = b * b - a * k;
    if (disc >= 0.f) {
      t = (-b - std::sqrt(disc)) / a;
      float along = oa + da * t;
      if (t >= 0.f && along >= -h && along <= h) best = std::min(best, t);
    }
  }
  if (!std::isfinite(best)) return false;
  distance = best;
  Vector3 p = o + d * best;
  normal = (p - axis * Clamp(Vector3::Dot(p, axis), -h, h)).Normalized();
  return true;
}

OrientedBox CapsuleCollider::WorldBox() const {
  const Entity& e = GetEntity();
  Vector3 d = WorldDimensions(e.LossyScale());
  Vector3 h{d.x, d.x, d.x};
  int axis = static_cast<int>(d.z);
  (axis == 0 ? h.x : (axis == 1 ? h.y : h.z)) += d.y;
  return {WorldCenter(), e.Rotation(), h};
}

}  // namespace platform
