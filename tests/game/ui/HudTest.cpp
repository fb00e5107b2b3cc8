/*
 * Runs a whole level with the shipped HUD and drives it as a player would, through button clicks
 * and a scripted pointer, then checks labels, popups, time scale, stored settings and joystick
 * input. The fixture first puts the HUD and popup templates into the test's content folder and
 * adds the HUD to the main scene; a test then writes its level file and calls Play, in that order.
 * Clicks and pointer moves show their effect only after some frames, so the tests step the world
 * before they look. The HUD, popups and shelter are looked up again on each call, which keeps the
 * helpers usable after a retry has reloaded the level.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/configuration/Constants.h"
#include "game/flow/BaseScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/Popups.h"
#include "game/player/PlayerInputManager.h"
#include "game/ui/Hud.h"
#include "game/ui/MenuPopups.h"
#include "monetization/publisher/Settings.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/Widgets.h"
#include "support/LevelWorld.h"

using Kelmont::GameManager;
using Kelmont::Hud;
using Kelmont::LosePopup;
using Kelmont::MainScene;
using Kelmont::PausePopup;
using Kelmont::SettingsPopup;
using Kelmont::Player::PlayerInputManager;
using Quillon::Internal::Scripts::Settings;
using namespace platform;

namespace {

namespace fs = std::filesystem;
using Health = Kelmont::AI::Health;
using Lines = std::vector<std::string>;

/// The test level's main scene with the shipped HUD and its popups, over an environment that
/// holds a shelter of 100 hit points.
class HudTest : public test::LevelWorld {
 protected:
  HudTest() {
    const fs::path shipped = KELMONT_CONTENT_DIR;
    fs::create_directories(root / "Kelmont/UI");
    fs::copy_file(shipped / "Kelmont/UI/Hud.entity.json", root / "Kelmont/UI/Hud.entity.json");
    // copy_file neither creates folders nor overwrites files, so the Popups folder must exist in
    // the test content by now and must not hold these two templates yet.
    for (const char* popup : {"PausePopup", "SettingsPopup"})
      fs::copy_file(shipped / "Kelmont/Popups" / (std::string(popup) + ".entity.json"),
                    root / "Kelmont/Popups" / (std::string(popup) + ".entity.json"));
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(root / "scenes/MainScene.scene.json"));
    scene["entities"].push_back({{"name", "Hud"}, {"template", "Kelmont/UI/Hud"}});
    // The temporary stream is closed at the end of this statement, so the whole scene is on disk
    // before a level loads it.
    std::ofstream(root / "scenes/MainScene.scene.json") << scene.dump();
    WriteFile("scenes/Env.scene.json", R"({ "entities": [ { "name": "Shelter", "layer": "shelter",
      "components": [ { "type": "BoxCollider", "size": [4, 3, 4] }, { "type": "Health", "maxHealth": 100 },
                      { "type": "Target" } ] } ] })");
    // The publisher's settings are static and outlive a test, so they are reset before and after
    // each one to keep a loaded switch from reaching the next.
    Settings::ResetStatics();
  }
  ~HudTest() override { Settings::ResetStatics(); }

  /// Starts level `level` and runs until its environment is in.
  void Play(int level) {
    auto device = std::make_unique<ScriptedPointer>();
    // The raw pointer is taken before ownership moves to the input service; tests use it to queue
    // moves but must not delete it.
    pointer = device.get();
    world.Service<PointerInput>().SetDevice(std::move(device));
    Start(level);
    test::StepFrames(world, 3);
    // A failed ASSERT returns only from Play, not from the test that called it.
    ASSERT_TRUE(world.IsSceneLoaded("Env"));
  }
  Entity& HudEntity() const {
    Hud* hud = world.FindComponent<Hud>();
    EXPECT_TRUE(hud);
    return hud->GetEntity();
  }
  Entity* Element(std::initializer_list<const char*> path) const {
    Entity* e = &HudEntity();
    // A name that isn't found makes the result null and the remaining names are skipped. The path
    // needs at least one name, since the failure message reads the first.
    for (const char* name : path) e = e ? e->FindChild(name) : nullptr;
    EXPECT_TRUE(e) << *path.begin();
    return e;
  }
  std::string Label(std::initializer_list<const char*> path) const {
    Entity* e = Element(path);
    Text* text = e ? e->GetComponentInChildren<Text>() : nullptr;
    // The placeholder makes a missing label show up as a failed comparison.
    return text ? text->GetText() : "<no label>";
  }
  std::vector<std::string> Info() const {
    // The tests index this list, with 2 for the enemies and 3 for the shelter, so the order
    // matters.
    return {Label({"Info", "Level"}), Label({"Info", "Wave"}), Label({"Info", "Enemies"}), Label({"Info", "Shelter"})};
  }
  Button* HudButton(const char* name) const { return Element({name})->GetComponent<Button>(); }
  Vector2 CentreOf(Entity& e) const {
    Vector3 c[4];
    UiRect::Of(e).GetWorldCorners(c);
    // Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre, in the same
    // coordinates the pointer uses.
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
  }
  template <class T> T* Find() const { return world.FindComponent<T>(); }
  Button* PopupButton(Component* popup, const char* name) const {
    // A null popup or a missing child gives a null button.
    Entity* e = popup ? popup->GetEntity().FindChild(name) : nullptr;
    return e ? e->GetComponent<Button>() : nullptr;
  }
  /// Pauses from the HUD; the panel is up once this returns.
  PausePopup* Pause() {
    HudButton("PauseButton")->Click();
    test::StepFrames(world, 3);
    PausePopup* popup = Find<PausePopup>();
    EXPECT_TRUE(popup);
    return popup;
  }
  Health* Shelter() const {
    Entity* e = world.FindScene("Env")->FindRoot("Shelter");
    return e ? e->GetComponent<Health>() : nullptr;
  }
  // The speed factor is not part of this value: at 2x it still reads 1 once the ramps are over.
  float Scale() const { return world.GetTime().TimeScale(); }
  // Also false while no input manager exists.
  bool InputEnabled() const { return PlayerInputManager::staticThis && PlayerInputManager::staticThis->isInputEnabled; }

  ScriptedPointer* pointer = nullptr;
};

TEST_F(HudTest, TheInfoFollowsTheWavesTheEnemiesAndTheShelter) {
  // The ally is there to show that it isn't counted: four units come out, but the label says three
  // enemies.
  WriteLevel(2, R"([{"units": [{"sourceID": "Enemy", "amount": 3}, {"sourceID": "Ally"}]},
                    {"units": [{"sourceID": "Enemy", "amount": 1, "delayFromWaveStart": 1}]}])");
  Play(2);
  EXPECT_EQ(Info(), (Lines{"Level 2", "Wave 1 of 2", "Enemies: 3", "Shelter: 100 / 100"}));

  auto enemies = Units(Kelmont::Constants::Layers::zombie.number);
  ASSERT_EQ(enemies.size(), 3u);
  Kill(enemies[0]);
  Shelter()->TakeDamage(30);
  test::StepFrames(world, 1);
  EXPECT_EQ(Info(), (Lines{"Level 2", "Wave 1 of 2", "Enemies: 2", "Shelter: 70 / 100"}));

  Kill(enemies[1]);
  Kill(enemies[2]);
  test::StepFrames(world, 2);
  EXPECT_EQ(Info(), (Lines{"Level 2", "Wave 2 of 2", "Enemies: 0", "Shelter: 70 / 100"}))
      << "the next wave has begun; its enemy is not out yet";
  test::StepSeconds(world, 1.1);
  EXPECT_EQ(Info()[2], "Enemies: 1");

  // The damage is far more than the 70 points left, so the label must stop at 0 and not go
  // negative.
  Shelter()->TakeDamage(1000);
  test::StepFrames(world, 1);
  EXPECT_EQ(Info()[3], "Shelter: 0 / 100");
}

TEST_F(HudTest, PauseAndResumeGoThroughTheGamesRampsUnderAPanel) {
  // The only enemy is due after 100 game seconds, so neither a fight nor the end of the wave
  // disturbs the test.
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Play(1);
  MainScene* scene = Find<MainScene>();
  HudButton("PauseButton")->Click();
  HudButton("PauseButton")->Click();  // a second press before the panel is up opens nothing more
  test::StepFrames(world, 3);
  ASSERT_TRUE(Find<PausePopup>());
  EXPECT_EQ(scene->OpenPopupCount(), 1u);
  EXPECT_FALSE(InputEnabled()) << "the joystick is off while the panel is up";
  EXPECT_GT(Scale(), 0) << "the pause ramp takes 0.25 s of real time";
  EXPECT_LT(Scale(), 1);
  // Together with the three frames above this is more than the 0.25 s ramp, so the scale has
  // reached 0.
  test::StepSeconds(world, 0.25);
  EXPECT_EQ(Scale(), 0);
  const double frozen = world.GetTime().time;
  test::StepSeconds(world, 1);
  EXPECT_EQ(world.GetTime().time, frozen);

  Button* resume = PopupButton(Find<PausePopup>(), "ResumeButton");
  ASSERT_TRUE(resume);
  resume->Click();
  resume->Click();  // closes once
  // Removes the closed panel without running a frame, so the checks below see the state before the
  // resume ramp moves on.
  world.FlushDestroyed();
  EXPECT_FALSE(Find<PausePopup>());
  EXPECT_EQ(scene->OpenPopupCount(), 0u);
  EXPECT_TRUE(InputEnabled());
  // Game time stands still at scale 0, so the ramp up has to run on real time. It is still rising
  // after 0.1 s and done by 0.3 s.
  test::StepSeconds(world, 0.1);
  EXPECT_GT(Scale(), 0);
  EXPECT_LT(Scale(), 1);
  test::StepSeconds(world, 0.2);
  EXPECT_EQ(Scale(), 1);
}

TEST_F(HudTest, RetryResumesFirstSoTheReloadedLevelStartsAtTimeScaleOne) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Play(1);
  PausePopup* popup = Pause();
  test::StepSeconds(world, 0.5);
  ASSERT_EQ(Scale(), 0);
  // A ref, not a pointer: the new level's manager may sit where the old one was.
  platform::Ref<Kelmont::LevelManager> before(Manager());
  std::optional<float> scaleAtNewLevel;
  // `before` turns false once the old manager is destroyed, so this records the scale at the end
  // of the first frame in which only the new manager exists. A check after the whole second could
  // miss a level that began at 0 and recovered. The lambda refers to locals of this test, so no
  // frame may run after the test returns.
  world.AddHook(LoopHook::FrameEnd, [&] {
    if (!scaleAtNewLevel && Manager() && !before) scaleAtNewLevel = Scale();
  });
  PopupButton(popup, "RetryButton")->Click();
  test::StepSeconds(world, 1);
  ASSERT_TRUE(scaleAtNewLevel) << "the level was reloaded";
  EXPECT_EQ(*scaleAtNewLevel, 1);
  EXPECT_EQ(Manager()->LevelNumber(), 1);
  EXPECT_FALSE(Find<PausePopup>());
  EXPECT_TRUE(InputEnabled());
  EXPECT_GT(world.GetTime().time, 0.5) << "the new run's game time moves";
}

TEST_F(HudTest, TheSpeedFactorSitsOnTopOfTheRampsAndOutlivesLoseAndRetry) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Play(1);
  EXPECT_EQ(Label({"SpeedButton"}), "1x");
  HudButton("SpeedButton")->Click();
  test::StepFrames(world, 1);
  EXPECT_EQ(world.GetTime().SpeedFactor(), 2);
  EXPECT_EQ(Label({"SpeedButton"}), "2x");

  // The pause and resume ramps end exactly where they would at normal speed.
  PausePopup* popup = Pause();
  test::StepSeconds(world, 0.3);
  EXPECT_EQ(Scale(), 0);
  PopupButton(popup, "ResumeButton")->Click();
  test::StepSeconds(world, 0.3);
  EXPECT_EQ(Scale(), 1);
  EXPECT_EQ(world.GetTime().SpeedFactor(), 2);

  // The lose sequence's three seconds are game seconds: half as much real time at 2x.
  Find<MainScene>()->OpenLosePopup();
  // Three game seconds at 2x take 1.5 s, and the extra 0.3 s lets the pause ramp finish.
  test::StepSeconds(world, 1.5 + 0.3);
  ASSERT_TRUE(Find<LosePopup>());
  EXPECT_EQ(Scale(), 0);
  platform::Ref<Kelmont::LevelManager> before(Manager());
  Find<LosePopup>()->GetEntity().FindChild("Button")->GetComponent<Button>()->Click();
  test::StepSeconds(world, 0.5);
  ASSERT_TRUE(Manager());
  ASSERT_FALSE(before) << "the level was reloaded";
  EXPECT_EQ(Scale(), 1);
  EXPECT_EQ(world.GetTime().SpeedFactor(), 2) << "a retry keeps the chosen speed";
  EXPECT_EQ(Label({"SpeedButton"}), "2x") << "and the new HUD shows it";

  HudButton("SpeedButton")->Click();
  test::StepFrames(world, 1);
  EXPECT_EQ(world.GetTime().SpeedFactor(), 1);
  EXPECT_EQ(Label({"SpeedButton"}), "1x");
}

TEST_F(HudTest, TheSettingsPanelWritesBothSwitchesForThePublisher) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Play(1);
  // The defaults below are only tested if nothing has been stored yet.
  ASSERT_FALSE(world.Prefs().HasKey("sound"));
  ASSERT_FALSE(world.Prefs().HasKey("vibro"));
  PausePopup* pause = Pause();
  PopupButton(pause, "SettingsButton")->Click();
  test::StepFrames(world, 3);
  SettingsPopup* settings = Find<SettingsPopup>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(Find<MainScene>()->OpenPopupCount(), 2u) << "over the pause panel";
  EXPECT_TRUE(settings->SoundOn()) << "an empty store reads as both on, as the publisher reads it";
  EXPECT_TRUE(settings->VibrationOn());

  PopupButton(settings, "VibrationButton")->Click();
  // The fallback of -1 tells a missing key from a stored 0.
  EXPECT_EQ(world.Prefs().GetInt("vibro", -1), 0);
  EXPECT_EQ(world.Prefs().GetInt("sound", -1), 1) << "the untouched switch is written too";
  // Reads the store again through the publisher's own code, so the panel and the publisher must
  // agree on keys and values.
  Settings::Load();
  EXPECT_FALSE(Settings::IsFirstRun()) << "both keys are there: no first run next time";
  EXPECT_FALSE(Settings::VibrationIsActive());
  EXPECT_TRUE(Settings::SoundIsActive());

  // Both switches flip, from sound 1 and vibration 0 to the reverse, so mixed-up keys would fail
  // one of the two rounds.
  PopupButton(settings, "SoundButton")->Click();
  PopupButton(settings, "VibrationButton")->Click();
  Settings::Load();
  EXPECT_TRUE(Settings::VibrationIsActive());
  EXPECT_FALSE(Settings::SoundIsActive());
  EXPECT_EQ(settings->GetEntity().FindChild("SoundButton")->GetComponentInChildren<Text>()->GetText(), "Sound: off");

  PopupButton(settings, "CloseButton")->Click();
  world.FlushDestroyed();
  EXPECT_FALSE(Find<SettingsPopup>());
  EXPECT_TRUE(Find<PausePopup>());
  EXPECT_FALSE(InputEnabled()) << "the pause panel is still up";
}

TEST_F(HudTest, ThePanelReadsSwitchesStoredEarlier) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  // The two values differ so that reading one key for the other would show.
  world.Prefs().SetInt("sound", 0);
  world.Prefs().SetInt("vibro", 1);
  Play(1);
  PopupButton(Pause(), "SettingsButton")->Click();
  test::StepFrames(world, 3);
  ASSERT_TRUE(Find<SettingsPopup>());
  EXPECT_FALSE(Find<SettingsPopup>()->SoundOn());
  EXPECT_TRUE(Find<SettingsPopup>()->VibrationOn());
}

TEST_F(HudTest, APressOnThePauseButtonDoesNotSteerAndOneBesideItDoes) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Play(1);
  std::vector<std::optional<Vector2>> directions;
  // Records each change of direction; an empty value means the press has ended.
  PlayerInputManager::InputDirectionChanged.Subscribe([&](std::optional<Vector2> d) { directions.push_back(d); });

  const Vector2 onButton = CentreOf(*Element({"PauseButton"}));
  // Pointer moves are queued and played back one per frame: two frames on the button, two off it
  // and one for the release make up the five stepped below.
  pointer->Hold(onButton, 2);
  pointer->Hold(onButton + Vector2(-300, -200), 2);  // dragged off the button: still its press
  pointer->Release(onButton + Vector2(-300, -200));
  test::StepFrames(world, 5);
  EXPECT_TRUE(directions.empty());
  EXPECT_FALSE(PlayerInputManager::staticThis->IsHeld());
  // A panel needs up to three frames to appear, as in Pause(), so an earlier check would prove
  // nothing.
  test::StepFrames(world, 3);
  EXPECT_FALSE(Find<PausePopup>()) << "released off the button: no click, no pause";

  // Just below the button, on the playing field.
  const Vector2 beside = onButton + Vector2(0, -60);
  // The press itself gives a zero direction, the drag of 100 to the left gives (-1, 0), and the
  // release gives the empty value.
  pointer->Hold(beside, 1);
  pointer->Hold(beside + Vector2(-100, 0), 1);
  pointer->Release(beside);
  test::StepFrames(world, 3);
  EXPECT_EQ(directions, (std::vector<std::optional<Vector2>>{Vector2(0, 0), Vector2(-1, 0), std::nullopt}));

  directions.clear();
  pointer->Hold(onButton, 1);
  pointer->Release(onButton);
  // Two frames play the tap and three let the panel open.
  test::StepFrames(world, 5);
  EXPECT_TRUE(directions.empty());
  EXPECT_TRUE(Find<PausePopup>()) << "a tap on the button pauses";
}

TEST_F(HudTest, TheJoystickIsDrawnWhereThePressWentDownAndWhereThePointerIs) {
  WriteLevel(1, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
  Play(1);
  Entity* base = Element({"Joystick", "Base"});
  Entity* knob = Element({"Joystick", "Knob"});
  ASSERT_TRUE(base && knob);
  EXPECT_FALSE(base->ActiveSelf());
  EXPECT_FALSE(knob->ActiveSelf());

  pointer->Hold({400, 300}, 1);
  pointer->Hold({420, 300}, 1);
  // Only the first queued position has been played, so base and knob both sit at the press point;
  // the next frame brings the knob to 420.
  test::StepFrames(world, 1);
  EXPECT_TRUE(base->ActiveSelf());
  EXPECT_EQ(CentreOf(*base), Vector2(400, 300));
  EXPECT_EQ(CentreOf(*knob), Vector2(400, 300));
  test::StepFrames(world, 1);
  EXPECT_EQ(CentreOf(*knob), Vector2(420, 300));
  // The pointer is now 300 above the base, but the knob stops 60 away, at 300 + 60 = 360. The
  // earlier offset of 20 was within that range and was followed exactly.
  pointer->Hold({400, 600}, 1);
  test::StepFrames(world, 1);
  EXPECT_EQ(CentreOf(*base), Vector2(400, 300)) << "the base stays where the press went down";
  EXPECT_EQ(CentreOf(*knob), Vector2(400, 360)) << "the knob keeps within its range of the base";
  pointer->Release({400, 600});
  test::StepFrames(world, 1);
  EXPECT_FALSE(base->ActiveSelf());
  EXPECT_FALSE(knob->ActiveSelf());

  pointer->Hold(CentreOf(*Element({"SpeedButton"})), 2);
  test::StepFrames(world, 2);
  EXPECT_FALSE(base->ActiveSelf()) << "a press on a control is no joystick";
}

}  // namespace
