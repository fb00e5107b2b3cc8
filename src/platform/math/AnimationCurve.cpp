#include "platform/math/AnimationCurve.h"

#include <algorithm>

namespace platform {
namespace {
bool Earlier(const CurveKey& a, const CurveKey& b) { return a.time < b.time; }
}  // namespace

AnimationCurve::AnimationCurve(std::vector<CurveKey> keys) : keys_(std::move(keys)) { AfterRead(); }

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
  return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

void AnimationCurve::AfterRead() { std::stable_sort(keys_.begin(), keys_.end(), Earlier); }

void AnimationCurve::AddKey(CurveKey key) {
  keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), key, Earlier), key);
}

size_t AnimationCurve::MoveKey(size_t index, CurveKey key) {
  keys_[index] = key;
  // Only this key can be out of place: walk it left or right to where it belongs.
  while (index > 0 && Earlier(keys_[index], keys_[index - 1])) {
    std::swap(keys_[index], keys_[index - 1]);
    --index;
  }
  while (index + 1 < keys_.size() && Earlier(keys_[index + 1], keys_[index])) {
    std::swap(keys_[index], keys_[index + 1]);
    ++index;
  }
  return index;
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.f;
  // Written so that NaN reads as before the first key.
  if (!(time > keys_.front().time)) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The first key after `time`; its left neighbour is at or before it, so the span is > 0.
  auto right = std::upper_bound(keys_.begin(), keys_.end(), time,
                                [](float t, const CurveKey& k) { return t < k.time; });
  const CurveKey& a = *(right - 1);
  const CurveKey& b = *right;
  const float span = b.time - a.time;
  const float s = (time - a.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace platform
