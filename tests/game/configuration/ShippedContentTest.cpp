#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/Application.h"
#include "game/configuration/Constants.h"
#include "game/configuration/DataKeeper.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using Kelmont::Constants;
using Kelmont::Configuration::DataKeeper;
using platform::LogCapture;
using platform::LogLevel;

namespace {

class ShippedContent : public ::testing::Test {
 protected:
  ShippedContent() {
    game.world.EmplaceService<platform::ResourceLoader>(KELMONT_CONTENT_DIR);
    game.world.CreateScene("Main");
  }
  static platform::Json Raw(const std::string& name) {
    std::ifstream in(std::string(KELMONT_CONTENT_DIR "/") + name);
    std::stringstream text;
    text << in.rdbuf();
    return platform::Json::parse(text.str());
  }
  test::GameWorld game;
};

}  // namespace

TEST_F(ShippedContent, EveryLevelReadsCleanlyAndNamesOnlyKnownSources) {
  const std::set<std::string> enemies{"Zombie", "ZombieFast", "ZombieBoss"};
  const std::set<std::string> allies{"Soldier", "Bomber", "Medic", "Mechanic"};
  size_t previousSize = 0;
  for (int number = 1; number <= 10; ++number) {
    LogCapture log;
    auto level = DataKeeper::LoadLevelData(number);
    ASSERT_TRUE(level) << "level " << number;
    EXPECT_EQ(log.Lines().size(), 0u) << "level " << number;
    // Cleaning drops nothing from shipped files.
    auto raw = Raw("Kelmont/Configuration/Levels/level_" + std::to_string(number) + ".json");
    ASSERT_EQ(level->Waves().size(), raw["waves"].size()) << "level " << number;
    EXPECT_FALSE(level->LevelEnvSceneName().empty());
    size_t size = 0;
    for (size_t w = 0; w < raw["waves"].size(); ++w) {
      const auto& wave = level->Waves()[w];
      EXPECT_EQ(wave.Units().size(), raw["waves"][w]["units"].size()) << "level " << number << " wave " << w;
      EXPECT_GE(wave.DelayBeforeNextWave(), 0);
      bool hasEnemy = false;
      for (const auto& unit : wave.Units()) {
        EXPECT_TRUE(enemies.count(unit.SourceID()) || allies.count(unit.SourceID())) << unit.SourceID();
        EXPECT_GE(unit.SpotIndex(), 0);
        EXPECT_LE(unit.SpotIndex(), 3);
        EXPECT_GE(unit.DelayFromWaveStart(), 0);
        hasEnemy = hasEnemy || enemies.count(unit.SourceID());
        if (enemies.count(unit.SourceID())) size += unit.Amount();
      }
      EXPECT_TRUE(hasEnemy) << "level " << number << " wave " << w << " has nothing to fight";
    }
    EXPECT_GT(size, previousSize) << "level " << number << " is no larger than the one before";
    previousSize = size;
  }
  EXPECT_FALSE(DataKeeper::LoadLevelData(11));
}

TEST_F(ShippedContent, TheAttractionFileReadsWhole) {
  LogCapture log;
  game.world.CreateEntity("DataKeeper")->AddComponent<DataKeeper>();
  EXPECT_EQ(log.Lines().size(), 0u);
  const auto* table = DataKeeper::AttractionDependencies();
  ASSERT_NE(table, nullptr);

  auto raw = Raw("Kelmont/Configuration/attractions.json");
  ASSERT_EQ(table->Attractions().size(), raw["attractions"].size()) << "cleaning dropped an attraction";
  std::set<int> seekers;
  for (size_t i = 0; i < raw["attractions"].size(); ++i) {
    const auto& a = table->Attractions()[i];
    EXPECT_TRUE(seekers.insert(a.TargetLayer()).second) << a.TargetLayerName() << " is listed twice";
    EXPECT_EQ(a.Dependencies().size(), raw["attractions"][i]["dependencies"].size()) << a.TargetLayerName();
    for (const auto& d : a.Dependencies()) {
      EXPECT_NE(d.TargetLayer(), a.TargetLayer()) << a.TargetLayerName() << " would seek its own kind";
      // The field is about 40 m across: no radius needs to reach beyond its diagonal.
      EXPECT_LE(d.Parameters()->MaxDetectionRange(), 57.f);
    }
  }
  for (auto layer : {Constants::Layers::zombie, Constants::Layers::zombieBoss, Constants::Layers::player,
                     Constants::Layers::soldier, Constants::Layers::bomber, Constants::Layers::medic,
                     Constants::Layers::mechanic})
    EXPECT_TRUE(seekers.count(layer.number)) << layer.name << " has no attraction entry";

  auto seeks = [&](const Constants::Layer& seeker, const Constants::Layer& target) {
    for (const auto& a : table->Attractions())
      if (a.TargetLayer() == seeker.number) return (a.TargetMask() & (1u << target.number)) != 0;
    return false;
  };
  using Ls = Constants::Layers;
  for (auto enemy : {Ls::zombie, Ls::zombieBoss})
    for (auto target : {Ls::shelter, Ls::player, Ls::soldier, Ls::bomber, Ls::medic, Ls::mechanic})
      EXPECT_TRUE(seeks(enemy, target)) << enemy.name << " -> " << target.name;
  for (auto fighter : {Ls::soldier, Ls::bomber, Ls::player})
    for (auto enemy : {Ls::zombie, Ls::zombieBoss}) EXPECT_TRUE(seeks(fighter, enemy)) << fighter.name << " -> " << enemy.name;
  for (auto ally : {Ls::player, Ls::soldier, Ls::bomber}) {
    EXPECT_TRUE(seeks(Ls::medic, ally)) << "medic -> " << ally.name;
    EXPECT_TRUE(seeks(Ls::mechanic, ally)) << "mechanic -> " << ally.name;
  }
  for (auto helper : {Ls::medic, Ls::mechanic})
    for (auto enemy : {Ls::zombie, Ls::zombieBoss}) EXPECT_FALSE(seeks(helper, enemy)) << helper.name << " -> " << enemy.name;
}

TEST(ShippedBoot, TheBootSceneReadsTheAttractionTableWhichOutlivesIt) {
  test::GameWorld game;
  app::Options options;
  options.contentDir = KELMONT_CONTENT_DIR;
  test::TempDir data;
  options.dataDir = data.Path();
  LogCapture log;
  ASSERT_TRUE(app::ConfigureWorld(game.world, options));
  ASSERT_TRUE(game.world.LoadSceneNow(0, platform::SceneLoadMode::Single));
  const auto* table = DataKeeper::AttractionDependencies();
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->Attractions().size(), 0u);
  test::StepFrames(game.world, 10);  // the boot scene gives way to the main scene
  EXPECT_TRUE(game.world.IsSceneLoaded("MainScene"));
  EXPECT_FALSE(game.world.IsSceneLoaded("Boot"));
  EXPECT_NE(game.world.PersistentScene().FindRoot("DataKeeper"), nullptr);
  EXPECT_EQ(DataKeeper::AttractionDependencies(), table);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}
