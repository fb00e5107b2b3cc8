/*
 * Checks how configuration is loaded from a content root: level files anew on each request, the
 * attraction table once, by the first keeper created. A missing file gives nothing and stays
 * silent, whereas an unreadable one gives nothing and logs one error. The fixture points the world
 * at prepared files; tests that need other contents write them to a temporary root and switch to
 * it with UseRoot() before reading. The table is fetched through a static function, so a keeper
 * has to be made first but is not needed for the lookup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/configuration/DataKeeper.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "support/Frames.h"

using Kelmont::Configuration::DataKeeper;
using platform::LogCapture;
using platform::LogLevel;

namespace {

/// A content root of its own, for files a test writes or leaves out.
class TempContent {
 public:
  // The directory is named after the running test, so different tests do not share one, and it is
  // emptied first in case an earlier run left files behind. Within a test only one may be alive at
  // a time: a second would use the same path, and whichever is destroyed first would delete it for
  // both.
  TempContent() {
    root_ = std::filesystem::temp_directory_path() /
            ("kelmont-data-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    // An ofstream creates no directories, so these have to exist before Write() is called.
    std::filesystem::create_directories(root_ / "Kelmont/Configuration/Levels");
  }
  ~TempContent() { std::filesystem::remove_all(root_); }
  // The temporary stream closes at the end of the statement, so the text is on disk when the call
  // returns. An existing file is replaced.
  void Write(const std::string& name, const std::string& text) const { std::ofstream(root_ / name) << text; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

class DataKeeperTest : public ::testing::Test {
 protected:
  DataKeeperTest() { UseRoot(KELMONT_TEST_FIXTURES "/game"); }
  void UseRoot(const std::filesystem::path& root) {
    game.world.EmplaceService<platform::ResourceLoader>(root);
  }
  // Adding the component is enough to load the table; no frame has to be stepped before it can be
  // fetched.
  platform::Entity* MakeKeeper() {
    platform::Entity* e = game.world.CreateEntity("DataKeeper");
    e->AddComponent<DataKeeper>();
    return e;
  }
  test::GameWorld game;
  // Declared after `game` because its initialiser uses the world in it, and members are built in
  // order of declaration.
  platform::Scene& scene = game.world.CreateScene("Main");
};

}  // namespace

TEST_F(DataKeeperTest, LevelFilesAreNamedByThePlainLevelNumber) {
  // The number is written without padding and keeps its sign, and the path carries no extension.
  struct Case { int number; const char* path; };
  for (Case c : {Case{3, "Kelmont/Configuration/Levels/level_3"}, Case{12, "Kelmont/Configuration/Levels/level_12"},
                 Case{0, "Kelmont/Configuration/Levels/level_0"}, Case{-1, "Kelmont/Configuration/Levels/level_-1"}})
    EXPECT_EQ(DataKeeper::LevelPath(c.number), c.path);

  auto twelfth = DataKeeper::LoadLevelData(12);
  ASSERT_TRUE(twelfth);
  EXPECT_EQ(twelfth->LevelEnvSceneName(), "Twelfth");
  auto first = DataKeeper::LoadLevelData(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->LevelEnvSceneName(), "Level_1") << "level_01 is not level 1";
}

TEST_F(DataKeeperTest, AMissingLevelFileGivesNoneSilently) {
  LogCapture log;
  EXPECT_FALSE(DataKeeper::LoadLevelData(2)) << "Level_2 differs in case from level_2";
  EXPECT_FALSE(DataKeeper::LoadLevelData(3));
  EXPECT_FALSE(DataKeeper::LoadLevelData(-1));
  // LoadLevelData() returns nothing for a missing file and a broken one alike; the outcome given
  // here keeps them apart.
  EXPECT_EQ(DataKeeper::ReadLevelFile(3).outcome, DataKeeper::LevelFile::Outcome::Missing);
  EXPECT_EQ(DataKeeper::ReadLevelFile(1).outcome, DataKeeper::LevelFile::Outcome::Read);
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(DataKeeperTest, AnUnreadableLevelFileGivesNoneAfterOneErrorLine) {
  struct Case { int number; const char* fragment; };
  for (Case c : {Case{7, "level_7.json:"},
                 Case{8, "level_8.json: /waves/0/units/0/amount: expected a whole number"},
                 Case{9, "level_9.json: /: expected an object"}}) {
    LogCapture log;
    auto file = DataKeeper::ReadLevelFile(c.number);
    EXPECT_EQ(file.outcome, DataKeeper::LevelFile::Outcome::Unreadable) << c.number << ": told apart from a missing file";
    EXPECT_FALSE(file.data) << c.number;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.number;
    EXPECT_EQ(log.Count(LogLevel::Error, c.fragment), 1u) << c.number << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
  }
}

TEST_F(DataKeeperTest, ANumberBeyondItsRangeMakesTheLevelFileUnreadableNotWrapped) {
  TempContent content;
  content.Write("Kelmont/Configuration/Levels/level_4.json",
                R"({"waves": [{"units": [{"sourceID": "Zombie", "amount": 2147483648}]}]})");
  content.Write("Kelmont/Configuration/Levels/level_5.json", R"({"waves": [{"delayBeforeNextWave": 1e400}]})");
  content.Write("Kelmont/Configuration/Levels/level_6.json", R"({"waves": [{"delayBeforeNextWave": 1e39}]})");
  UseRoot(content.Root());
  struct Case { int number; const char* fragment; };
  // The amount is one above the largest 32-bit integer and would wrap to -2147483648. 1e400 is too
  // large even for a double, so the parser itself stops, at column 36 where the number starts.
  // 1e39 fits a double but not a float, whose limit is about 3.4e38, so it is refused later and
  // reported by path.
  for (Case c : {Case{4, "level_4.json: /waves/0/units/0/amount: value 2147483648 out of range"},
                 Case{5, "level_5.json:1:36: malformed JSON (number overflow"},
                 Case{6, "level_6.json: /waves/0/delayBeforeNextWave: value 1e+39 out of range"}}) {
    LogCapture log;
    EXPECT_FALSE(DataKeeper::LoadLevelData(c.number)) << c.number;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.number;
    EXPECT_EQ(log.Count(LogLevel::Error, c.fragment), 1u) << c.number << ": " << (log.Lines().empty() ? "" : log.Lines()[0].text);
  }
}

TEST_F(DataKeeperTest, EachReadGivesAnIndependentFreshLevel) {
  auto a = DataKeeper::LoadLevelData(1);
  auto b = DataKeeper::LoadLevelData(1);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Waves().size(), 2u);
  // Levels carry running state, such as spawned flags and start times. If two reads shared their
  // data, a level loaded again would begin partly played, so the changes made to `a` must appear
  // neither in `b` nor in a third read.
  a->Waves()[0].Units()[0].SetAlreadySpawned(true);
  a->Waves()[0].SetStartTime(12);
  EXPECT_FALSE(b->Waves()[0].Units()[0].AlreadySpawned());
  EXPECT_FLOAT_EQ(b->Waves()[0].StartTime(), 0);
  EXPECT_FALSE(DataKeeper::LoadLevelData(1)->Waves()[0].Units()[0].AlreadySpawned());

  const auto& wave = b->Waves()[0];
  EXPECT_FLOAT_EQ(wave.DelayBeforeNextWave(), 5);
  ASSERT_EQ(wave.Units().size(), 2u);
  EXPECT_EQ(wave.Units()[1].SourceID(), "ZombieBoss");
  EXPECT_EQ(wave.Units()[1].SpotIndex(), 1);
  EXPECT_FLOAT_EQ(wave.Units()[1].DelayFromWaveStart(), 4.5f);
  EXPECT_EQ(b->Waves()[1].Units()[0].Amount(), 1);
}

TEST_F(DataKeeperTest, TheFirstKeeperReadsTheAttractionTableAndSurvivesSceneLoads) {
  // The table is static, so this has to be checked before a keeper exists.
  EXPECT_EQ(DataKeeper::AttractionDependencies(), nullptr);
  platform::Entity* keeper = MakeKeeper();
  const auto* table = DataKeeper::AttractionDependencies();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->Attractions().size(), 2u);
  EXPECT_EQ(table->Attractions()[0].TargetLayer(), 18);
  EXPECT_EQ(table->Attractions()[1].Dependencies()[0].TargetLayer(), 18);
  // The keeper has put its entity in the persistent scene and not in "Main", which is how it
  // outlasts scene loads.
  EXPECT_EQ(keeper->GetScene(), &game.world.PersistentScene());
}

TEST_F(DataKeeperTest, ASecondKeeperDestroysItselfSilentlyAndTheTableIsNotReread) {
  TempContent content;
  content.Write("Kelmont/Configuration/attractions.json",
                R"({"attractions": [{"targetType": "zombie", "dependencies": [{"targetType": "player", "parameters": {"attractionModifier": 1, "maxDetectionRange": 9}}]}]})");
  UseRoot(content.Root());
  platform::Entity* first = MakeKeeper();
  const auto* table = DataKeeper::AttractionDependencies();
  ASSERT_NE(table, nullptr);

  // The file now holds an empty list, so a second read would leave no attractions. The same
  // pointer and a size still at 1 show that the first table was kept.
  content.Write("Kelmont/Configuration/attractions.json", R"({"attractions": []})");
  LogCapture log;
  // Held as a Ref because the entity is destroyed in the flush below, after which a raw pointer
  // could not be tested.
  platform::Ref<platform::Entity> second = MakeKeeper();
  game.world.FlushDestroyed();
  EXPECT_FALSE(second) << "the second keeper's entity is gone";
  EXPECT_TRUE(platform::Ref<platform::Entity>(first));
  EXPECT_EQ(log.Lines().size(), 0u);
  EXPECT_EQ(DataKeeper::AttractionDependencies(), table);
  EXPECT_EQ(table->Attractions().size(), 1u);
}

TEST_F(DataKeeperTest, WithoutAnAttractionFileTheTableStaysNoneSilently) {
  TempContent content;
  UseRoot(content.Root());
  LogCapture log;
  MakeKeeper();
  EXPECT_EQ(DataKeeper::AttractionDependencies(), nullptr);
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(DataKeeperTest, AMalformedAttractionFileIsReportedOnceAndLeavesNoTable) {
  for (const char* text : {R"({"attractions": [ {"targetType": "zombie", )", R"({"attractions": [{"targetType": 18}]})",
                           R"({"attractions": [{"targetType": "zombie", "dependencies": [{"targetType": "player",
                               "parameters": {"attractionModifier": 1e400}}]}]})"}) {
    // Statics outlast the pass that set them. Without the reset, the keeper of the first pass
    // would make the next one a second keeper, which destroys itself without reading the file.
    Kelmont::ResetGameStatics();
    TempContent content;
    content.Write("Kelmont/Configuration/attractions.json", text);
    UseRoot(content.Root());
    // Capturing starts just before the keeper is made, so the single error counted below comes
    // from its read of the table.
    LogCapture log;
    MakeKeeper();
    EXPECT_EQ(DataKeeper::AttractionDependencies(), nullptr) << text;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << text;
    EXPECT_EQ(log.Count(LogLevel::Error, "attractions.json"), 1u) << text;
  }
}
