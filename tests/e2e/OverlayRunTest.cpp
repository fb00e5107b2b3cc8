#include <gtest/gtest.h>

#include <stb_image.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace {

/// Pixels of the overlay's title bar colour in the top left corner of a frame the game wrote.
int TitleBarPixels(const std::string& options) {
  test::TempDir dir("run");
  auto shot = dir / "frame.png";
  std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1280x720x24' '" +
                        std::string(KELMONT_BINARY) + "' --frames 60 --data-dir '" + dir.String() + "' --screenshot '" +
                        shot.string() + "' " + options + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return -1;
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
  if (!pixels) return -1;
  int count = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 400; ++x) {
      const unsigned char* p = pixels + 3 * (y * width + x);
      // Dear ImGui's dark style: an active title bar of (0.16, 0.29, 0.48).
      if (std::abs(p[0] - 41) < 6 && std::abs(p[1] - 74) < 6 && std::abs(p[2] - 122) < 6) ++count;
    }
  stbi_image_free(pixels);
  return count;
}

TEST(OverlayRunTest, TheOverlayIsDrawnOnlyWhenShown) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  EXPECT_GT(TitleBarPixels("--debug-overlay"), 2000);
  EXPECT_EQ(TitleBarPixels(""), 0);
}

}  // namespace
