/*
 * Opens each shipped end-of-level popup with the mixer running without an audio device and checks
 * that its own effect, and no other, starts playing.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/Sounds.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"
#include "support/Content.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// The shipped end-of-level popups play their effect as they open, through the call their
// content binds to onOpen.
TEST(PopupSoundTest, TheShippedEndOfLevelPopupsPlayTheirEffectAsTheyOpen) {
  for (auto [popup, sound] : {std::pair{"WinPopup", "win"}, {"LosePopup", "lose"}}) {
    SCOPED_TRACE(popup);
    // A fresh world for each popup keeps the voice of the first out of the counts for the second.
    test::GameWorld game;
    World& world = game.world;
    test::RegisterAllComponents();
    world.EmplaceService<ResourceLoader>(std::string(KELMONT_CONTENT_DIR));
    world.CreateScene("Test");
    Sounds& sounds = Sounds::Of(world);
    sounds.StartWithoutDevice();
    auto tree = world.Resources().LoadTemplate(std::string("Kelmont/Popups/") + popup);
    ASSERT_TRUE(tree);
    ASSERT_TRUE(Instantiate(world, *tree));
    EXPECT_EQ(sounds.Mixer().ActiveVoices(), 0u) << "not before it opens";
    test::StepFrames(world, 1);
    EXPECT_EQ(sounds.Mixer().VoicesOf(*sounds.Bank().Find(sound)), 1u);
    // Together with the count above, a total of 1 means the effect was started once and nothing
    // else sounds beside it.
    EXPECT_EQ(sounds.Mixer().ActiveVoices(), 1u);
  }
}

}  // namespace
