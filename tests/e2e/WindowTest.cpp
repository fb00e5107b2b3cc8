#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

// The windowed game under a virtual display: it opens, draws the level and the UI, and
// writes its last frame.
TEST(WindowTest, TheGameDrawsALevelInAWindow) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  test::TempDir dir;
  auto shot = dir / "frame.png";
  // xvfb-run wraps the binary, so it is given as the command and kelmont's own options follow.
  // The GL driver and the desktop bus keep some memory until exit; in sanitizer builds that
  // is not ours to report.
  std::string command = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x720x24' '" + std::string(KELMONT_BINARY) +
                        "' --frames 120 --level 2 --data-dir '" + dir.String() + "' --screenshot '" + shot.string() +
                        "' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0);
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no screenshot written";
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 720);
  // Sky, ground, walls, obstacles, shelter and the frame-rate label: many colours, not a
  // cleared buffer.
  std::set<int> colours;
  for (int y = 0; y < height; y += 8)
    for (int x = 0; x < width; x += 8) {
      const unsigned char* p = pixels + 3 * (y * width + x);
      colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 20u);
}

/// A pixel's hue (0 to 1, red at 0), saturation and value, as colour pickers show them.
struct Hsv {
  float h, s, v;
};
Hsv ToHsv(const unsigned char* p) {
  const float r = p[0] / 255.f, g = p[1] / 255.f, b = p[2] / 255.f;
  const float max = std::max({r, g, b}), min = std::min({r, g, b}), range = max - min;
  float h = 0;
  if (range > 0) {
    if (max == r) h = (g - b) / range;
    else if (max == g) h = 2 + (b - r) / range;
    else h = 4 + (r - g) / range;
    h /= 6;
    if (h < 0) h += 1;
  }
  return {h, max > 0 ? range / max : 0, max};
}

TEST(WindowTest, AFightingFrameShowsTheGroundBothTeamsAndTheHud) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  test::TempDir dir;
  auto shot = dir / "fight.png";
  // Ten seconds into level 3: the first wave's zombies at the shelter, the bomber and the
  // player's character beside it.
  std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1280x720x24' '" +
                        std::string(KELMONT_BINARY) + "' --frames 600 --level 3 --log-level warning --data-dir '" +
                        dir.String() + "' --screenshot '" + shot.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no screenshot written";
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 720);

  // The HUD's corners: the info panel top left, the speed and pause buttons top right.
  auto inHud = [&](int x, int y) { return y < 80 || (x < 290 && y < 180); };
  std::map<int, int> counts;
  int allies = 0, zombies = 0, buttons = 0, labels = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = pixels + 3 * (y * width + x);
      ++counts[p[0] << 16 | p[1] << 8 | p[2]];
      if (inHud(x, y)) {
        // Button blue over the sky, white text on the panel.
        if (x > width - 300 && std::abs(p[0] - 53) < 8 && std::abs(p[1] - 91) < 8 && std::abs(p[2] - 141) < 8) ++buttons;
        if (x < 290 && std::min({p[0], p[1], p[2]}) > 225) ++labels;
        continue;
      }
      const Hsv c = ToHsv(p);
      // Allies wear strong blue; zombies' skin is a paler, more saturated green than the grass.
      if (c.h > 0.55f && c.h < 0.65f && c.s > 0.55f && c.v > 0.35f) ++allies;
      if (c.h > 0.22f && c.h < 0.31f && c.s > 0.43f && c.s < 0.55f && c.v > 0.49f && c.v < 0.7f) ++zombies;
    }
  stbi_image_free(pixels);

  const auto ground = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
  const int r = ground->first >> 16, g = ground->first >> 8 & 0xff, b = ground->first & 0xff;
  EXPECT_TRUE(g > r && g > b) << "the commonest colour is grass: " << r << ", " << g << ", " << b;
  EXPECT_GT(ground->second, width * height / 3) << "the field fills the frame";
  EXPECT_GT(allies, 50) << "allies in their blue";
  EXPECT_GT(zombies, 50) << "zombies in their green";
  EXPECT_GT(buttons, 5000) << "the speed and pause buttons";
  EXPECT_GT(labels, 500) << "the level, wave, enemies and shelter lines";
}

}  // namespace
