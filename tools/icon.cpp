// Draws the game's 64 x 64 icon at build time: a shelter's red roof over a green field with a
// blue defender before it, in a round badge. Written as PNG to the path given.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
struct Rgba { unsigned char r, g, b, a; };
constexpr int kSize = 64;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
    return 2;
  }
  std::vector<Rgba> pixels(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float cx = x + 0.5f - kSize / 2.0f, cy = y + 0.5f - kSize / 2.0f;
      const float r = std::sqrt(cx * cx + cy * cy);
      // Sky above the horizon, field below.
      float red = 0.42f, green = 0.55f, blue = 0.62f;
      if (y > 38) red = 0.33f, green = 0.47f, blue = 0.28f;
      // The shelter: a wall and a roof that narrows upwards.
      if (y >= 28 && y <= 42 && x >= 20 && x <= 44) red = 0.45f, green = 0.4f, blue = 0.38f;
      if (y >= 16 && y < 28 && std::abs(cx) <= (y - 12) * 1.1f) red = 0.5f, green = 0.22f, blue = 0.18f;
      // A defender: a capsule before the door.
      const float dx = x + 0.5f - 32, dy = std::max(std::abs(y + 0.5f - 46) - 4, 0.0f);
      if (dx * dx + dy * dy <= 16) red = 0.15f, green = 0.55f, blue = 0.85f;
      // A dark rim, and transparent outside the badge, smoothed over one pixel.
      if (r > 28) red *= 0.35f, green *= 0.35f, blue *= 0.35f;
      const float alpha = Clamp01(31.5f - r);
      pixels[y * kSize + x] = {static_cast<unsigned char>(red * 255), static_cast<unsigned char>(green * 255),
                               static_cast<unsigned char>(blue * 255), static_cast<unsigned char>(alpha * 255)};
    }
  }
  if (!stbi_write_png(argv[1], kSize, kSize, 4, pixels.data(), kSize * 4)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
