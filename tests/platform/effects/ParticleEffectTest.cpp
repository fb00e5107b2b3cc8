/*
 * Each test plays a ParticleEffect burst in a World and reads the outcome from the ParticleSystem
 * service, which holds the live particles of all effects in that World. Play puts the particles
 * there at once; the frames stepped afterwards age, move and recolour them until their lives end.
 * The fixture's effect is motionless and lives one second, so at 60 frames a second the share of
 * life used is the frame count over 60. Tests that need other settings or a chosen seed build a
 * World of their own, and create a scene before the first entity.
 */
#include "platform/effects/ParticleEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "support/Content.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// Red and opaque at birth, blue and clear at the end.
Gradient RedToClearBlue() {
  // Each key pairs a value with a share of life from 0 to 1, so {1, 0} is alpha 1 at birth. A
  // quarter of the way through, the blend is red 0.75, blue 0.25 and alpha 0.75.
  Gradient g;
  g.colorKeys = {{Color(1, 0, 0), 0}, {Color(0, 0, 1), 1}};
  g.alphaKeys = {{1, 0}, {0, 1}};
  return g;
}

class ParticleEffectTest : public ::testing::Test {
 protected:
  ParticleEffectTest() {
    world.CreateScene("Test");
    emitter = world.CreateEntity("Explosion");
    // Away from the origin and with three different coordinates, so a burst placed at the world
    // origin or with swapped axes fails the position checks.
    emitter->SetPosition({2, 1, -3});
    effect = emitter->AddComponent<ParticleEffect>();
    effect->count = 16;
    effect->lifetime = 1;
    effect->speed = 0;
    effect->startSize = 1;
    effect->endSize = 0;
    effect->colorOverLife = RedToClearBlue();
  }
  std::span<const Particle> Particles() const { return particles.Particles(); }

  World world;
  // Initialised from world, so it has to stay declared after it: members are built in declaration
  // order.
  ParticleSystem& particles = world.Service<ParticleSystem>();
  Entity* emitter = nullptr;
  ParticleEffect* effect = nullptr;
};

TEST_F(ParticleEffectTest, ColourAndSizeFollowEachParticlesAgeUntilItsLifeEnds) {
  effect->Play();
  ASSERT_EQ(particles.LiveCount(), 16u);
  EXPECT_EQ(Particles()[0].color, Color(1, 0, 0, 1)) << "drawn in its birth colour before it first moves";
  EXPECT_EQ(Particles()[0].size, 1.f);
  // 15 of 60 frames is a quarter of the life, so size runs from 1 down to 0.75.
  test::StepFrames(world, 15);
  for (const Particle& p : Particles()) {
    EXPECT_NEAR(p.color.r, 0.75f, 1e-4f);
    EXPECT_NEAR(p.color.b, 0.25f, 1e-4f);
    EXPECT_NEAR(p.color.a, 0.75f, 1e-4f);
    EXPECT_NEAR(p.size, 0.75f, 1e-4f);
  }
  // 45 frames in all, three quarters of the life.
  test::StepFrames(world, 30);
  EXPECT_NEAR(Particles()[0].color.a, 0.25f, 1e-4f);
  EXPECT_NEAR(Particles()[0].size, 0.25f, 1e-4f);
  test::StepFrames(world, 14);  // 59 frames of a 60-frame life
  EXPECT_EQ(particles.LiveCount(), 16u);
  EXPECT_TRUE(effect->IsPlaying());
  // Goes to frame 61 rather than 60, so rounding in the summed frame times cannot decide whether
  // the last particle is gone.
  test::StepFrames(world, 2);
  EXPECT_EQ(particles.LiveCount(), 0u);
  EXPECT_FALSE(effect->IsPlaying());
  EXPECT_EQ(particles.LiveBursts(), 0u) << "the burst's place is free again";
}

TEST_F(ParticleEffectTest, LifetimeVariationShortensLivesWithinItsShare) {
  effect->count = 400;
  // Lives now fall between 0.5 and 1 second: the variation only takes away from the lifetime.
  effect->lifetimeVariation = 0.5f;
  effect->Play();
  std::vector<size_t> alive;
  for (int frames : {29, 16, 16}) {  // 0.48 s, 0.75 s, 1.02 s
    test::StepFrames(world, frames);
    alive.push_back(particles.LiveCount());
  }
  EXPECT_EQ(alive[0], 400u) << "none lives less than half its lifetime";
  // With lives spread evenly, 200 of 400 are expected with a standard deviation of 10, so the
  // bounds of 120 and 280 leave ample room for any seed.
  EXPECT_GT(alive[1], 120u) << "about half are left at three quarters";
  EXPECT_LT(alive[1], 280u);
  EXPECT_EQ(alive[2], 0u) << "none lives longer than its lifetime";
}

TEST_F(ParticleEffectTest, SpeedSpreadAndGravityShapeTheFlight) {
  // A quarter turn about z points the entity's up axis along -x.
  emitter->SetRotation(Quaternion::Euler(0, 0, 90));
  effect->speed = 2;
  effect->spread = 0;
  // Turned with the entity, the offset moves the start from x = 2 to x = 1. Half a second at speed
  // 2 then takes it one unit further, to x = 0, while y and z keep the emitter's values.
  effect->offset = {0, 1, 0};  // in the entity's space: one unit along -x
  effect->Play();
  test::StepFrames(world, 30);
  for (const Particle& p : Particles()) {
    EXPECT_NEAR(p.position.x, 2 - 1 - 1.f, 1e-3f) << "thrown along the entity's up axis";
    EXPECT_NEAR(p.position.y, 1, 1e-3f);
    EXPECT_NEAR(p.position.z, -3, 1e-3f);
  }

  struct Case { float spread; bool someGoDown; };
  // The spread is an angle away from the up axis: 90 stops at the horizontal, while 180 also
  // reaches the directions below it.
  for (Case c : {Case{90, false}, Case{180, true}}) {
    World w;
    w.CreateScene("Test");
    auto* e = w.CreateEntity("Sparks")->AddComponent<ParticleEffect>();
    e->count = 200;
    e->speed = 1;
    e->spread = c.spread;
    e->Play();
    bool down = false;
    // Read before any frame is stepped, so these are the launch velocities.
    for (const Particle& p : w.Service<ParticleSystem>().Particles()) {
      EXPECT_NEAR(p.velocity.Magnitude(), 1, 1e-4f);
      down = down || p.velocity.y < 0;
    }
    EXPECT_EQ(down, c.someGoDown) << c.spread;
  }

  World w;
  w.CreateScene("Test");
  auto* spark = w.CreateEntity("Spark")->AddComponent<ParticleEffect>();
  spark->count = 1;
  spark->speed = 0;
  spark->gravity = 10;
  spark->Play();
  test::StepFrames(w, 30);
  const Particle& p = w.Service<ParticleSystem>().Particles()[0];
  // Half a second at 10 units per second squared gives a speed of 5. The exact fall is 1.25;
  // adding it up frame by frame gives about 1.21 or 1.29, depending on whether position or
  // velocity is updated first, and the bounds below admit both.
  EXPECT_NEAR(p.velocity.y, -5, 1e-3f);
  EXPECT_LT(p.position.y, -1.2f) << "falls about g t^2 / 2";
  EXPECT_GT(p.position.y, -1.35f);
}

TEST_F(ParticleEffectTest, TheSameSeedThrowsTheSameBurstAndTheGamesRandomIsLeftAlone) {
  auto run = [](uint64_t seed) {
    World w;
    w.CreateScene("Test");
    // The seeded system is put in place before the effect exists, so the burst draws from this
    // seed.
    w.EmplaceService<ParticleSystem>(seed);
    auto* e = w.CreateEntity("Burst")->AddComponent<ParticleEffect>();
    e->count = 50;
    e->speedVariation = 0.5f;
    e->lifetimeVariation = 0.5f;
    e->Play();
    test::StepFrames(w, 20);
    std::vector<float> out;
    for (const Particle& p : w.Service<ParticleSystem>().Particles())
      out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.lifetime});
    return out;
  };
  Random::Seed(7);
  // Braced initialisers are evaluated left to right, so the array holds the first three draws in
  // order. Seeding with 7 again rewinds the stream, and the loop after the run finds the same
  // three only if the run drew nothing from it.
  const float before[3] = {Random::Value(), Random::Value(), Random::Value()};
  Random::Seed(7);
  const std::vector<float> first = run(3);
  for (float expected : before) EXPECT_EQ(Random::Value(), expected) << "effects draw from their own stream";
  EXPECT_EQ(run(3), first);
  EXPECT_NE(run(4), first);
}

TEST_F(ParticleEffectTest, ParticlesStandStillWhenTimeDoesAndMoveFromTheFrameAfterThePlay) {
  effect->speed = 6;
  effect->spread = 0;
  effect->Play();
  world.GetTime().SetTimeScale(0);
  test::StepFrames(world, 30);
  EXPECT_EQ(Particles()[0].position, (Vector3{2, 1, -3}));
  EXPECT_EQ(Particles()[0].age, 0.f);
  world.GetTime().SetTimeScale(1);
  world.StepFrame(test::kFrame);
  // 6 units a second for a sixtieth of a second is 0.1, on top of the emitter's y of 1.
  EXPECT_NEAR(Particles()[0].position.y, 1.1f, 1e-4f) << "one frame of flight";

  // Played during a frame tick, the burst still waits for the next frame.
  struct Player : Component {
    ParticleEffect* effect = nullptr;
    void OnFrameTick() override {
      // The pointer is cleared before Play is called, so later ticks do not play again.
      if (effect) std::exchange(effect, nullptr)->Play();
    }
  };
  emitter->AddComponent<Player>()->effect = effect;
  // The first burst is still alive and new particles are appended after it, so the index of the
  // first new one equals the old count.
  const size_t before = particles.LiveCount();
  world.StepFrame(test::kFrame);
  ASSERT_EQ(particles.LiveCount(), before + 16);
  EXPECT_EQ(Particles()[before].position, (Vector3{2, 1, -3}));
}

TEST_F(ParticleEffectTest, ParticlesOutliveTheirEntitysDeactivationButNotItsDestruction) {
  effect->Play();
  emitter->SetActive(false);
  // Had this played, the count below would be 32.
  effect->Play();  // ignored: not active
  test::StepFrames(world, 10);
  EXPECT_EQ(particles.LiveCount(), 16u) << "a pooled projectile's explosion goes on fading";
  Entity* other = world.CreateEntity("Other");
  auto* second = other->AddComponent<ParticleEffect>();
  second->count = 3;
  second->Play();
  emitter->Destroy();
  world.StepFrame(test::kFrame);
  EXPECT_EQ(particles.LiveCount(), 3u) << "the destroyed entity's burst goes, the other stays";
  EXPECT_TRUE(second->IsPlaying());
  EXPECT_EQ(particles.LiveBursts(), 1u);
}

TEST_F(ParticleEffectTest, SettingsAreReadFromContent) {
  test::GameWorld game;
  game.world.CreateScene("Test");
  Entity* e = test::InstantiateJson(game.world, R"({"name": "Explosion", "components": [{"type": "ParticleEffect",
      "count": 5, "lifetime": 0.5, "speed": 0, "startSize": 2, "endSize": 2,
      "colorOverLife": {"colorKeys": [{"color": [0, 1, 0, 1], "time": 0}]}}]})");
  ASSERT_TRUE(e);
  auto* read = e->GetComponent<ParticleEffect>();
  ASSERT_TRUE(read);
  read->Play();
  auto& system = game.world.Service<ParticleSystem>();
  ASSERT_EQ(system.LiveCount(), 5u);
  EXPECT_EQ(system.Particles()[0].color, Color(0, 1, 0, 1));
  EXPECT_EQ(system.Particles()[0].size, 2.f);
  // 31 frames is just over the half second of life read from the content.
  test::StepFrames(game.world, 31);
  EXPECT_EQ(system.LiveCount(), 0u);
}

}  // namespace
