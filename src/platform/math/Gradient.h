#pragma once
// A colour ramp over [0, 1]: colour keys and alpha keys blended linearly, each set on its own.
#include <vector>

#include "platform/math/Vector.h"

namespace platform {

struct GradientColorKey {
  Color color;  // alpha ignored
  float time = 0;
  template <class V> void Describe(V& v) { v("color", color); v("time", time); }
};

struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
  template <class V> void Describe(V& v) { v("alpha", alpha); v("time", time); }
};

struct Gradient {
  std::vector<GradientColorKey> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;

  /// Colour at `t` (clamped to [0, 1]); before the first key its value holds, after the last
  /// likewise. No colour keys give white, no alpha keys full opacity.
  Color Evaluate(float t) const;

  template <class V> void Describe(V& v) { v("colorKeys", colorKeys); v("alphaKeys", alphaKeys); }
  /// Keys are kept in time order so evaluation can walk them once.
  void AfterRead();
};

}  // namespace platform
