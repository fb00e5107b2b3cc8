/*
 * Checks that counted play time follows real time when the game runs faster, and that it stands
 * still while the game is paused. Play starts from a cleared count, steps a fixed number of frames
 * at a given speed and returns the tracker's statics with the game time that passed.
 */
#include <gtest/gtest.h>

#include "monetization/achievements/PlaytimeAchivements.h"
#include "platform/core/Entity.h"
#include "platform/storage/Preferences.h"
#include "support/MonetizationWorld.h"

using Quillon::Internal::Analytics::PlaytimeAchivements;

namespace {

class PlayTimeAtSpeedTest : public test::MonetizationWorld {
 protected:
  struct Counted {
    int playTime;
    float oneMin;
    double gameTime;
  };
  /// Plays `frames` frames at `speed` from a fresh count and says what was counted.
  Counted Play(float speed, int frames) {
    // The count lives in a static and in the store, and both outlive the entity, so each run has
    // to clear both.
    PlaytimeAchivements::ResetStatics();
    world.Prefs().DeleteKey("playTime");
    platform::Entity* e = world.CreateEntity("Playtime");
    e->AddComponent<PlaytimeAchivements>();
    world.GetTime().SetSpeedFactor(speed);
    const double gameBefore = world.GetTime().time;
    test::StepFrames(world, frames);
    Counted c{PlaytimeAchivements::playTime.value(), PlaytimeAchivements::oneMin, world.GetTime().time - gameBefore};
    e->Destroy();
    // Removes the tracker now, so that the next run does not have two of them counting.
    world.FlushDestroyed();
    return c;
  }
};

TEST_F(PlayTimeAtSpeedTest, FastForwardDoesNotMakePlayTimePassQuicker) {
  const int frames = 60 * 90;  // a minute and a half of real time
  Counted normal = Play(1, frames);
  Counted fast = Play(2, frames);
  EXPECT_NEAR(fast.gameTime, 2 * normal.gameTime, 1e-3) << "the game itself ran twice as fast";
  // 90 seconds hold one whole minute, stored as 60. Counting game time at double speed would have
  // reached 180.
  EXPECT_EQ(normal.playTime, 60);
  EXPECT_EQ(fast.playTime, normal.playTime);
  EXPECT_EQ(fast.oneMin, normal.oneMin) << "the count is the same float, not one rounded back";
}

TEST_F(PlayTimeAtSpeedTest, ThePausedGameStillCountsNothingAtAnySpeed) {
  world.GetTime().SetTimeScale(0);
  // 70 seconds would be enough to fill a minute if anything counted.
  Counted paused = Play(2, 60 * 70);
  EXPECT_EQ(paused.playTime, 0);
  EXPECT_EQ(paused.oneMin, 0);
}

}  // namespace
