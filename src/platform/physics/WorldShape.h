#pragma once
// A collider's shape in world space, as the queries test it: a sphere, a capsule (a segment
// with a radius) or a rotated box. Colliders make one when they are brought up to date, so a
// query tests a candidate without a virtual call or a rotation of its own.
#include <cmath>
#include <cstdint>

#include "platform/math/Vector.h"

namespace platform {

struct WorldShape {
  enum class Kind : uint8_t { Sphere, Capsule, Box };
  // Sphere and capsule data first: a test of one reads a single cache line.
  Kind kind = Kind::Sphere;
  float radius = 0;      // sphere, capsule
  float halfLength = 0;  // capsule: half its inner segment
  Vector3 center;
  Vector3 axis;          // capsule: unit direction of its segment
  Vector3 halfExtents;   // box
  Quaternion rotation;   // box: its orientation

  /// The point of the shape nearest to `p`; `p` itself when it lies inside.
  [[gnu::always_inline]] Vector3 ClosestPoint(Vector3 p) const {
    switch (kind) {
      case Kind::Sphere: {
        Vector3 d = p - center;
        float m = d.Magnitude();
        return m <= radius ? p : center + d * (radius / m);
      }
      case Kind::Capsule: {
        Vector3 onSegment = NearestOnSegment(p);
        Vector3 offset = p - onSegment;
        float m = offset.Magnitude();
        return m <= radius ? p : onSegment + offset * (radius / m);
      }
      case Kind::Box:
      default: {
        Vector3 l = rotation.Conjugate() * (p - center);
        Vector3 h = halfExtents;
        Vector3 clamped{Clamp(l.x, -h.x, h.x), Clamp(l.y, -h.y, h.y), Clamp(l.z, -h.z, h.z)};
        return center + rotation * clamped;
      }
    }
  }

  /// How far `p` lies from the shape's surface, 0 inside: the distance to ClosestPoint(p),
  /// with one square root for a sphere or a capsule.
  [[gnu::always_inline]] float Distance(Vector3 p) const {
    switch (kind) {
      case Kind::Sphere: return std::max((p - center).Magnitude() - radius, 0.f);
      case Kind::Capsule: return std::max((p - NearestOnSegment(p)).Magnitude() - radius, 0.f);
      case Kind::Box:
      default: return (ClosestPoint(p) - p).Magnitude();
    }
  }

  /// Distance along a ray (unit direction) to where it enters the shape, within
  /// `maxDistance`, with the surface normal there. A ray that starts inside does not hit.
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, float& distance, Vector3& normal) const {
    if (ClosestPoint(origin) == origin) return false;
    float t = 0;
    Vector3 n;
    switch (kind) {
      case Kind::Sphere:
        if (!RaySphere(origin, direction, center, radius, t)) return false;
        n = origin + direction * t - center;
        break;
      case Kind::Capsule:
        if (!RayCapsule(origin, direction, t, n)) return false;
        break;
      case Kind::Box:
      default:
        if (!RayBox(origin, direction, t, n)) return false;
        break;
    }
    if (t < 0.f || t > maxDistance) return false;
    distance = t;
    normal = n.Normalized();
    return true;
  }

  /// Axis-aligned bounds in world space.
  void Bounds(Vector3& min, Vector3& max) const {
    Vector3 e;
    switch (kind) {
      case Kind::Sphere: e = {radius, radius, radius}; break;
      case Kind::Capsule: {
        Vector3 a{std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z)};
        e = a * halfLength + Vector3{radius, radius, radius};
        break;
      }
      case Kind::Box:
      default: {
        auto abs = [](Vector3 v) { return Vector3{std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; };
        e = abs(rotation * Vector3{halfExtents.x, 0, 0}) + abs(rotation * Vector3{0, halfExtents.y, 0}) +
            abs(rotation * Vector3{0, 0, halfExtents.z});
        break;
      }
    }
    min = center - e;
    max = center + e;
  }

 private:
  /// The point of a capsule's inner segment nearest to `p`.
  Vector3 NearestOnSegment(Vector3 p) const {
    return center + axis * Clamp(Vector3::Dot(p - center, axis), -halfLength, halfLength);
  }

  /// Entry of a ray (unit direction) from outside into a sphere.
  static bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t) {
    Vector3 oc = o - c;
    float b = Vector3::Dot(oc, d), k = oc.SqrMagnitude() - r * r;
    float disc = b * b - k;
    if (disc < 0.f) return false;
    t = -b - std::sqrt(disc);
    return t >= 0.f;
  }

  /// The first entry into the union of the side wall and the two end spheres.
  bool RayCapsule(Vector3 o, Vector3 d, float& distance, Vector3& normal) const {
    float best = INFINITY, t = 0;
    for (float end : {-halfLength, halfLength})
      if (RaySphere(o, d, center + axis * end, radius, t)) best = std::min(best, t);
    // Side: the ray and origin with their parts along the axis taken away.
    Vector3 oc = o - center;
    float da = Vector3::Dot(d, axis), oa = Vector3::Dot(oc, axis);
    Vector3 dp = d - axis * da, op = oc - axis * oa;
    float a = dp.SqrMagnitude();
    if (a > 1e-12f) {
      float b = Vector3::Dot(op, dp), k = op.SqrMagnitude() - radius * radius;
      float disc = b * b - a * k;
      if (disc >= 0.f) {
        t = (-b - std::sqrt(disc)) / a;
        float along = oa + da * t;
        if (t >= 0.f && along >= -halfLength && along <= halfLength) best = std::min(best, t);
      }
    }
    if (!std::isfinite(best)) return false;
    distance = best;
    Vector3 p = oc + d * best;
    normal = p - axis * Clamp(Vector3::Dot(p, axis), -halfLength, halfLength);
    return true;
  }

  /// Slabs in the box's own frame: the ray enters the box where it has entered all three.
  bool RayBox(Vector3 origin, Vector3 direction, float& distance, Vector3& normal) const {
    Quaternion toLocal = rotation.Conjugate();
    Vector3 o = toLocal * (origin - center), d = toLocal * direction;
    float enter = -INFINITY, leave = INFINITY;
    int axisHit = 0;
    const float oa[3] = {o.x, o.y, o.z}, da[3] = {d.x, d.y, d.z}, ha[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(da[i]) < 1e-12f) {
        if (oa[i] < -ha[i] || oa[i] > ha[i]) return false;
        continue;
      }
      float t0 = (-ha[i] - oa[i]) / da[i], t1 = (ha[i] - oa[i]) / da[i];
      if (t0 > t1) std::swap(t0, t1);
      if (t0 > enter) enter = t0, axisHit = i;
      leave = std::min(leave, t1);
    }
    if (enter > leave || enter < 0.f) return false;
    distance = enter;
    Vector3 n;
    (axisHit == 0 ? n.x : (axisHit == 1 ? n.y : n.z)) = da[axisHit] > 0 ? -1.f : 1.f;
    normal = rotation * n;
    return true;
  }
};

}  // namespace platform
