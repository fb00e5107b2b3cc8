#pragma once
// A main scene played from a small content root of its own: the templates and scenes of
// tests/fixtures/level, copied to a fresh folder where each test writes the level files it needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "game/ai/Target.h"
#include "game/flow/LevelManager.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/storage/Preferences.h"
#include "support/Content.h"
#include "support/Frames.h"

namespace test {

class LevelWorld : public ::testing::Test {
 protected:
  LevelWorld() {
    root = std::filesystem::temp_directory_path() /
           ("kelmont-level-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root);
    std::filesystem::copy(std::string(KELMONT_TEST_FIXTURES) + "/level", root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root / "Kelmont/Configuration/Levels");
  }
  ~LevelWorld() override { std::filesystem::remove_all(root); }

  void WriteFile(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  /// `waves` is the JSON list of waves; the level's environment scene is "Env".
  void WriteLevel(int number, const std::string& waves) {
    WriteFile("Kelmont/Configuration/Levels/level_" + std::to_string(number) + ".json",
              R"({"levelEnvSceneName": "Env", "waves": )" + waves + "}");
  }

  /// Loads the main scene with `buildScenes` scenes in the build list (boot, main, "Env", then
  /// scenes that are never loaded) and, when given, a stored level number.
  void Start(std::optional<int> storedLevel = std::nullopt, int buildScenes = 12) { Start(world, storedLevel, buildScenes); }
  /// The same for another world (a test that plays several runs side by side).
  void Start(platform::World& w, std::optional<int> storedLevel, int buildScenes = 12) {
    RegisterAllComponents();
    w.EmplaceService<platform::ResourceLoader>(root);
    std::vector<std::string> scenes{"Boot", "MainScene", "Env"};
    while (static_cast<int>(scenes.size()) < buildScenes) scenes.push_back("Unused_" + std::to_string(scenes.size()));
    w.SetBuildScenes(scenes);
    w.SetSceneBuilder([&w](platform::Scene& scene) { return platform::BuildSceneFromContent(w, scene); });
    if (storedLevel) w.Prefs().SetInt("levelNumber", *storedLevel);
    ASSERT_TRUE(w.LoadSceneNow(1, platform::SceneLoadMode::Single));
  }

  Kelmont::LevelManager* Manager() const { return Kelmont::LevelManager::Current(); }

  /// Active units of `layer` (every layer when -1), in world order.
  std::vector<Kelmont::AI::Target*> Units(int layer = -1) const {
    std::vector<Kelmont::AI::Target*> all, out;
    world.ForEachRoot([&](platform::Entity& r) { r.GetComponentsInChildren<Kelmont::AI::Target>(all); });
    for (auto* t : all)
      if (t->GetEntity().ActiveInHierarchy() && (layer < 0 || t->GetEntity().Layer() == layer)) out.push_back(t);
    return out;
  }
  void Kill(Kelmont::AI::Target* t) { t->GetHealth()->TakeDamage(1 << 20); }

  std::filesystem::path root;
  GameWorld game;
  platform::World& world = game.world;
};

}  // namespace test
