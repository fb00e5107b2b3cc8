/*
 * Checks the autopilot at two levels: single decisions, made by Decide from hand-built views, and
 * whole runs, in which its pointer steps drive a level. The run fixture installs a scripted
 * pointer device that asks the pilot for a step whenever it is sampled and records it, so the game
 * reacts to exactly what the tests read back later. Templates, level data and the device have to
 * be in place before Start, and the player is added after it. Runs condenses the recorded steps
 * into words, which lets a test compare the order of holding, dragging and letting go.
 */
#include "game/player/Autopilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/ai/Health.h"
#include "game/configuration/Constants.h"
#include "game/flow/BaseScene.h"
#include "game/flow/Popups.h"
#include "game/player/PlayerMovementController.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/Widgets.h"
#include "support/LevelWorld.h"

using namespace platform;
using Kelmont::Player::AutopilotChoice;
using Kelmont::Player::AutopilotTuning;
using Kelmont::Player::AutopilotView;
using Kelmont::Player::Decide;
using Kind = AutopilotChoice::Kind;

namespace {

// The kinds are compared as words so that a failed expectation prints stay, move or press, since
// gtest has no readable form for a plain enum class.
std::string Name(Kind kind) { return kind == Kind::Stay ? "stay" : kind == Kind::Move ? "move" : "press"; }

// The player stands at the origin with a range of 6 m unless a case says otherwise; the
// shelter, when there is one, is 20 m up the z axis.
AutopilotView Seen() {
  // Fields left alone here keep the defaults of AutopilotView, and the cases rely on those meaning
  // an unhurt player at the origin with no enemy, shelter or popup and a clear line of fire.
  AutopilotView v;
  v.playerAlive = true;
  v.range = 6;
  return v;
}

TEST(AutopilotPolicyTest, ChoosesByWhatItSees) {
  // This shelter is 20 m off, which is past the leash. Backing off from an enemy at (2, 0)
  // therefore mixes (-1, 0) with half of the way home, (0, 1), and that sum points along (-2, 1).
  const Vector2 shelter{0, 20};
  // The popup cases pair this button with a distant enemy or a dead player, because a popup is
  // settled first: while it waits, an enemy 30 m off starts no move, and death does not hold back
  // the press.
  const Vector2 button{700, 310};
  struct Case {
    const char* name;
    AutopilotView view;
    Kind kind;
    Vector2 at;  // direction of a move, point of a press
  };
  // Starts from a fresh Seen() and applies one change to it, so a case states just what sets it
  // apart and cannot affect the next one.
  auto with = [](auto change) {
    AutopilotView v = Seen();
    change(v);
    return v;
  };
  // The distances are round: (2.4, 3.2) is 4 m off, inside the range of 6, and gives (0.6, 0.8)
  // when closing in; (-9, 12) is 15 m off and gives (-0.6, 0.8). With the shelter at (0, 20), the
  // enemy at (0, 14) is 6 m from it and the one at (0, -6) is 26 m, so the first is chosen though
  // it is farther from the player. With the shelter at (0, 5), the line to (0.5, 12) passes it at
  // x = 0.2, so the detour goes to +x.
  const Case cases[] = {
      {"nothing to do", Seen(), Kind::Stay, {}},
      {"enemy in range: stay and let the weapon work",
       with([](AutopilotView& v) { v.enemies = {{2.4f, 3.2f}}; }), Kind::Stay, {}},
      {"enemy in range but a crate in the line of fire: closer",
       with([](AutopilotView& v) { v.enemies = {{2.4f, 3.2f}}, v.canHit = false; }), Kind::Move, {0.6f, 0.8f}},
      {"enemy beyond range: move toward it", with([](AutopilotView& v) { v.enemies = {{-9, 12}}; }), Kind::Move,
       {-0.6f, 0.8f}},
      {"a longer weapon reaches it", with([](AutopilotView& v) { v.enemies = {{-9, 12}}, v.range = 20; }), Kind::Stay,
       {}},
      {"the enemy nearest the shelter first, not the nearest one",
       with([&](AutopilotView& v) { v.shelter = shelter, v.enemies = {{0, -6}, {0, 14}}; }), Kind::Move, {0, 1}},
      {"an enemy within striking reach: back off",
       with([](AutopilotView& v) { v.enemies = {{0, 2}}; }), Kind::Move, {0, -1}},
      {"between two enemies, a third behind: out through the gap",
       with([](AutopilotView& v) { v.enemies = {{-2, 0}, {2, 0}, {0, -2}}; }), Kind::Move, {0, 1}},
      {"not hurt: 4 m is out of reach", with([](AutopilotView& v) { v.enemies = {{0, 4}}; }), Kind::Stay, {}},
      {"hurt: 4 m is too near", with([](AutopilotView& v) { v.enemies = {{0, 4}}, v.healthShare = 0.3f; }),
       Kind::Move, {0, -1}},
      {"backing off past the leash also heads home",
       with([&](AutopilotView& v) { v.shelter = shelter, v.enemies = {{2, 0}}; }), Kind::Move,
       Vector2{-2, 1}.Normalized()},
      {"the shelter in the way: round it on the side the line passes",
       with([](AutopilotView& v) { v.shelter = Vector2{0, 5}, v.enemies = {{0.5f, 12}}; }), Kind::Move, {1, 0}},
      {"the shelter behind: straight on",
       with([](AutopilotView& v) { v.shelter = Vector2{0, -5}, v.enemies = {{0, 12}}; }), Kind::Move, {0, 1}},
      {"no enemy, far from the shelter: go back", with([&](AutopilotView& v) { v.shelter = shelter; }), Kind::Move,
       {0, 1}},
      {"no enemy, by the shelter: stay", with([&](AutopilotView& v) { v.shelter = shelter, v.player = {3, 16}; }),
       Kind::Stay, {}},
      {"hurt without a shelter: away from the enemy",
       with([](AutopilotView& v) { v.healthShare = AutopilotTuning::HURT_SHARE, v.enemies = {{0, 3}}; }),
       Kind::Move, {0, -1}},
      {"dead: hands off", with([](AutopilotView& v) { v.playerAlive = false, v.enemies = {{0, 30}}; }), Kind::Stay,
       {}},
      {"popup open half a second: wait",
       with([&](AutopilotView& v) { v.popup = AutopilotView::Popup{0.5, button, false}, v.enemies = {{0, 30}}; }),
       Kind::Stay, {}},
      {"popup open a second: press its button",
       with([&](AutopilotView& v) { v.popup = AutopilotView::Popup{1.0, button, false}, v.playerAlive = false; }),
       Kind::Press, button},
      {"popup already pressed: never again",
       with([&](AutopilotView& v) { v.popup = AutopilotView::Popup{3.0, button, true}; }), Kind::Stay, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AutopilotChoice choice = Decide(c.view);
    EXPECT_EQ(Name(choice.kind), Name(c.kind));
    // A stay has no direction or point, so the vector is compared for moves and presses alone.
    if (c.kind != Kind::Stay) {
      EXPECT_EQ(choice.at, c.at) << choice.at.x << ", " << choice.at.y;
    }
  }
}

// The autopilot at the pointer of a level run: what it holds, where, frame by frame.
class AutopilotRunTest : public test::LevelWorld {
 protected:
  // The player template is inactive so that AddPlayer can place it first. The popup is centred on
  // a screen whose centre is (640, 360), and its button lies (60, -50) from there, which makes
  // (700, 310) the point the press has to hit.
  void SetUp() override {
    WriteFile("Kelmont/Sources/Player.entity.json", R"({"name": "Player", "layer": "player", "active": false,
        "components": [{"type": "CharacterBody"}, {"type": "Health", "maxHealth": 100},
                       {"type": "Target"}, {"type": "PlayerMovementController", "movementSpeed": 5}]})");
    for (const char* kind : {"Win", "Lose"})
      WriteFile(std::string("Kelmont/Popups/") + kind + "Popup.entity.json",
                std::string(R"({"name": "Popup", "components": [{"type": "UiRect", "sizeDelta": [400, 200]},
                    {"type": ")") + kind + R"(Popup", "nextLevelButton": {"ref": "button"}}],
                  "children": [{"name": "Button", "components": [
                    {"type": "UiRect", "anchoredPosition": [60, -50], "sizeDelta": [160, 50]},
                    {"type": "Image"}, {"type": "Button", "id": "button"}]}]})");
    auto device = std::make_unique<ScriptedPointer>(
        [this](long) -> std::optional<PointerStep> {
          auto step = pilot->Step();
          // The step is recorded before it is handed on, so steps holds one entry for each sample
          // of the device, in order.
          steps.push_back(*step);
          return step;
        });
    world.Service<PointerInput>().SetDevice(std::move(device));
  }
  Entity* AddPlayer(Vector3 at) {
    Entity* player = test::InstantiateJson(world, R"({"template": "Kelmont/Sources/Player"})");
    // The position is set while the entity is still inactive, so that it becomes active at the
    // given place and not at the origin.
    player->SetPosition(at);
    player->SetActive(true);
    return player;
  }
  /// The steps from `from` on as "held x y" or "up x y", a run of equal steps once with its
  /// length ("up 700 310 *3").
  std::vector<std::string> Runs(size_t from = 0) const {
    // Positions are cut to whole pixels, so steps that differ by a fraction count as equal. Three
    // steps at (700, 310) with the pointer up first add "up 700 310", which then becomes "up 700
    // 310 *2" and "up 700 310 *3".
    std::vector<std::string> out;
    int count = 0;
    for (size_t i = from; i < steps.size(); ++i) {
      const PointerStep& s = steps[i];
      const std::string word = std::string(s.held ? "held " : "up ") + std::to_string(int(s.position.x)) + " " +
                               std::to_string(int(s.position.y));
      if (!out.empty() && out.back().starts_with(word)) {
        out.back() = word + " *" + std::to_string(++count);
      } else {
        out.push_back(word);
        count = 1;
      }
    }
    return out;
  }

  // The world belongs to the base class, so it is already built when this initialiser passes it
  // on.
  std::unique_ptr<Kelmont::Player::Autopilot> pilot = std::make_unique<Kelmont::Player::Autopilot>(world);
  std::vector<PointerStep> steps;
};

TEST_F(AutopilotRunTest, SteersTowardAnEnemyOutOfRangeByDraggingFromTheScreenCentre) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "spotIndex": 2}]}])");  // spawned round (10, 0, 0)
  Start(1);
  // The player starts some 20 m from the spawn point, well out of range, so the pilot has to steer
  // before anything else.
  Entity* player = AddPlayer({-10, 0, 0});
  test::StepFrames(world, 3);
  ASSERT_EQ(Units(Kelmont::Constants::Layers::zombie.number).size(), 1u);
  // Pressed at the centre, then dragged toward the enemy: the joystick's x and y are the
  // world's x and z.
  ASSERT_GE(steps.size(), 2u);
  // The press and the first drag are the last two steps so far, so they are counted from the end;
  // the press is the earlier one.
  EXPECT_EQ(Runs(steps.size() - 2)[0], "held 640 360");
  const Vector3 enemy = Units(Kelmont::Constants::Layers::zombie.number)[0]->GetEntity().Position();
  const Vector2 toward = Vector2{enemy.x - player->Position().x, enemy.z - player->Position().z}.Normalized();
  const Vector2 drag = steps.back().position - Vector2{640, 360};
  EXPECT_NEAR(drag.x, toward.x * AutopilotTuning::DRAG_PIXELS, 0.5f);
  EXPECT_NEAR(drag.y, toward.y * AutopilotTuning::DRAG_PIXELS, 0.5f);
  EXPECT_TRUE(steps.back().held);
  const float startX = player->Position().x;
  // At 5 m/s three seconds cover 15 m at most, so 5 m is an easy lower limit. The upper one lies
  // KEEP_SHARE of the 6 m range short of x = 10, with half a metre of leeway.
  test::StepSeconds(world, 3);
  EXPECT_GT(player->Position().x, startX + 5) << "walked toward the enemy";
  EXPECT_LE(player->Position().x, 10 - 6 * AutopilotTuning::KEEP_SHARE + 0.5f) << "and stopped within its range";
  EXPECT_FALSE(steps.back().held) << "let go once there";
}

TEST_F(AutopilotRunTest, PressesTheWinPopupsButtonOnceASecondAfterItOpens) {
  Start(4, 3);  // no level file: won at once; the next level is 4 again
  AddPlayer({0, 0, 0});
  std::vector<double> clicks;  // real seconds after the popup opened
  Ref<Kelmont::LevelEndPopup> heard;
  while (world.GetTime().realtime < 5) {
    world.StepFrame(test::kFrame);
    Kelmont::LevelEndPopup* popup = Kelmont::LevelEndPopup::Current();
    // A popup stays current for many frames, so the last one seen is kept in heard and its button
    // is subscribed to once.
    if (popup && heard != popup) {
      heard = popup;
      // The opening time is copied into the handler, which then has no need of the popup itself
      // when the click comes.
      popup->NextLevelButton()->onClick.Subscribe([this, &clicks, opened = popup->OpenedAt()] {
        clicks.push_back(world.GetTime().realtime - opened);
      });
    }
  }
  // Each level is won at once and its button pressed a second later, once: five seconds hold
  // four of them.
  ASSERT_EQ(clicks.size(), 4u);
  for (double after : clicks) {
    // The 1e-9 absorbs rounding in the difference of two clock readings. The three frames above
    // the delay leave room for pressing and for the release that completes the click.
    EXPECT_GE(after, AutopilotTuning::POPUP_DELAY - 1e-9);
    EXPECT_LT(after, AutopilotTuning::POPUP_DELAY + 3 * test::kFrame);
  }
}

TEST_F(AutopilotRunTest, LetsTheJoystickGoBeforePressingAPopup) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "spotIndex": 2}]}])");
  Start(1);
  AddPlayer({-10, 0, 0});
  test::StepFrames(world, 3);
  ASSERT_TRUE(steps.back().held) << "steering";
  // Earlier steps are left out, so the runs begin with the drag that is going on when the popup is
  // asked for.
  const size_t from = steps.size();
  world.FindComponent<Kelmont::MainScene>()->OpenWinPopup();
  test::StepSeconds(world, 1.5);
  // Still held while the popup loads, let go where it was once the popup is up, then down
  // and up on the popup's button.
  const std::vector<std::string> runs = Runs(from);
  auto press = std::find(runs.begin(), runs.end(), "held 700 310");
  ASSERT_NE(press, runs.end()) << ::testing::PrintToString(runs);
  // The two runs before the press are read below through negative indices, so they must exist.
  ASSERT_GE(press - runs.begin(), 2);
  // A run of several steps ends in " *" and its length. For a single step find gives npos, and
  // substr then keeps the whole word.
  const std::string dragged = press[-2].substr(0, press[-2].find(" *"));
  EXPECT_TRUE(dragged.starts_with("held ") && dragged != "held 640 360") << dragged;
  // Dropping the five characters of "held " leaves the coordinates, so "held 740 360" has to be
  // followed by "up 740 360". Without that release the jump to the button would be one more drag
  // of the same hold, and the button would get no press of its own.
  EXPECT_TRUE(press[-1].starts_with("up " + dragged.substr(5))) << press[-1];
  ASSERT_NE(press + 1, runs.end());
  // Ten characters are exactly "up 700 310", so a repeat count behind them does not matter.
  EXPECT_EQ(press[1].substr(0, 10), "up 700 310");
}

}  // namespace
