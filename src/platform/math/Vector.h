/*
 * Sets the conventions the maths relies on: +x is right, +y up and +z forward, angles are passed
 * in degrees, and a product of quaternions applies its right factor first. Plain arithmetic is
 * inline, while the functions that need trigonometry or glm are only declared. Equality is
 * approximate for vectors and quaternions but exact for colours. Normalized replaces input too
 * short to have a direction with a fixed value, zero for vectors and the identity for quaternions,
 * and the rotation builders test for that zero.
 */
#pragma once
// Small value types for positions, directions and rotations. Thin over glm for the heavy
// lifting; the tolerances (normalise cut-off, approximate equality) are the game's own.
#include <cmath>
#include <cstdint>
#include <algorithm>

namespace platform {

// A length, not a squared length. Raising it makes AngleAxis and LookRotation give up on longer
// vectors too.
inline constexpr float kNormalizeEpsilon = 1e-5f;
// Compared with a squared distance, so it stands for a distance of 1e-5 and saves the square root.
inline constexpr float kEqualitySqrEpsilon = 1e-10f;
inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

// NaN fails both comparisons and comes back as NaN, so callers that may hold one must test for it
// first.
inline float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// t is clamped, so the result does not run past the ends: Lerp(10, 20, 1.5) is 20.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Inside the vector types the member of the same name hides this one, so they call std::isfinite
// directly.
inline bool IsFinite(float v) { return std::isfinite(v); }

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  static constexpr Vector2 Zero() { return {0, 0}; }
  static constexpr Vector2 One() { return {1, 1}; }
  static constexpr Vector2 Up() { return {0, 1}; }
  static constexpr Vector2 Right() { return {1, 0}; }
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  float SqrMagnitude() const { return x * x + y * y; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector2 Normalized() const {
    float m = Magnitude();
    // A NaN length fails this test as well and gives the zero vector.
    return m > kNormalizeEpsilon ? Vector2{x / m, y / m} : Vector2{};
  }
  // Being near is not transitive: for x at 0, 0.8e-5 and 1.6e-5 the neighbours are equal but the
  // ends are not. That makes it unfit for hashing or for grouping values. A NaN component makes a
  // vector unequal even to itself.
  bool operator==(Vector2 o) const { return (*this - o).SqrMagnitude() < kEqualitySqrEpsilon; }
  bool operator!=(Vector2 o) const { return !(*this == o); }
  // PointerInput::Sample uses this to turn a state with a broken position into no pointer.
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Clamp01(t); return a + (b - a) * t; }
  /// Signed angle in degrees from `from` to `to`, counter-clockwise positive, in (-180, 180].
  static float SignedAngle(Vector2 from, Vector2 to);
};
inline constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // There is no test for s being 0, which gives infinities or NaN; callers rule it out first, as
  // MoveTowards does.
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  float Magnitude() const { return std::sqrt(SqrMagnitude()); }
  Vector3 Normalized() const {
    float m = Magnitude();
    return m > kNormalizeEpsilon ? Vector3{x / m, y / m, z / m} : Vector3{};
  }
  bool operator==(Vector3 o) const { return (*this - o).SqrMagnitude() < kEqualitySqrEpsilon; }
  bool operator!=(Vector3 o) const { return !(*this == o); }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the operands matters: Cross(Up(), Forward()) is Right(), and swapping them gives
  // Left(). LookRotation depends on this to build its axes.
  static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Clamp01(t); return a + (b - a) * t; }
  // A t outside [0, 1] carries on along the line: from 0 to 10 with t 1.5 gives 15.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  // Works per component, so the result can be neither input: (1, 5, 0) and (2, 3, 4) give (1, 3,
  // 0).
  static Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
  /// Moves `current` toward `target` by at most `maxDelta`.
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
  /// Unsigned angle between the two vectors in degrees (0 when either is near zero).
  static float Angle(Vector3 a, Vector3 b);
};
inline constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// A rotation with its vector part in x, y, z and its scalar part in w; the default is no rotation.
// Conjugate, equality and rotating a vector are right only at unit length, so renormalise after
// long chains of products, where rounding builds up.
struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
  /// Rotation from Euler angles in degrees, applied z, then x, then y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg);
  static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quaternion AngleAxis(float deg, Vector3 axis);
  /// Rotation whose forward (+z) looks along `forward` with `up` kept as close as possible.
  /// A zero forward gives the identity.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  static float Angle(Quaternion a, Quaternion b);
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// The opposite rotation of any quaternion (the conjugate over the squared length).
  Quaternion Inverse() const {
    // Dividing by the squared length undoes the scale as well: (0, 0, 0, 2) has d 4 and gives w
    // 0.5, and the product of the two is the identity.
    float d = Dot(*this, *this);
    return {-x / d, -y / d, -z / d, w / d};
  }
  /// The opposite rotation of a unit quaternion, which every entity rotation is.
  constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
  Quaternion Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    // A quaternion of no length describes no rotation, so the identity stands in and the result
    // still has unit length.
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
  }
  Vector3 EulerAngles() const;
  // a * b turns by b first and then by a, so swapping the factors generally gives another
  // rotation. For unit quaternions (a * b) * v equals a * (b * v) up to rounding.
  constexpr Quaternion operator*(Quaternion o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
            w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  /// Rotates `v`: v + 2 (w (q x v) + q x (q x v)) with q the vector part.
  constexpr Vector3 operator*(Vector3 v) const {
    // Two cross products replace a full q v q^-1 product. For 90 degrees about y, q is (0, 0.707,
    // 0) and w 0.707; v (0, 0, 1) gives uv (0.707, 0, 0) and uuv (0, 0, -0.5), so the result is v
    // + (1, 0, -1) = (1, 0, 0).
    Vector3 q{x, y, z};
    Vector3 uv = Vector3::Cross(q, v);
    Vector3 uuv = Vector3::Cross(q, uv);
    return v + (uv * w + uuv) * 2.f;
  }
  // A dot product near -1 counts too, because q and -q turn a vector the same way. The limit
  // matches the one in Angle, about 0.16 degrees for unit quaternions.
  bool operator==(Quaternion o) const { return Dot(*this, o) > 1.0f - 1e-6f || Dot(*this, o) < -1.0f + 1e-6f; }
  bool operator!=(Quaternion o) const { return !(*this == o); }
};

// The default is opaque white. Channels are stored as given, with no clamping to [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static Color Lerp(Color x, Color y, float t) {
    // Alpha is blended like the other channels and is not multiplied into them.
    t = Clamp01(t);
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // Exact per channel, unlike the vectors: a colour that went through arithmetic may differ from
  // its constant in the last bit.
  bool operator==(const Color&) const = default;
};

/// Axis-aligned bounds by centre and half extents.
struct Bounds {
  Vector3 center;
  // Half the size on each axis. A negative value puts Min above Max, and Contains is then false
  // for every point.
  Vector3 extents;
  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  Vector3 Size() const { return extents * 2.f; }
  bool Contains(Vector3 p) const {
    Vector3 lo = Min(), hi = Max();
    // The faces belong to the box, so a point exactly on Min or Max is inside, and a box with zero
    // extents contains its own centre.
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // Expects lo to be no greater than hi on each axis. Corners (0, 0, 0) and (4, 2, 2) give centre
  // (2, 1, 1) and extents (2, 1, 1).
  static Bounds FromMinMax(Vector3 lo, Vector3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

}  // namespace platform
