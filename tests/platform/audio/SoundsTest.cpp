/*
 * Plays effects by name through a world's sound service and reads the result from its mixer, as a
 * count of active voices or as the peak of a pulled block. Where no device is wanted the service
 * is started without one, and frames are stepped by hand when a preference or the once-a-frame
 * rule has to take effect. The last two tests open a device through SDL, choosing the driver by an
 * environment variable that is set just before the attempt.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/audio/SoundPlayer.h"
#include "platform/audio/Sounds.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// Mixing moves the voices on by the number of frames asked for, so each call measures the next
// stretch of sound and not the same one again.
float Loudest(Mixer& mixer, size_t frames) {
  std::vector<float> out(frames);
  mixer.Mix(out.data(), frames);
  float peak = 0;
  for (float s : out) peak = std::max(peak, std::fabs(s));
  return peak;
}

class SoundsTest : public ::testing::Test {
 protected:
  World world;
  Sounds& sounds = Sounds::Of(world);
};

TEST_F(SoundsTest, NothingPlaysUntilSoundIsStarted) {
  sounds.Play("win");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 0u);
  EXPECT_EQ(sounds.Bank().Count(), 0u) << "nothing is synthesised before it is needed";
  sounds.StartWithoutDevice();
  sounds.Play("win");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 1u);
  EXPECT_GT(Loudest(sounds.Mixer(), 4800), 0.05f);
}

TEST_F(SoundsTest, TheSoundPreferenceAtZeroSilencesWhatPlaysAndWhatWouldStart) {
  sounds.StartWithoutDevice();
  sounds.Play("lose");
  world.Prefs().SetInt(Sounds::kPreferenceKey, 0);
  test::StepFrames(world, 1);
  EXPECT_TRUE(sounds.Muted());
  // The voice of "lose" began before the change, so an exact zero here shows that muting reaches
  // sounds already under way.
  EXPECT_EQ(Loudest(sounds.Mixer(), 4800), 0.0f);
  sounds.Play("win");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 0u);

  world.Prefs().SetInt(Sounds::kPreferenceKey, 1);
  test::StepFrames(world, 1);
  sounds.Play("win");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 1u);
}

TEST_F(SoundsTest, StartingMutedPlaysNothing) {
  world.Prefs().SetInt(Sounds::kPreferenceKey, 0);
  sounds.StartWithoutDevice();
  sounds.Play("shot");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 0u);
}

TEST_F(SoundsTest, OneEffectStartsOnceAFrameHoweverOftenItIsAskedFor) {
  sounds.StartWithoutDevice();
  test::StepFrames(world, 1);
  // A hundred requests make one voice and "hit" makes the second. Nothing is mixed in this test,
  // so no voice can end, and "death" in the next frame brings the count to three.
  for (int i = 0; i < 100; ++i) sounds.Play("death");
  sounds.Play("hit");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 2u);
  test::StepFrames(world, 1);
  sounds.Play("death");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 3u);
}

TEST_F(SoundsTest, AnUnknownNameIsOneWarningAndNoSound) {
  sounds.StartWithoutDevice();
  LogCapture log;
  sounds.Play("kazoo");
  sounds.Play("kazoo");
  EXPECT_EQ(log.Count(LogLevel::Warning, "kazoo"), 1u);
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 0u);
}

TEST_F(SoundsTest, ASoundPlayerPlaysTheNameItIsGivenOrItsOwn) {
  sounds.StartWithoutDevice();
  auto* player = world.CreateEntity("Speaker")->AddComponent<SoundPlayer>();
  player->sound = "heal";
  player->Play("");
  // An empty name falls back to the player's own "heal". "bomb" is a different effect, so both may
  // start within the same frame.
  player->Play("bomb");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 2u);
}

TEST_F(SoundsTest, WithoutAnAudioDeviceThereIsOneWarningAndTheWorldGoesOn) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  // The counter is static and shared by all tests in the process, so only its change is compared.
  const int opened = Sounds::DevicesOpened();
  EXPECT_FALSE(sounds.OpenDevice());
  before ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning, "No sound"), 1u);
  EXPECT_EQ(Sounds::DevicesOpened(), opened);
  EXPECT_FALSE(sounds.Running());
  sounds.Play("win");
  test::StepFrames(world, 3);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SoundsTest, TheDummyDriverIsADeviceThatPlays) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const int opened = Sounds::DevicesOpened();
  const bool open = sounds.OpenDevice();
  unsetenv("SDL_AUDIODRIVER");
  if (!open) GTEST_SKIP() << "this SDL has no dummy audio driver";
  EXPECT_TRUE(sounds.DeviceOpen());
  EXPECT_EQ(Sounds::DevicesOpened(), opened + 1);
  sounds.Play("win");
  EXPECT_EQ(sounds.Mixer().ActiveVoices(), 1u);
  sounds.Stop();
  EXPECT_FALSE(sounds.DeviceOpen());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
