#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

// With an audio driver that always answers, only the window opens a device: a headless run
// of the same binary stays silent and says nothing of sound.
TEST(SoundRunTest, OnlyAWindowedRunOpensTheAudioDevice) {
  test::TempDir dir;
  auto headless = test::RunKelmont("--headless --frames 30 --log-level debug --data-dir '" + dir.String() + "'", "SDL_AUDIODRIVER=dummy");
  ASSERT_EQ(headless.exitCode, 0) << headless.output;
  EXPECT_EQ(headless.output.find("Sound: "), std::string::npos) << headless.output;
  EXPECT_EQ(headless.output.find("No sound"), std::string::npos) << headless.output;

  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  auto windowed = test::RunKelmont("--frames 30 --data-dir '" + dir.String() + "'", "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 640x480x24'");
  ASSERT_EQ(windowed.exitCode, 0) << windowed.output;
  EXPECT_NE(windowed.output.find("Sound: "), std::string::npos) << windowed.output;
}

// No audio device is one warning line, and the game plays on to its last frame.
TEST(SoundRunTest, AWindowWithoutAnAudioDeviceWarnsOnceAndGoesOn) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  test::TempDir dir;
  auto run = test::RunKelmont("--frames 30 --data-dir '" + dir.String() + "'", "SDL_AUDIODRIVER=no-such-driver xvfb-run -a -s '-screen 0 640x480x24'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  size_t first = run.output.find("[warning] No sound");
  ASSERT_NE(first, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[warning]", first + 1), std::string::npos) << run.output;
}

}  // namespace
