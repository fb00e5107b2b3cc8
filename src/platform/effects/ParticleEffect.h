#pragma once
// Particle effects: a burst of small round billboards thrown out from an entity, each with its
// own lifetime, speed and direction, growing or shrinking and changing colour as it ages.
//
// - `ParticleEffect` is the authored component: the burst's settings and `Play`.
// - `ParticleSystem` is the world service (world.Service<ParticleSystem>()) that holds every
//   live particle in one packed array and steps them in the animation hook, on game time, like
//   tweens: a burst moves from the frame after the one it was played in, stands still at time
//   scale 0, and a run with the same seed repeats exactly.
// - Particles live in world space: once thrown they no longer follow their entity, and they
//   outlive its deactivation (a pooled projectile goes back to its pool while its explosion
//   fades). They go with it when the entity is destroyed (a scene unloaded takes its smoke).
// - The spread of a burst is drawn from the service's own random stream, never from the game's
//   `Random`: effects that are drawn or not, or played a frame apart, must not change what the
//   game draws next. The stream is seeded by the service (from the run's seed in the app).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/math/Gradient.h"
#include "platform/math/Vector.h"

namespace platform {

class ParticleSystem;

class ParticleEffect : public Component {
 public:
  /// Particles per burst.
  int count = 24;
  /// Seconds of game time a particle lives; `lifetimeVariation` (0 to 1) shortens each one by
  /// up to that share, drawn per particle.
  float lifetime = 1;
  float lifetimeVariation = 0;
  /// World units per second at birth, shortened per particle by up to `speedVariation`.
  float speed = 3;
  float speedVariation = 0;
  /// Half angle in degrees of the cone around the entity's up axis the particles fly into;
  /// 180 throws them every way.
  float spread = 180;
  /// Diameter in world units at birth and at the end of life, linear in between.
  float startSize = 0.4f;
  float endSize = 0.4f;
  /// Downward acceleration in world units per second squared (negative lifts, like smoke).
  float gravity = 0;
  /// Where the burst starts, in the entity's space.
  Vector3 offset;
  /// Colour and alpha over a particle's life, from birth (0) to its end (1).
  Gradient colorOverLife;

  /// Throws one burst from where the entity is now. Nothing while the component is not active
  /// and enabled.
  void Play();
  /// While the latest burst still has particles.
  bool IsPlaying() const;

  template <class V> void Describe(V& v) {
    v("count", count);
    v("lifetime", lifetime);
    v("lifetimeVariation", lifetimeVariation);
    v("speed", speed);
    v("speedVariation", speedVariation);
    v("spread", spread);
    v("startSize", startSize);
    v("endSize", endSize);
    v("gravity", gravity);
    v("offset", offset);
    v("colorOverLife", colorOverLife);
  }

 private:
  uint32_t burstSlot_ = 0;
  uint32_t burstGeneration_ = 0;  // 0: never played
};

/// One live particle as the renderer reads it; colour and size are those of its current age.
struct Particle {
  Vector3 position;
  Vector3 velocity;
  Color color;
  float size = 0;
  float age = 0;
  float lifetime = 0;
  uint32_t burst = 0;
};

class ParticleSystem {
 public:
  static constexpr uint64_t kDefaultSeed = 0x5eed'0f'5a'0c'e5ull;

  explicit ParticleSystem(World& world, uint64_t seed = kDefaultSeed);
  ~ParticleSystem();
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  /// Restarts the spread stream; the same seed gives the same bursts.
  void Seed(uint64_t seed);

  /// Live particles in the order they were thrown.
  std::span<const Particle> Particles() const { return particles_; }
  size_t LiveCount() const { return particles_.size(); }
  /// Bursts with particles left.
  size_t LiveBursts() const { return bursts_.size() - freeBursts_.size(); }

 private:
  friend class ParticleEffect;
  // The colour over life, sampled at the burst's start: a particle's colour is then one lerp
  // between neighbours instead of a walk over the gradient's keys, and a burst holds no heap
  // storage. Exact at the samples; the keys of authored effects sit on quarters or tenths.
  static constexpr int kColorSteps = 40;
  struct Burst {
    Ref<Entity> emitter;
    Color colors[kColorSteps + 1];
    float startSize = 0, endSize = 0, gravity = 0;
    int64_t startFrame = 0;
    uint32_t live = 0;
    uint32_t generation = 1;
    bool gone = false;  // its emitter was destroyed: its particles are dropped at the next step
  };

  /// Throws a burst of `effect`; false when it has no particles to throw.
  bool Emit(const ParticleEffect& effect, uint32_t& slot, uint32_t& generation);
  bool IsLive(uint32_t slot, uint32_t generation) const {
    return generation != 0 && slot < bursts_.size() && bursts_[slot].generation == generation && bursts_[slot].live > 0;
  }
  void Step();
  void FreeBurst(uint32_t slot);
  /// Uniform in [0, 1).
  float Next01();

  World& world_;
  HookHandle hook_;
  uint64_t state_ = 0;
  std::vector<Particle> particles_;
  std::vector<Burst> bursts_;
  std::vector<uint32_t> freeBursts_;
};

}  // namespace platform
