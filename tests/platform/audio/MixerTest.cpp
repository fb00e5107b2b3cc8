/*
 * Pulls blocks out of a mixer by hand and compares single output samples with sums worked out in
 * advance, then checks the synthesised effects as plain sample data. Voices move forward only when
 * a test pulls frames, so the order of starts and pulls decides how far along each one is. The
 * clips hold known levels, which lets one sample tell which voices were added into it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"

using namespace platform;

namespace {

/// A clip holding `value` in every one of its `length` samples, so a mix shows who plays.
SoundClip Level(float value, size_t length) { return {"level", std::vector<float>(length, value)}; }

std::vector<float> Pull(Mixer& mixer, size_t frames) {
  // 99 lies far outside full scale, so a sample that Mix left unwritten could not pass for silence
  // or for a mixed value.
  std::vector<float> out(frames, 99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() { mixer.SetMasterGain(1); }
  Mixer mixer{3};
};

TEST_F(MixerTest, VoicesAddUpScaledByTheirGainAndStopAtTheirClipsEnd) {
  SoundClip a = Level(0.25f, 4), b = Level(0.125f, 2);
  mixer.Start(a);
  mixer.Start(b, 2.0f);
  auto out = Pull(mixer, 6);
  EXPECT_FLOAT_EQ(out[0], 0.5f);   // 0.25 + 2 x 0.125
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[2], 0.25f);  // b has ended
  EXPECT_FLOAT_EQ(out[3], 0.25f);
  EXPECT_FLOAT_EQ(out[4], 0.0f);   // silence, not what the buffer held
  EXPECT_FLOAT_EQ(out[5], 0.0f);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST_F(MixerTest, AVoiceGoesOnWhereThePreviousPullLeftIt) {
  SoundClip ramp{"ramp", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}};
  mixer.Start(ramp);
  // The two declarators are initialised from left to right: first takes samples 0 and 1, second
  // takes 2 to 4 and one frame of silence.
  auto first = Pull(mixer, 2), second = Pull(mixer, 4);
  EXPECT_FLOAT_EQ(first[1], 0.2f);
  EXPECT_FLOAT_EQ(second[0], 0.3f);
  EXPECT_FLOAT_EQ(second[2], 0.5f);
  EXPECT_FLOAT_EQ(second[3], 0.0f);
}

TEST_F(MixerTest, AtTheVoiceLimitTheVoiceThatPlayedLongestMakesRoom) {
  SoundClip first = Level(0.001f, 100), second = Level(0.01f, 100), third = Level(0.1f, 100), fourth = Level(0.2f, 100);
  mixer.Start(first);
  Pull(mixer, 10);  // first is furthest along
  mixer.Start(second);
  Pull(mixer, 5);
  mixer.Start(third);
  // At this point first has played 15 frames, second 5 and third none. The levels differ so much
  // that the sum names the survivors: 0.31 without first, but 0.301 if second had gone.
  mixer.Start(fourth);  // three voices: the fourth takes the first's place
  EXPECT_EQ(mixer.ActiveVoices(), 3u);
  auto out = Pull(mixer, 1);
  EXPECT_FLOAT_EQ(out[0], 0.01f + 0.1f + 0.2f);
}

TEST_F(MixerTest, TheSumIsClippedToFullScale) {
  SoundClip loud = Level(0.8f, 4), negative = Level(-0.9f, 4);
  mixer.Start(loud);
  mixer.Start(loud);
  EXPECT_FLOAT_EQ(Pull(mixer, 1)[0], 1.0f);
  // The loud voices still have three samples left and would otherwise be mixed into the negative
  // sum. The raw sums are 1.6 and -1.8.
  mixer.StopAll();
  mixer.Start(negative);
  mixer.Start(negative);
  EXPECT_FLOAT_EQ(Pull(mixer, 1)[0], -1.0f);
}

TEST_F(MixerTest, AnEmptyClipTakesNoVoice) {
  SoundClip empty{"empty", {}};
  mixer.Start(empty);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST(SoundBankTest, EveryEffectIsShortAudibleAndStartsAndEndsQuietly) {
  SoundBank bank;
  bank.Synthesise(48000);
  ASSERT_EQ(bank.Count(), SoundBank::Names().size());
  for (auto name : SoundBank::Names()) {
    SCOPED_TRACE(std::string(name));
    const SoundClip* clip = bank.Find(name);
    ASSERT_NE(clip, nullptr);
    // The count is divided by the rate given to Synthesise, so the bounds below allow more than
    // 2400 and fewer than 72000 samples.
    const double seconds = double(clip->samples.size()) / 48000;
    EXPECT_GT(seconds, 0.05);
    EXPECT_LT(seconds, 1.5);
    float peak = 0;
    for (float s : clip->samples) {
      ASSERT_TRUE(std::isfinite(s));
      peak = std::max(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_FLOAT_EQ(clip->samples.front(), 0.0f);  // no click in or out
    EXPECT_FLOAT_EQ(clip->samples.back(), 0.0f);
  }
  EXPECT_EQ(bank.Find("trumpet"), nullptr);
}

TEST(SoundBankTest, TheEffectsFollowTheDevicesRate) {
  SoundBank slow, fast;
  slow.Synthesise(22050);
  fast.Synthesise(44100);
  EXPECT_NEAR(double(fast.Find("win")->samples.size()) / slow.Find("win")->samples.size(), 2.0, 0.01);
}

}  // namespace
