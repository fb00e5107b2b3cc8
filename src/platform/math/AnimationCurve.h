#pragma once
// A value over time made of keys joined by cubic Hermite segments. Between two neighbouring
// keys the curve leaves the left key along its out tangent and arrives at the right key along
// its in tangent (tangents are value per unit of time). Outside the keys it holds the first or
// last key's value; no keys give 0.
//
// Content: { "keys": [ { "time": 0, "value": 0, "inTangent": 0, "outTangent": 2 }, ... ] }
#include <cstddef>
#include <vector>

namespace platform {

struct CurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  template <class V> void Describe(V& v) {
    v("time", time);
    v("value", value);
    v("inTangent", inTangent);
    v("outTangent", outTangent);
  }
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  /// Keys in any order; they are kept sorted by time.
  explicit AnimationCurve(std::vector<CurveKey> keys);
  /// A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;
  const std::vector<CurveKey>& Keys() const { return keys_; }
  /// Goes after any key of the same time.
  void AddKey(CurveKey key);
  /// Replaces key `index` (which must exist) in place, keeping the keys sorted by time; gives
  /// the key's index afterwards. Lets a user pin a curve's ends without copying it.
  size_t MoveKey(size_t index, CurveKey key);

  template <class V> void Describe(V& v) { v("keys", keys_); }
  void AfterRead();

 private:
  std::vector<CurveKey> keys_;
};

}  // namespace platform
