#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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

/// The loudest sample SDL's disk driver wrote for a windowed run of level 1, a fight from the
/// first seconds; `prefs` is the preferences file the run starts from, if any.
float LoudestSampleOfAFight(const test::TempDir& dir, const std::string& prefs) {
  if (!prefs.empty()) std::ofstream(dir / "prefs.json") << prefs;
  const auto heard = dir / "heard.raw";
  auto run = test::RunKelmont("--frames 400 --level 1 --data-dir '" + dir.String() + "'",
                              "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + heard.string() +
                                  "' xvfb-run -a -s '-screen 0 640x480x24'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Sound: "), std::string::npos) << run.output;
  std::ifstream in(heard, std::ios::binary);
  std::vector<float> samples;  // the mixer's own format, which the disk driver keeps
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
  EXPECT_GT(samples.size(), 48000u) << "about a second of sound at the least";
  float loudest = 0;
  for (float v : samples) loudest = std::max(loudest, std::fabs(v));
  return loudest;
}

// Through a device that records what it is given: shots and hits are heard, and nothing is
// when the player has switched sound off.
TEST(SoundRunTest, AFightIsHeardUnlessSoundIsSwitchedOff) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  test::TempDir on, off;
  EXPECT_GT(LoudestSampleOfAFight(on, ""), 0.05f);
  EXPECT_EQ(LoudestSampleOfAFight(off, R"({"sound": {"int": 0}, "vibro": {"int": 1}})"), 0.f);
}

}  // namespace
