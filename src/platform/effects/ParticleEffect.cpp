/*
 * Throws bursts of particles and ages them. Play hands its component to Emit, which takes a burst
 * slot, copies the settings later steps need and appends particles that name their burst by slot.
 * Step, run by the animation hook, moves the particles, drops the expired ones and frees a burst
 * when its last particle goes. The component keeps a slot and generation pair that stops matching
 * once the burst is freed, so a reused slot is not mistaken for the old burst.
 */
#include "platform/effects/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Entity.h"
#include "platform/core/Slots.h"

namespace platform {
namespace {

// SplitMix64: a tiny generator with a full-period 64-bit state; plenty for scattering sparks,
// and seeding it from any value (the run's seed included) gives a usable stream.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

void ParticleEffect::Play() {
  if (!IsActiveAndEnabled()) return;
  // A second Play overwrites the stored pair, so IsPlaying follows the newer burst while the older
  // particles fly on. When Emit refuses, for a count of 0 say, the pair stays as it was.
  GetWorld().Service<ParticleSystem>().Emit(*this, burstSlot_, burstGeneration_);
}

bool ParticleEffect::IsPlaying() const {
  const ParticleSystem* system = GetWorld().FindService<ParticleSystem>();
  return system && system->IsLive(burstSlot_, burstGeneration_);
}

ParticleSystem::ParticleSystem(World& world, uint64_t seed) : world_(world) {
  Seed(seed);
  hook_ = world_.AddHook(LoopHook::Animation, [this] { Step(); });
}

ParticleSystem::~ParticleSystem() { world_.RemoveHook(hook_); }

// The seed is mixed once, so the stream of seed n is not the game's stream of seed n.
void ParticleSystem::Seed(uint64_t seed) {
  state_ = seed ^ 0x70a7'1c1e'5eed'0000ull;
  SplitMix(state_);
}

// Keeps the top 24 bits, as many as a float holds exactly, so the largest result is
// 16777215/16777216 and rounding cannot reach 1.
float ParticleSystem::Next01() { return static_cast<float>(SplitMix(state_) >> 40) * (1.0f / 16777216.0f); }

bool ParticleSystem::Emit(const ParticleEffect& effect, uint32_t& slotOut, uint32_t& generationOut) {
  const int count = std::clamp(effect.count, 0, 100000);
  const float lifetime = Finite(effect.lifetime, 0);
  if (count == 0 || !(lifetime > 0)) return false;

  const uint32_t slot = TakeSlot(bursts_, freeBursts_);
  Burst& b = bursts_[slot];
  Entity& entity = effect.GetEntity();
  b.emitter = Ref<Entity>(&entity);
  for (int i = 0; i <= kColorSteps; ++i) b.colors[i] = effect.colorOverLife.Evaluate(static_cast<float>(i) / kColorSteps);
  b.startSize = std::max(Finite(effect.startSize, 0), 0.f);
  b.endSize = std::max(Finite(effect.endSize, 0), 0.f);
  b.gravity = Finite(effect.gravity, 0);
  b.startFrame = world_.GetTime().frameCount;
  b.live = static_cast<uint32_t>(count);
  b.gone = false;
  slotOut = slot;
  generationOut = b.generation;

  const Vector3 origin = entity.TransformPoint(effect.offset);
  const Quaternion rotation = entity.Rotation();
  const float lifetimeCut = std::clamp(Finite(effect.lifetimeVariation, 0), 0.f, 1.f);
  const float speed = Finite(effect.speed, 0);
  const float speedCut = std::clamp(Finite(effect.speedVariation, 0), 0.f, 1.f);
  const float spread = std::clamp(Finite(effect.spread, 180), 0.f, 180.f) * std::numbers::pi_v<float> / 180.f;
  // The cosine is drawn evenly between this and 1: a spread of 0 gives 1, so everything goes
  // straight along the axis, 90 gives about 0, and 180 gives -1, the whole sphere.
  const float lowestCos = std::cos(spread);
  const Color birth = b.colors[0];

  for (int i = 0; i < count; ++i) {
    // Uniform over the cap of the unit sphere around +y within the spread, then turned with
    // the entity.
    const float cosTheta = 1.f - Next01() * (1.f - lowestCos);
    const float sinTheta = std::sqrt(std::max(0.f, 1.f - cosTheta * cosTheta));
    const float phi = 2.f * std::numbers::pi_v<float> * Next01();
    const Vector3 local{sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
    // Speed and lifetime each take a draw even with no variation, so a particle uses four numbers
    // whatever its settings, and changing a variation does not shift the directions of those that
    // follow.
    const float particleSpeed = speed * (1.f - speedCut * Next01());
    Particle& p = particles_.emplace_back();
    p.position = origin;
    p.velocity = rotation * local * particleSpeed;
    p.lifetime = lifetime * (1.f - lifetimeCut * Next01());
    if (!(p.lifetime > 0)) p.lifetime = lifetime;  // a full cut would give a particle no life
    p.age = 0;
    p.color = birth;
    p.size = b.startSize;
    p.burst = slot;
  }
  return true;
}

void ParticleSystem::FreeBurst(uint32_t slot) {
  Burst& b = bursts_[slot];
  b.emitter.Reset();
  b.live = 0;
  ++b.generation;
  freeBursts_.push_back(slot);
}

void ParticleSystem::Step() {
  if (particles_.empty()) return;
  const Time& time = world_.GetTime();
  const float dt = static_cast<float>(time.deltaTime);
  const bool frozen = !(dt > 0);
  for (Burst& b : bursts_)
    if (b.live > 0 && !b.emitter) b.gone = true;

  // Compacted in place, keeping the order particles were thrown in.
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    Burst& b = bursts_[p.burst];
    bool dies = b.gone;
    if (!dies && !frozen && b.startFrame != time.frameCount) {
      p.age += dt;
      if (p.age >= p.lifetime) {
        dies = true;
      } else {
        p.velocity.y -= b.gravity * dt;
        p.position += p.velocity * dt;
        const float t = p.age / p.lifetime;
        const float at = t * kColorSteps;
        // At age 0.51 of a 2 second life, t is 0.255 and at is 10.2, which blends sample 10 a
        // fifth of the way to sample 11. The cap keeps step + 1 inside the array.
        const int step = std::min(static_cast<int>(at), kColorSteps - 1);
        p.color = Color::Lerp(b.colors[step], b.colors[step + 1], at - static_cast<float>(step));
        p.size = b.startSize + (b.endSize - b.startSize) * t;
      }
    }
    if (dies) {
      // A slot goes back with its last particle, so no particle left in the list can point at a
      // burst that was handed out again.
      if (--b.live == 0) FreeBurst(p.burst);
      continue;
    }
    particles_[kept++] = p;
  }
  particles_.resize(kept);
}

}  // namespace platform
