#pragma once
// A world for unit tests: a game manager counting fixed ticks, a data keeper with the test's
// own attraction table, and units written inline in the content format.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "game/configuration/DataKeeper.h"
#include "game/flow/GameManager.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "support/Content.h"
#include "support/Frames.h"
#include "support/TempDir.h"

namespace test {

class UnitWorld {
 public:
  /// `attractions` is the attraction file's text; empty for no file at all.
  explicit UnitWorld(const std::string& attractions = "") {
    std::filesystem::create_directories(content.Path() / "Kelmont/Configuration");
    if (!attractions.empty()) std::ofstream(content.Path() / "Kelmont/Configuration/attractions.json") << attractions;
    world.EmplaceService<platform::ResourceLoader>(content.Path());
    world.CreateScene("Test");
    world.CreateEntity("GameManager")->AddComponent<Kelmont::GameManager>();
    world.CreateEntity("DataKeeper")->AddComponent<Kelmont::Configuration::DataKeeper>();
  }

  platform::Entity* Make(const std::string& json) { return InstantiateJson(world, json); }

  /// Steps frames until `ticks` more fixed ticks have run.
  void FixedTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      const int before = Kelmont::GameManager::FixedFrameIndex();
      while (Kelmont::GameManager::FixedFrameIndex() == before) world.StepFrame(kFrame);
    }
  }
  /// Steps until the next scanning tick (every tenth) has run.
  void ToNextScan() {
    FixedTicks(1);
    while (Kelmont::GameManager::FixedFrameIndex() % 10 != 0) FixedTicks(1);
  }

  TempDir content{"content"};
  GameWorld game;
  platform::World& world = game.world;
};

/// An entity at `x, 0, z` on `layer` with a sphere collider of radius 0.5, a health of 10
/// and a target, plus `components` (a JSON list body, may be empty).
inline std::string UnitJson(const std::string& name, const std::string& layer, float x, float z,
                            const std::string& components = "") {
  return R"({"name": ")" + name + R"(", "layer": ")" + layer + R"(", "position": [)" + std::to_string(x) + ", 0, " +
         std::to_string(z) + R"(], "components": [{"type": "SphereCollider", "radius": 0.5},
          {"type": "Health", "maxHealth": 10}, {"type": "Target"})" +
         (components.empty() ? "" : ", " + components) + "]}";
}

}  // namespace test
