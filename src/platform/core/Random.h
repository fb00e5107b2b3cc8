#pragma once
// The game's one seedable random source. The mapping from raw bits to ranges is our own so
// that a seed gives the same run with any standard library.
#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  static void Seed(uint64_t seed) { Engine().seed(seed); }
  /// Uniform float in the closed range [min, max] (either order).
  static float Range(float min, float max) {
    double u = static_cast<double>(Engine()() >> 11) / static_cast<double>((1ull << 53) - 1);
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
  }
  /// Uniform int in the half-open range [min, max); min when the range is empty.
  static int Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(min + static_cast<int64_t>(Engine()() % span));
  }
  static float Value() { return Range(0.f, 1.f); }

 private:
  static std::mt19937_64& Engine() {
    static std::mt19937_64 engine{1};
    return engine;
  }
};

}  // namespace platform
