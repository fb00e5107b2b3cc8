/*
 * Does the angle and rotation work behind the vector and quaternion types, converting to glm and
 * back where glm does the calculation. Angles come in and go out in degrees and are radians in
 * between. Euler and EulerAngles share one axis order and must change together. RotateTowards is
 * built from Angle and Slerp, so the cut-off in Angle also decides when it snaps to its target.
 */
#include "platform/math/Vector.h"

#include <glm/gtc/quaternion.hpp>

namespace platform {
namespace {
// The glm constructor takes w first, while Quaternion stores it last.
glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace

float Vector2::SignedAngle(Vector2 from, Vector2 to) {
  // The arguments are the cross and dot products, so the lengths cancel out: (1, 0) to (0, 1)
  // gives atan2(1, 0), which is 90 degrees.
  float a = std::atan2(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y);
  return a * kRad2Deg;
}

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
  Vector3 d = target - current;
  float m = d.Magnitude();
  // Returning the target itself makes the move end exactly there, without overshoot. Otherwise 3
  // of the 10 units from 0 to (10, 0, 0) gives (3, 0, 0).
  if (m <= maxDelta || m == 0.f) return target;
  return current + d / m * maxDelta;
}

float Vector3::Angle(Vector3 a, Vector3 b) {
  float denom = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
  if (denom < 1e-15f) return 0.f;
  // Rounding can push the ratio just past 1, where acos would give NaN.
  return std::acos(Clamp(Dot(a, b) / denom, -1.f, 1.f)) * kRad2Deg;
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  glm::quat qx = glm::angleAxis(xDeg * kDeg2Rad, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(yDeg * kDeg2Rad, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(zDeg * kDeg2Rad, glm::vec3(0, 0, 1));
  // The rightmost factor acts first, so this turns about z, then x, then y.
  return FromGlm(qy * qx * qz);
}

Quaternion Quaternion::AngleAxis(float deg, Vector3 axis) {
  Vector3 n = axis.Normalized();
  // Normalized gives an exact zero for a too short axis, so comparing with 0 is enough.
  if (n.SqrMagnitude() == 0.f) return Identity();
  return FromGlm(glm::angleAxis(deg * kDeg2Rad, glm::vec3(n.x, n.y, n.z)));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f.SqrMagnitude() == 0.f) return Identity();
  Vector3 r = Vector3::Cross(up, f).Normalized();
  if (r.SqrMagnitude() == 0.f) {
    // Looking along `up`: any right axis perpendicular to forward will do.
    r = Vector3::Cross(std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Forward(), f).Normalized();
  }
  // f and r are perpendicular unit vectors, so u needs no normalising. This operand order keeps r,
  // u, f a proper rotation; swapping it would mirror the matrix.
  Vector3 u = Vector3::Cross(f, r);
  glm::mat3 m(glm::vec3(r.x, r.y, r.z), glm::vec3(u.x, u.y, u.z), glm::vec3(f.x, f.y, f.z));
  return FromGlm(glm::normalize(glm::quat_cast(m)));
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  // glm goes the shorter way round when the two quaternions lie on opposite signs.
  return FromGlm(glm::slerp(ToGlm(a), ToGlm(b), Clamp01(t)));
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
  // q and -q are the same rotation, hence the absolute value; the cap keeps acos in its domain.
  float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.f);
  // The cut-off treats rotations less than about 0.16 degrees apart as equal.
  return d > 1.f - 1e-6f ? 0.f : std::acos(d) * 2.f * kRad2Deg;
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees) {
  float angle = Angle(from, to);
  if (angle == 0.f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3. A negative limit is clamped to 0 by Slerp
  // and leaves the rotation at `from`.
  return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Vector3 Quaternion::EulerAngles() const {
  // Inverse of Euler(): rotation order z, x, y. Angles in [0, 360).
  glm::mat3 m = glm::mat3_cast(ToGlm(*this));
  // m[col][row]
  float sx = -m[2][1];
  sx = Clamp(sx, -1.f, 1.f);
  // asin only gives -90 to 90, so other x angles come back as an equal rotation in different
  // numbers: Euler(100, 0, 0) reads as about (80, 180, 180).
  float ex = std::asin(sx);
  float ey, ez;
  if (std::fabs(sx) < 0.9999f) {
    ey = std::atan2(m[2][0], m[2][2]);
    ez = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x near 90 or -90 degrees, y and z turn about the same axis and only their combination
    // is known. z is set to 0 and y takes it all: Euler(90, 30, 10) reads as about (90, 20, 0).
    ey = std::atan2(-m[0][2], m[0][0]);
    ez = 0.f;
  }
  // fmod keeps the sign, so negative angles get a full turn added: -30 becomes 330.
  auto wrap = [](float deg) { deg = std::fmod(deg, 360.f); return deg < 0.f ? deg + 360.f : deg; };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

}  // namespace platform
