#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace
