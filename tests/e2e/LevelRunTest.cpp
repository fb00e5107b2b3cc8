/*
 * Plays levels in two ways. The first three tests run the binary and read its summary line with a
 * regex; the others build a world in the test process, where they can damage units, click buttons
 * and push pointer states. Each world is set up in the same order: ConfigureWorld with the shipped
 * content and a temporary data directory, then levelNumber in the preferences, then the scene load
 * that starts play. From there game time moves only when a test steps it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "app/Application.h"
#include "game/ai/Target.h"
#include "game/configuration/Constants.h"
#include "game/flow/LevelManager.h"
#include "game/flow/LevelSummary.h"
#include "game/flow/Popups.h"
#include "game/player/PlayerInputManager.h"
#include "platform/core/Entity.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Widgets.h"
#include "support/Frames.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

using Kelmont::Constants;
using Kelmont::LevelSummary;
using namespace platform;

namespace {

TEST(LevelRunTest, AHeadlessLevelRunEndsWithItsSummaryLine) {
  test::TempDir tmp("summary");
  const std::filesystem::path& dir = tmp.Path();
  // The binding takes the result's members in declaration order: exit code, then output.
  auto [code, out] = test::RunKelmont("--headless --level 3 --seconds 30 --data-dir '" + dir.string() + "'");
  EXPECT_EQ(code, 0) << out;
  std::smatch m;
  // Matching 30.0 exactly shows that the time limit ended the run. The groups are waves completed,
  // waves in all and units spawned.
  ASSERT_TRUE(
      std::regex_search(out, m, std::regex(R"(level=3 outcome=running waves=(\d+)/(\d+) spawned=(\d+) game_time=30\.0)")))
      << out;
  EXPECT_LT(std::stoi(m[1]), std::stoi(m[2])) << "the level is still being fought";
  EXPECT_GT(std::stoi(m[2]), 1);
  EXPECT_GT(std::stoi(m[3]), 0);
  EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
}

TEST(LevelRunTest, UntilWinOrLoseStopsAtTheFirstPopup) {
  test::TempDir tmp("until");
  const std::filesystem::path& dir = tmp.Path();
  // No file for level 42: the level is won at once.
  auto [code, out] =
      test::RunKelmont("--headless --level 42 --until-win-or-lose --seconds 600 --data-dir '" + dir.string() + "'");
  EXPECT_EQ(code, 0) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(level=42 outcome=won waves=0/0 spawned=0 game_time=([\d.]+))"))) << out;
  // Far below the 600 s limit, so it was the popup that stopped the run.
  EXPECT_LT(std::stod(m[1]), 5);
}

TEST(LevelRunTest, AReplayedClickOnNextMovesOnToAnotherLevel) {
  test::TempDir tmp("click");
  const std::filesystem::path& dir = tmp.Path();
  std::filesystem::create_directories(dir);
  // Level 42 has no file, so the win popup opens at once; its button sits at the screen's
  // centre, 75 px below it (y grows upwards on a 1280 x 720 screen).
  std::string replay = "kelmont-pointer 1\n";
  // Every frame gets a line, idle ones too. The press comes at frame 50, when the popup has had
  // time to open, and the release at frame 51 on the same point: x is 1280 / 2 = 640, y is 720 / 2
  // - 75 = 285. The remaining nine frames let the next level load.
  for (int frame = 1; frame <= 60; ++frame) {
    const char* state = frame == 50 ? "DH 640 285" : frame == 51 ? "U 640 285" : "- 0 0";
    replay += std::to_string(frame) + " " + state + "\n";
  }
  replay += "end 60\n";
  std::ofstream(dir / "click.pointer") << replay;
  auto [code, out] = test::RunKelmont("--headless --level 42 --frames 60 --replay '" + (dir / "click.pointer").string() +
                                      "' --data-dir '" + dir.string() + "'");
  EXPECT_EQ(code, 0) << out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(level=(\d+) outcome=)"))) << out;
  // Had the click missed, the summary would still say 42 and fail the upper bound below.
  int next = std::stoi(m[1]);
  EXPECT_GE(next, 1) << "after a level past the last, a random one of the ten";
  EXPECT_LE(next, 10);
  // The log must agree with the summary: the level's scene was loaded, not just its number
  // changed.
  EXPECT_NE(out.find("Scene \"Level_" + std::to_string(next) + "\" loaded"), std::string::npos) << out;
}

// The shipped content, played in process: every enemy that appears is killed through its
// health until the win popup opens, and its button moves on to the next level.
TEST(LevelRunTest, KillingEveryEnemyWinsTheLevelAndNextPlaysTheFollowingOne) {
  test::GameWorld game;
  World& world = game.world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  test::TempDir data("win");
  options.dataDir = data.Path();
  ASSERT_TRUE(app::ConfigureWorld(world, options));
  world.Prefs().SetInt("levelNumber", 1);
  ASSERT_TRUE(world.LoadSceneNow(0, SceneLoadMode::Single));

  auto outcome = [&] { return LevelSummary::Of(world).outcome; };
  // At most 600 steps of 0.5 s, or 300 s of game time, so a level that never ends fails the
  // assertion below instead of hanging the test.
  for (int step = 0; step < 600 && outcome() == LevelSummary::Outcome::Running; ++step) {
    test::StepSeconds(world, 0.5);
    // Gathered afresh at each step, since units appear and die in between and old pointers could
    // dangle.
    std::vector<Kelmont::AI::Target*> targets;
    world.ForEachRoot([&](Entity& r) { r.GetComponentsInChildren<Kelmont::AI::Target>(targets); });
    // Allies carry a Target too, hence the layer check. The damage, 1 << 20 = 1048576, is meant to
    // exceed any health in one blow, and going through TakeDamage lets the game handle the death
    // itself.
    for (auto* t : targets)
      if (t->GetEntity().ActiveInHierarchy() && Constants::Layers::IsEnemy(t->GetEntity().Layer()))
        t->GetHealth()->TakeDamage(1 << 20);
  }
  LevelSummary won = LevelSummary::Of(world);
  ASSERT_EQ(won.outcome, LevelSummary::Outcome::Won) << won.Line();
  EXPECT_EQ(won.wavesCompleted, won.waveCount);
  EXPECT_GT(won.spawned, 0);

  Kelmont::WinPopup* popup = world.FindComponent<Kelmont::WinPopup>();
  ASSERT_TRUE(popup);
  // Clicks the button directly, with no pointer or screen position involved.
  popup->GetEntity().GetComponentInChildren<Button>()->Click();
  // The number has moved on as soon as the click returns, while the scenes are given half a second
  // of frames to change over.
  EXPECT_EQ(world.Prefs().GetInt("levelNumber"), 2);
  test::StepSeconds(world, 0.5);
  ASSERT_TRUE(Kelmont::LevelManager::Current());
  EXPECT_EQ(Kelmont::LevelManager::Current()->LevelNumber(), 2);
  EXPECT_TRUE(world.IsSceneLoaded("Level_2"));
  // The old level must be gone, or two levels would be in play together.
  EXPECT_FALSE(world.IsSceneLoaded("Level_1"));
}

// The shipped main scene steers the player: a scripted pointer pressed and dragged there
// reaches its joystick, which raises the direction of the drag and none on release.
TEST(LevelRunTest, APointerDragInTheMainSceneRaisesAJoystickDirection) {
  using Kelmont::Player::PlayerInputManager;
  test::GameWorld game;
  World& world = game.world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  test::TempDir data("joystick");
  options.dataDir = data.Path();
  ASSERT_TRUE(app::ConfigureWorld(world, options));
  auto device = std::make_unique<ScriptedPointer>();
  // Taken before the move below, which hands ownership to the input service; the test keeps this
  // bare pointer to feed the device.
  ScriptedPointer* pointer = device.get();
  world.Service<PointerInput>().SetDevice(std::move(device));
  world.Prefs().SetInt("levelNumber", 1);
  // Loads scene 1 directly instead of starting from scene 0 as the other tests here do; the check
  // on the manager's scene confirms that this is MainScene.
  ASSERT_TRUE(world.LoadSceneNow(1, SceneLoadMode::Single));
  ASSERT_TRUE(PlayerInputManager::staticThis);
  EXPECT_EQ(PlayerInputManager::staticThis->GetEntity().GetScene(), world.FindScene("MainScene"));

  std::vector<std::optional<Vector2>> directions;
  auto id = PlayerInputManager::InputDirectionChanged.Subscribe([&](std::optional<Vector2> d) { directions.push_back(d); });
  test::StepFrames(world, 3);
  // Four pushes, then four frames, should give four directions. They are measured from the press
  // point (640, 300): (640, 420) is 120 px straight up, giving (0, 1), and (520, 420) is (-120,
  // 120), which scaled to length 1 is about (-0.707, 0.707).
  pointer->Push(true, {640, 300});
  pointer->Push(true, {640, 420});
  pointer->Push(true, {520, 420});
  pointer->Push(false, {520, 420});
  test::StepFrames(world, 4);
  // The event is static and the handler refers to the local vector, so a subscription left in
  // place would outlive what it writes to.
  PlayerInputManager::InputDirectionChanged.Unsubscribe(id);
  const float d = 0.70710677f;
  ASSERT_EQ(directions.size(), 4u);
  EXPECT_EQ(directions[0], Vector2(0, 0)) << "pressed, not moved yet";
  EXPECT_EQ(directions[1], Vector2(0, 1)) << "dragged up";
  ASSERT_TRUE(directions[2]);
  EXPECT_NEAR(directions[2]->x, -d, 1e-5f) << "dragged up and left of the press point";
  EXPECT_NEAR(directions[2]->y, d, 1e-5f);
  // Release is told apart from a press that has not moved: no value here, a zero vector there.
  EXPECT_EQ(directions[3], std::nullopt) << "released";
}

// Positions of every active unit after `seconds` of level 3 with `seed`.
std::vector<Vector3> UnitPlaces(uint64_t seed, double seconds) {
  // A new world and data directory on every call, so that nothing carries over and calls differ
  // only in their arguments.
  test::GameWorld game;
  World& world = game.world;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  test::TempDir data("seed");
  options.dataDir = data.Path();
  options.seed = seed;
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_TRUE(app::ConfigureWorld(world, options));
  world.Prefs().SetInt("levelNumber", 3);
  EXPECT_TRUE(world.LoadSceneNow(0, SceneLoadMode::Single));
  test::StepSeconds(world, seconds);
  std::vector<Kelmont::AI::Target*> targets;
  world.ForEachRoot([&](Entity& r) { r.GetComponentsInChildren<Kelmont::AI::Target>(targets); });
  std::vector<Vector3> places;
  for (auto* t : targets)
    if (t->GetEntity().ActiveInHierarchy()) places.push_back(t->GetEntity().Position());
  return places;
}

TEST(LevelRunTest, ASeedGivesTheSameRunEveryTime) {
  auto first = UnitPlaces(7, 10), again = UnitPlaces(7, 10), other = UnitPlaces(8, 10);
  // Guards the comparison below: two empty lists would be equal whatever the seed did.
  ASSERT_GT(first.size(), 2u);
  EXPECT_EQ(first, again);
  // Without this, a seed that was ignored altogether would still pass the check above.
  EXPECT_NE(first, other);
}

}  // namespace
