/*
 * Checks which sound effects a unit's changes in Health set off, with the mixer running without an
 * audio device. Heard counts the playing voices by effect name, stops them all and steps a frame,
 * so each expectation sees only what has started since the previous call.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/ai/Health.h"
#include "game/ai/HealthSounds.h"
#include "platform/audio/Sounds.h"
#include "platform/core/Entity.h"
#include "support/Content.h"
#include "support/Frames.h"

using Kelmont::AI::Health;
using namespace platform;

namespace {

class HealthSoundsTest : public ::testing::Test {
 protected:
  HealthSoundsTest() {
    world.CreateScene("Test");
    sounds.StartWithoutDevice();
    // Starting at 50 of 100 leaves room for damage and healing alike.
    unit = test::InstantiateJson(world, R"({"name": "Unit", "components": [
      {"type": "Health", "maxHealth": 100, "startHealthRatio": 0.5}, {"type": "HealthSounds"}]})");
    health = unit->GetComponent<Health>();
  }
  /// How many voices of each effect are playing; a frame passes first, so each may start again.
  std::map<std::string, size_t> Heard() {
    std::map<std::string, size_t> heard;
    // Effects with no voice are left out, so silence compares equal to an empty map.
    for (auto name : SoundBank::Names())
      if (size_t n = sounds.Mixer().VoicesOf(*sounds.Bank().Find(name))) heard[std::string(name)] = n;
    sounds.Mixer().StopAll();
    test::StepFrames(world, 1);
    return heard;
  }
  using Heard_ = std::map<std::string, size_t>;

  test::GameWorld game;
  World& world = game.world;
  Sounds& sounds = Sounds::Of(world);
  Entity* unit = nullptr;
  Health* health = nullptr;
};

TEST_F(HealthSoundsTest, AHurtUnitKnocksAHealedOneChimesAndADeadOneGroans) {
  EXPECT_EQ(Heard(), Heard_{}) << "coming into play is silent";
  health->TakeDamage(10);
  EXPECT_EQ(Heard(), (Heard_{{"hit", 1}}));
  health->TakeHeal(5);
  EXPECT_EQ(Heard(), (Heard_{{"heal", 1}}));
  health->TakeDamage(0);
  EXPECT_EQ(Heard(), Heard_{}) << "no change, no sound";
  health->TakeDamage(1000);
  EXPECT_EQ(Heard(), (Heard_{{"death", 1}})) << "the last blow is the death, not a hit";
}

TEST_F(HealthSoundsTest, APooledUnitComingBackWholeOrGoingAwayIsSilent) {
  health->TakeDamage(1000);
  // Called only to clear the death sound, which would otherwise be counted in the next check.
  Heard();
  unit->SetActive(false);
  EXPECT_EQ(Heard(), Heard_{});
  unit->SetActive(true);
  EXPECT_EQ(Heard(), Heard_{});
  health->TakeDamage(10);
  EXPECT_EQ(Heard(), (Heard_{{"hit", 1}})) << "it listens again after coming back";
}

TEST_F(HealthSoundsTest, AnInactiveUnitIsNotHeard) {
  unit->SetActive(false);
  // Raised by hand, because an inactive Health ignores damage and so can't be killed the usual
  // way.
  health->onDie.Raise();
  EXPECT_EQ(Heard(), Heard_{});
}

}  // namespace
