/*
 * Evaluates a gradient by running the same key search and linear blend once per channel, three
 * times over the colour keys and once over the alpha keys. Blend counts on the time order that
 * AfterRead sets up.
 */
#include "platform/math/Gradient.h"

#include <algorithm>

namespace platform {
namespace {

template <class Key, class Get>
float Blend(const std::vector<Key>& keys, float t, Get get, float fallback) {
  if (keys.empty()) return fallback;
  if (t <= keys.front().time) return get(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    // With two keys at the same time, that exact time gives the first one and anything later
    // starts from the second, which makes a hard step.
    if (t <= keys[i].time) {
      float span = keys[i].time - keys[i - 1].time;
      // Keys at 0.2 and 0.6 with t 0.3 give f = 0.1 / 0.4 = 0.25.
      float f = span > 0 ? (t - keys[i - 1].time) / span : 1.f;
      return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
    }
  }
  return get(keys.back());
}

}  // namespace

Color Gradient::Evaluate(float t) const {
  // Clamp01 would let NaN through, so it is caught first; infinities read as 0 as well.
  t = std::isfinite(t) ? Clamp01(t) : 0.f;
  return {Blend(colorKeys, t, [](const GradientColorKey& k) { return k.color.r; }, 1.f),
          Blend(colorKeys, t, [](const GradientColorKey& k) { return k.color.g; }, 1.f),
          Blend(colorKeys, t, [](const GradientColorKey& k) { return k.color.b; }, 1.f),
          Blend(alphaKeys, t, [](const GradientAlphaKey& k) { return k.alpha; }, 1.f)};
}

void Gradient::AfterRead() {
  // The stable sort keeps keys of equal time in their listed order, so a hard step does not flip.
  std::stable_sort(colorKeys.begin(), colorKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(alphaKeys.begin(), alphaKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

}  // namespace platform
