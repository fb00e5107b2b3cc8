// Particle effects under load: frames in which bursts keep being thrown and fading, counting
// the heap allocations of the warm frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "AllocationCounter.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/effects/ParticleEffect.h"

namespace {

using namespace platform;

// `range(0)` effects of 24 particles living 1 s; one in 60 plays each frame, so about
// range(0) x 24 particles are alive once warm.
void BM_FrameWithParticles(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  World world;
  world.CreateScene("Bench");
  std::vector<ParticleEffect*> effects;
  for (int i = 0; i < count; ++i) {
    Entity* e = world.CreateEntity("Explosion");
    e->SetPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
    auto* effect = e->AddComponent<ParticleEffect>();
    effect->lifetimeVariation = 0.3f;
    effect->speedVariation = 0.5f;
    effect->gravity = 4;
    effect->colorOverLife.colorKeys = {{Color(1, 0.8f, 0.2f), 0}, {Color(0.6f, 0.1f, 0), 0.4f}, {Color(0.2f, 0.2f, 0.2f), 1}};
    effect->colorOverLife.alphaKeys = {{1, 0}, {0, 1}};
    effects.push_back(effect);
  }
  size_t next = 0;
  auto frame = [&] {
    for (int i = 0; i < (count + 59) / 60; ++i) effects[next++ % effects.size()]->Play();
    world.StepFrame(1.0 / 60);
  };
  for (int i = 0; i < 240; ++i) frame();  // warm: every burst slot and the particle array grown
  const int64_t before = bench::Allocations();
  for (auto _ : state) frame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
  state.counters["particles"] = static_cast<double>(world.Service<ParticleSystem>().LiveCount());
}
BENCHMARK(BM_FrameWithParticles)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
