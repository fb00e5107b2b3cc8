// The operations the game keeps for authored controls, called the way content calls them:
// buttons and popup events of the main scene and a popup template, bound in their files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/flow/BaseScene.h"
#include "game/flow/Popups.h"
#include "platform/core/Log.h"
#include "platform/ui/Widgets.h"
#include "support/LevelWorld.h"

using Kelmont::MainScene;
using Kelmont::WinPopup;
using namespace platform;

namespace {

// The pieces are pasted in unescaped, so arguments must itself be the text of a JSON array:
// Call("tools", "SceneLoader", "UnloadScene", "[3]") targets the object with id tools and passes
// the number 3.
std::string Call(const char* target, const char* component, const char* operation, const char* arguments = "[]") {
  return std::string(R"({ "target": {"ref": ")") + target + R"("}, "component": ")" + component +
         R"(", "operation": ")" + operation + R"(", "arguments": )" + arguments + " }";
}

// The calls land inside the onClick list, so several can be given in one string, separated by
// commas; they then run on the same click.
Json ButtonEntity(const char* name, const std::string& calls) {
  return Json::parse(std::string(R"({ "name": ")") + name + R"(", "components": [ { "type": "Button", "onClick": [)" +
                     calls + "] } ] }");
}

class AuthoredControlsTest : public test::LevelWorld {
 protected:
  // Start(2) loads what is on disk, so the level, the extra scene, the edited main scene and the
  // popup must all be written before it.
  void SetUp() override {
    // An ally at once and an enemy much later: the wave stays open while the test runs.
    WriteLevel(2, R"([{"units": [{"sourceID": "Ally"}, {"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
    WriteFile("scenes/Unused_3.scene.json", R"({ "entities": [ { "name": "Extra" } ] })");

    // The fixture main scene, with ids on its managers and a row of bound buttons.
    Json scene = Json::parse(std::ifstream(root / "scenes/MainScene.scene.json"));
    Json controls = Json::parse(R"({ "name": "Controls", "id": "tools",
        "components": [ { "type": "SceneLoader" }, { "type": "PlayerPrefsHelper" } ], "children": [] })");
    // A bound call finds its target by id, so the two managers get the ids the buttons refer to.
    // The canvas id used by CloseTop is not added here and must come with the fixture scene.
    for (Json& e : scene["entities"]) {
      if (e["name"] == "GameManager") e["id"] = "gameManager";
      if (e["name"] == "ResourcesManager") e["id"] = "resources";
    }
    // This is a reference into controls, which is copied into the scene further down; a button
    // added after that copy would be missing from the written file.
    Json& buttons = controls["children"];
    buttons.push_back(ButtonEntity("Pause", Call("gameManager", "GameManager", "PauseGame")));
    buttons.push_back(ButtonEntity("Clear", Call("resources", "ResourcesManager", "ClearReusables")));
    buttons.push_back(ButtonEntity("CloseTop", Call("canvas", "MainScene", "CloseCurrentPopup")));
    // The argument names a stored preference instead of a number, and it is read at the click, so
    // a test can choose the scene index after SetUp.
    buttons.push_back(ButtonEntity("Load", Call("tools", "SceneLoader", "LoadScene", R"([{"pref": "extraScene"}])")));
    buttons.push_back(ButtonEntity("Unload", Call("tools", "SceneLoader", "UnloadScene", "[3]")));
    buttons.push_back(ButtonEntity("Prefs", Call("tools", "PlayerPrefsHelper", "InitInt", R"(["coins", 5])") + "," +
                                                Call("tools", "PlayerPrefsHelper", "InitFloat", R"(["ratio", 0.5])") +
                                                "," + Call("tools", "PlayerPrefsHelper", "IncInt", R"(["clicks"])")));
    scene["entities"].push_back(controls);
    WriteFile("scenes/MainScene.scene.json", scene.dump());

    // A popup that counts its openings and closings and has a close button, all from its file.
    WriteFile("Kelmont/Popups/Bound.entity.json", R"({ "name": "Bound", "id": "popup",
      "components": [ { "type": "UiRect" }, { "type": "PlayerPrefsHelper", "id": "helper" },
        { "type": "WinPopup", "nextLevelButton": { "ref": "next" },
          "onOpen": [)" + Call("helper", "PlayerPrefsHelper", "IncInt", R"(["opened"])") + R"(],
          "onClose": [)" + Call("helper", "PlayerPrefsHelper", "IncInt", R"(["closed"])") + R"(] } ],
      "children": [
        { "name": "Close", "components": [ { "type": "Button", "onClick": [)" +
                                               Call("popup", "WinPopup", "OnCloseButtonPressed") + R"(] } ] },
        { "name": "Next", "components": [ { "type": "Button", "id": "next", "onClick": [)" +
                                              Call("helper", "PlayerPrefsHelper", "IncInt", R"(["next"])") + R"(] } ] } ] })");
    Start(2);
    world.StepFrame(test::kFrame);
    scene_ = world.FindComponent<MainScene>();
    ASSERT_TRUE(scene_);
  }

  /// Clicks the button on the entity of that name, wherever it is in the loaded scenes.
  void Click(const std::string& name) {
    Button* found = nullptr;
    world.ForEachRoot([&](Entity& r) {
      std::vector<Button*> all;
      r.GetComponentsInChildren<Button>(all);
      for (Button* b : all)
        if (!found && b->GetEntity().Name() == name) found = b;
    });
    ASSERT_TRUE(found) << name;
    found->Click();
  }
  // With two popups open the result says that one exists, not which, so callers then use it as a
  // null check.
  WinPopup* OpenBound() {
    scene_->OpenPopup<WinPopup>("Kelmont/Popups/Bound", nullptr, true);
    test::StepFrames(world, 3);
    return world.FindComponent<WinPopup>();
  }
  // The default of -1 tells a key that was never stored from one that holds 0.
  int Pref(const char* key) { return world.Prefs().GetInt(key, -1); }

  MainScene* scene_ = nullptr;
  // Built with the fixture, before SetUp, so the error counts in the tests also cover the loading
  // of the scene.
  LogCapture log;
};

TEST_F(AuthoredControlsTest, PauseGameRampsTheTimeScaleToZero) {
  Click("Pause");
  EXPECT_EQ(world.GetTime().TimeScale(), 1.f);
  test::StepSeconds(world, 0.5);
  EXPECT_EQ(world.GetTime().TimeScale(), 0.f);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AuthoredControlsTest, ClearReusablesDeactivatesWhatTheManagerMade) {
  test::StepFrames(world, 3);
  ASSERT_EQ(Units().size(), 1u) << "the ally is in play";
  Click("Clear");
  EXPECT_TRUE(Units().empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AuthoredControlsTest, TheSceneLoaderLoadsTheIndexAStoredValueNamesAndUnloadsIt) {
  world.Prefs().SetInt("extraScene", 3);
  Click("Load");
  test::StepFrames(world, 3);
  EXPECT_TRUE(world.IsSceneLoaded("Unused_3"));
  EXPECT_TRUE(world.IsSceneLoaded("MainScene")) << "additively";
  Click("Unload");
  test::StepFrames(world, 3);
  EXPECT_FALSE(world.IsSceneLoaded("Unused_3"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AuthoredControlsTest, ThePreferencesHelperInitialisesOnceAndCounts) {
  Click("Prefs");
  EXPECT_EQ(Pref("coins"), 5);
  EXPECT_EQ(world.Prefs().GetFloat("ratio"), 0.5f);
  EXPECT_EQ(Pref("clicks"), 1);
  world.Prefs().SetInt("coins", 9);
  Click("Prefs");
  EXPECT_EQ(Pref("coins"), 9) << "a stored value is kept";
  EXPECT_EQ(Pref("clicks"), 2);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AuthoredControlsTest, APopupsOpenAndCloseCallsRunFromItsFileAndItsCloseButtonClosesIt) {
  // The start value -2 is neither a count nor Pref's -1, so a listener that did not run can be
  // told from one that ran before the file's call.
  int openedWhenCodeHeard = -2;
  scene_->OpenPopup<WinPopup>("Kelmont/Popups/Bound", [&](WinPopup* p) {
    p->onOpen.Subscribe([&] { openedWhenCodeHeard = Pref("opened"); });
  }, true);
  test::StepFrames(world, 3);
  WinPopup* popup = world.FindComponent<WinPopup>();
  ASSERT_TRUE(popup);
  EXPECT_EQ(Pref("opened"), 1);
  EXPECT_EQ(openedWhenCodeHeard, 1) << "the file's calls run before code listeners";
  EXPECT_EQ(Pref("closed"), -1);
  // The popup leaves the open count at the click, but its entity may live on until the flush. The
  // Ref then reads as null, while popup dangles.
  Ref<Entity> entity(&popup->GetEntity());
  Click("Close");
  EXPECT_EQ(Pref("closed"), 1);
  EXPECT_EQ(scene_->OpenPopupCount(), 0u);
  world.FlushDestroyed();
  EXPECT_FALSE(entity);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AuthoredControlsTest, CloseCurrentPopupClosesTheTopmostAndNothingWhenNoneIsOpen) {
  // With nothing open this must neither close nor log anything; the closed count of 1 after the
  // next click shows it.
  Click("CloseTop");
  ASSERT_TRUE(OpenBound());
  ASSERT_TRUE(OpenBound());
  EXPECT_EQ(scene_->OpenPopupCount(), 2u);
  Click("CloseTop");
  EXPECT_EQ(Pref("closed"), 1);
  EXPECT_EQ(scene_->OpenPopupCount(), 1u);
  Click("CloseTop");
  EXPECT_EQ(scene_->OpenPopupCount(), 0u);
  EXPECT_EQ(Pref("closed"), 2);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AuthoredControlsTest, TheNextButtonKeepsItsBoundCallWhenThePopupDropsItsListeners) {
  WinPopup* popup = OpenBound();
  ASSERT_TRUE(popup);
  // Deactivation removes every listener of the button; activation adds the popup's again.
  popup->GetEntity().SetActive(false);
  popup->GetEntity().SetActive(true);
  Click("Next");
  // Exactly 1 shows that the bound call was neither lost nor doubled. The level started as 2, so
  // the popup's own listener stores 3.
  EXPECT_EQ(Pref("next"), 1);
  EXPECT_EQ(Pref("levelNumber"), 3) << "the popup's own listener moved on";
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

}  // namespace
