/*
 * Drives the main scene's popups through a running level: the load of their template, the panel
 * laid beneath them, their buttons, the pause on losing and the way they close. Templates load
 * asynchronously, so a test steps a few frames between asking for a popup and looking it up. Two
 * clocks matter here: the panel's fade and the delay before an animated popup goes run on game
 * time and stop at a time scale of 0, while the time scale itself is ramped in real time.
 */
#include <gtest/gtest.h>

#include "game/flow/BaseScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelSummary.h"
#include "game/ai/Health.h"
#include "game/flow/Popups.h"
#include "game/player/PlayerInputManager.h"
#include "platform/animation/Animator.h"
#include "platform/ui/Widgets.h"
#include "support/LevelWorld.h"

using Kelmont::BaseScene;
using Kelmont::GameManager;
using Kelmont::LosePopup;
using Kelmont::MainScene;
using Kelmont::WinPopup;
using Kelmont::Player::PlayerInputManager;
using namespace platform;

namespace {

class PopupTest : public test::LevelWorld {
 protected:
  void SetUp() override {
    // Levels that keep running, so no popup opens by itself.
    for (int level : {2, 3}) WriteLevel(level, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
    // Play starts at level 2; level 3 is there for the Next button to move on to.
    Start(2);
    world.StepFrame(test::kFrame);
    scene = world.FindComponent<MainScene>();
    ASSERT_TRUE(scene);
  }
  template <class T> T* Find() const { return world.FindComponent<T>(); }
  // Walks the canvas from its last child to its first, since later children are drawn on top, and
  // returns the image of the uppermost "Panel", or null when there is none. The test i-- > 0
  // compares before it decrements, so with three children the unsigned index runs 2, 1, 0 and
  // stops without wrapping.
  Image* TopPanel() const {
    Entity* canvas = &scene->GetCanvas()->GetEntity();
    for (size_t i = canvas->ChildCount(); i-- > 0;)
      if (canvas->Child(i)->Name() == "Panel") return canvas->Child(i)->GetComponent<Image>();
    return nullptr;
  }
  // Reads false both when input is switched off and when no input manager exists.
  bool InputEnabled() const { return PlayerInputManager::staticThis && PlayerInputManager::staticThis->isInputEnabled; }
  MainScene* scene = nullptr;
};

TEST_F(PopupTest, TheWinPopupOpensOverAPanelThatFadesToJustBelowItsAlpha) {
  scene->OpenWinPopup();
  EXPECT_FALSE(Find<WinPopup>()) << "the template loads asynchronously";
  test::StepFrames(world, 3);
  WinPopup* popup = Find<WinPopup>();
  ASSERT_TRUE(popup);
  EXPECT_EQ(scene->OpenPopupCount(), 1u);
  EXPECT_EQ(scene->PanelCount(), 1u);
  EXPECT_EQ(world.FindComponent<Text>()->GetText(), "LEVEL COMPLETE!");
  EXPECT_FALSE(InputEnabled()) << "the joystick is ignored while a popup is up";
  Image* panel = TopPanel();
  ASSERT_TRUE(panel);
  Entity* canvas = &scene->GetCanvas()->GetEntity();
  ASSERT_EQ(panel->GetEntity().Parent(), canvas);
  EXPECT_EQ(UiRect::Of(panel->GetEntity()).Size(), UiRect::Of(*canvas).Size()) << "the panel covers the canvas";
  EXPECT_EQ(canvas->Child(canvas->ChildCount() - 1), &popup->GetEntity()) << "the popup is drawn over its panel";
  test::StepSeconds(world, 1);
  // After one second the alpha must lie strictly below PANEL_ALPHA but within 0.1 of it. The equal
  // reading a second later shows that the fade stopped there and is not still creeping upwards.
  float alpha = panel->GetColor().a;
  EXPECT_LT(alpha, BaseScene::PANEL_ALPHA);
  EXPECT_GT(alpha, BaseScene::PANEL_ALPHA - 0.1f);
  test::StepSeconds(world, 1);
  EXPECT_EQ(panel->GetColor().a, alpha) << "the fade has ended";
}

TEST_F(PopupTest, NextStoresTheNextLevelAndReloadsTheMainScene) {
  scene->OpenWinPopup();
  test::StepFrames(world, 3);
  // A Ref turns false once its entity is destroyed, so it can be tested after the close, where a
  // plain pointer would dangle.
  Ref<Entity> popup(&Find<WinPopup>()->GetEntity());
  world.FindComponent<Button>()->Click();
  EXPECT_EQ(world.Prefs().GetInt("levelNumber"), 3);
  // Carries out the pending destruction without stepping a frame, so the popup's end is seen apart
  // from the scene reload that follows.
  world.FlushDestroyed();
  EXPECT_FALSE(popup) << "without an animation the popup goes in the frame it closes";
  test::StepFrames(world, 4);
  ASSERT_TRUE(Manager());
  EXPECT_EQ(Manager()->LevelNumber(), 3);
  EXPECT_TRUE(InputEnabled());
}

TEST_F(PopupTest, TheLoseSequencePausesFirstAndRetryResumesAndReplaysTheLevel) {
  scene->OpenLosePopup();
  // 3.1 s falls just short of the full stop at about 3.25 s: time still moves and the popup is not
  // up yet. The next 0.3 s reach 3.4 s, past that point.
  test::StepSeconds(world, 3.1);
  EXPECT_FALSE(Find<LosePopup>());
  EXPECT_GT(world.GetTime().TimeScale(), 0);
  test::StepSeconds(world, 0.3);
  EXPECT_EQ(world.GetTime().TimeScale(), 0);
  ASSERT_TRUE(Find<LosePopup>()) << "shown about 3.25 s after the call, with time stopped";
  EXPECT_EQ(world.FindComponent<Text>()->GetText(), "LEVEL FAILED!");
  EXPECT_EQ(Kelmont::LevelSummary::Of(world).outcome, Kelmont::LevelSummary::Outcome::Lost);
  test::StepSeconds(world, 2);
  EXPECT_EQ(TopPanel()->GetColor().a, 0) << "the fade makes no progress while time stands still";

  world.FindComponent<Button>()->Click();
  // 0.1 s is less than half of the 0.25 s ramp, so the scale must lie strictly between 0 and 1;
  // 0.3 s in total is past its end.
  test::StepSeconds(world, 0.1);
  float midway = world.GetTime().TimeScale();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 1);
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(world.GetTime().TimeScale(), 1) << "0 to 1 over 0.25 s of real time";
  ASSERT_TRUE(Manager());
  EXPECT_EQ(world.Prefs().GetInt("levelNumber"), 2);
  EXPECT_FALSE(Find<LosePopup>());
}

// A close takes the top entry off each stack, whichever popup is closing. Closing the lower of two
// therefore removes the upper one's entry and leaves the lower one's, although the upper popup is
// the one still on screen.
TEST_F(PopupTest, ClosingTheLowerOfTwoPopupsTakesTheTopEntriesOffTheStacks) {
  scene->OpenWinPopup();
  scene->OpenWinPopup();
  test::StepFrames(world, 3);
  ASSERT_EQ(scene->OpenPopupCount(), 2u);
  Entity* canvas = &scene->GetCanvas()->GetEntity();
  std::vector<Ref<Entity>> popups;
  // Children stand in drawing order, so popups[0] is the lower popup and popups[1] the one over
  // it.
  for (size_t i = 0; i < canvas->ChildCount(); ++i)
    if (canvas->Child(i)->GetComponent<WinPopup>()) popups.emplace_back(canvas->Child(i));
  ASSERT_EQ(popups.size(), 2u);
  popups[0]->GetComponent<WinPopup>()->OnCloseButtonPressed();
  EXPECT_EQ(scene->OpenPopupCount(), 1u);
  EXPECT_EQ(scene->PanelCount(), 1u);
  test::StepSeconds(world, 0.5);
  EXPECT_FALSE(popups[0]);
  EXPECT_TRUE(popups[1]);

  scene->CloseCurrentPopup();  // the stack's top is the popup already gone: nothing happens
  EXPECT_TRUE(popups[1]);
  EXPECT_EQ(scene->PanelCount(), 1u);
}

TEST_F(PopupTest, APopupWithAnAnimatorPlaysCloseAndGoesHalfASecondOfGameTimeLater) {
  // Key times are fractions of the clip's length: the key at time 1 is reached after 0.25 s, not
  // after a whole second. That is why the scale is expected to be 0.5 when 0.3 s have passed.
  WriteFile("Kelmont/Popups/Shrink.controller.json", R"({
    "clips": [{"name": "Shrink", "length": 0.25, "tracks": [{"path": "", "property": "scale",
               "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [0.5, 0.5, 1]}]}]}],
    "layers": [{"states": [{"name": "Open"}, {"name": "Close", "clip": "Shrink"}]}]})");
  // Written to the path that OpenWinPopup loads from, so the usual call brings up this popup with
  // an Animator on it.
  WriteFile("Kelmont/Popups/WinPopup.entity.json", R"({ "name": "WinPopup",
    "components": [ { "type": "UiRect", "sizeDelta": [400, 200] },
                    { "type": "Animator", "controller": "Kelmont/Popups/Shrink" },
                    { "type": "WinPopup", "titleText": { "ref": "title" }, "nextLevelButton": { "ref": "button" } } ],
    "children": [ { "name": "Title", "components": [ { "type": "Text", "id": "title" } ] },
                  { "name": "Button", "components": [ { "type": "Image" }, { "type": "Button", "id": "button" } ] } ] })");
  scene->OpenWinPopup();
  test::StepFrames(world, 3);
  WinPopup* popup = Find<WinPopup>();
  ASSERT_TRUE(popup);
  Ref<Entity> entity(&popup->GetEntity());
  Animator* animator = entity->GetComponent<Animator>();
  ASSERT_TRUE(animator && animator->HasController());

  // Time is stopped before the close, so the close has to begin at a scale of 0: the state changes
  // and the stack shrinks at once, but neither the clip nor the delay moves on.
  world.GetTime().SetTimeScale(0);
  popup->OnCloseButtonPressed();
  EXPECT_TRUE(animator->IsCurrentState("Close"));
  EXPECT_EQ(scene->OpenPopupCount(), 0u) << "off the stack at once";
  test::StepSeconds(world, 2);
  EXPECT_TRUE(entity) << "its half second does not pass while time stands still";
  EXPECT_EQ(entity->LocalScale(), Vector3::One());

  world.GetTime().SetTimeScale(1);
  test::StepSeconds(world, 0.3);
  ASSERT_TRUE(entity);
  EXPECT_NEAR(entity->LocalScale().x, 0.5f, 1e-4f) << "shrunk by its Close state";
  // The steps since time resumed add up to 0.45 s here and to 0.55 s after the next one, which
  // brackets the half second: still there at the first, gone at the second.
  test::StepSeconds(world, 0.15);
  EXPECT_TRUE(entity);
  test::StepSeconds(world, 0.1);
  EXPECT_FALSE(entity);
}

TEST_F(PopupTest, AMissingTemplateLeavesNoPanelBehind) {
  scene->OpenPopup<WinPopup>("Kelmont/Popups/Nothing", nullptr, true);
  test::StepFrames(world, 4);
  EXPECT_EQ(scene->PanelCount(), 0u);
  // TopPanel searches the canvas itself, so the panel's entity must be gone and not merely dropped
  // from the count.
  EXPECT_EQ(TopPanel(), nullptr);
}

}  // namespace

namespace {

TEST_F(PopupTest, ThePlayersDeathOpensTheLosePopupOnce) {
  Entity* player = test::InstantiateJson(world, R"({"name": "Player", "layer": "player", "components": [
      {"type": "Health", "maxHealth": 10}, {"type": "Target"},
      {"type": "PlayerMovementController", "movementSpeed": 5, "angularSpeed": 360}]})");
  world.StepFrame(test::kFrame);  // the controller finds the scene before its first tick
  player->GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  // A second blow to a player already dead must not start the lose sequence again.
  player->GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  test::StepSeconds(world, 3.5);
  EXPECT_EQ(Kelmont::LevelSummary::Of(world).outcome, Kelmont::LevelSummary::Outcome::Lost);
  // FindComponent gives a single result and would hide a duplicate, so every root is searched and
  // all the popups found are counted.
  std::vector<LosePopup*> open;
  world.ForEachRoot([&](Entity& root) {
    std::vector<LosePopup*> found;
    root.GetComponentsInChildren(found, true);
    open.insert(open.end(), found.begin(), found.end());
  });
  EXPECT_EQ(open.size(), 1u);
}

}  // namespace
