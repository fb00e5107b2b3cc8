// The sound's costs: one device buffer mixed at the voice limit (on the audio thread), and a
// thousand units asking for their death sound on one tick (on the game's).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/Sounds.h"
#include "platform/core/World.h"

using namespace platform;

static void MixFullVoices(benchmark::State& state) {
  SoundBank bank;
  bank.Synthesise(Sounds::kSampleRate);
  Mixer mixer(Sounds::kVoices);
  std::vector<float> buffer(512);
  for (auto _ : state) {
    if (mixer.ActiveVoices() < mixer.MaxVoices())
      for (size_t v = mixer.ActiveVoices(); v < mixer.MaxVoices(); ++v) mixer.Start(*bank.Find("bomb"));
    mixer.Mix(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel("512 samples, 12 voices");
}
BENCHMARK(MixFullVoices);

static void ThousandDeathsOnOneTick(benchmark::State& state) {
  World world;
  Sounds& sounds = Sounds::Of(world);
  sounds.StartWithoutDevice();
  for (auto _ : state) {
    world.StepFrame(1.0 / 60);
    for (int i = 0; i < 1000; ++i) sounds.Play("death");
  }
  state.SetLabel("one frame and 1,000 Play calls");
}
BENCHMARK(ThousandDeathsOnOneTick);
