/*
 * Feeds small JSON texts through ReadJsonText into LevelData and checks what the cleaning leaves.
 * Entries without a usable source id go first, then waves that have no entries left, while amounts
 * are raised to at least one. The rest of the tests cover exact key names, defaults, and the run
 * state, which starts fresh and is written through the level.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/configuration/LevelData.h"
#include "platform/content/JsonRead.h"
#include "platform/core/Log.h"

using Kelmont::LevelData;

namespace {

// The result is optional, so tests assert it before they look inside.
std::optional<LevelData> Read(const std::string& text) { return platform::ReadJsonText<LevelData>(text, "level.json"); }

/// Each wave's source ids, in order.
std::vector<std::vector<std::string>> Ids(const LevelData& level) {
  std::vector<std::vector<std::string>> waves;
  for (const auto& wave : level.Waves()) {
    // Added before the units are visited, so a wave that wrongly survived without entries shows up
    // as an empty inner list.
    waves.emplace_back();
    for (const auto& unit : wave.Units()) waves.back().push_back(unit.SourceID());
  }
  return waves;
}

}  // namespace

TEST(LevelDataCleaning, DropsEntriesWithoutASourceAndKeepsTheRestInOrder) {
  // A null kept means the entry must be dropped; otherwise it is the exact id that must come out.
  struct Case { const char* entry; const char* kept; const char* why; };
  const Case cases[] = {
      {R"({"sourceID": "ZombieFast"})", "ZombieFast", "valid"},
      {R"({"sourceID": " ZombieFast "})", " ZombieFast ", "padding is not trimmed away"},
      {R"({"spotIndex": 2})", nullptr, "no source id"},
      {R"({"sourceID": ""})", nullptr, "empty source id"},
      {R"({"sourceID": "   "})", nullptr, "white space only"},
      {R"({"sourceID": "\t\n"})", nullptr, "tabs and newlines only"},
      {R"({"sourceID": "\u00a0\u3000"})", nullptr, "Unicode spaces only"},
      {R"({"sourceID": "\u00a0Zombie"})", "\u00a0Zombie", "a name after a no-break space"},
      {R"({"sourceID": null})", nullptr, "null source id"},
      {R"({"SourceID": "ZombieFast"})", nullptr, "key in other case"},
      {"null", nullptr, "missing entry"},
  };
  for (const Case& c : cases) {
    // The entry under test sits between two valid ones, so the check also catches a neighbour lost
    // or moved along with it.
    auto level = Read(std::string(R"({"waves": [{"units": [{"sourceID": "Zombie"}, )") + c.entry +
                      R"(, {"sourceID": "ZombieBoss"}]}]})");
    ASSERT_TRUE(level) << c.why;
    std::vector<std::string> expected{"Zombie"};
    if (c.kept) expected.push_back(c.kept);
    expected.push_back("ZombieBoss");
    EXPECT_EQ(Ids(*level), (std::vector<std::vector<std::string>>{expected})) << c.why;
  }
}

TEST(LevelDataCleaning, DropsWavesLeftWithoutEntries) {
  struct Case { const char* wave; const char* why; };
  const Case cases[] = {
      {R"({"units": [], "delayBeforeNextWave": 2})", "empty list"},
      {R"({"delayBeforeNextWave": 2})", "no list"},
      {R"({"units": null})", "null list"},
      {R"({"units": [{"sourceID": " "}, {}, null]})", "every entry dropped"},
      {R"({"Units": [{"sourceID": "Zombie"}]})", "key in other case"},
      {"null", "missing wave"},
  };
  for (const Case& c : cases) {
    // The wave under test stands between A and B; if it were kept, a third list would appear
    // between them.
    auto level = Read(std::string(R"({"waves": [{"units": [{"sourceID": "A"}]}, )") + c.wave +
                      R"(, {"units": [{"sourceID": "B"}]}]})");
    ASSERT_TRUE(level) << c.why;
    EXPECT_EQ(Ids(*level), (std::vector<std::vector<std::string>>{{"A"}, {"B"}})) << c.why;
  }
  // Here one wave is empty from the start and the other becomes empty through cleaning. The level
  // itself must still be read, with its scene name intact.
  auto none = Read(R"({"levelEnvSceneName": "Env", "waves": [{"units": []}, {"units": [{"sourceID": ""}]}]})");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Waves().size(), 0u) << "a level whose waves all go behaves like one without waves";
  EXPECT_EQ(none->LevelEnvSceneName(), "Env");
}

TEST(LevelDataCleaning, AmountIsNeverBelowOne) {
  struct Case { const char* amount; int expected; };
  // The amount is spliced in as text after the source id, so the empty string leaves the key out
  // and tests the default. For example, -4 and 0 both come out as 1, while 7 stays 7.
  for (Case c : {Case{"", 1}, Case{R"(, "amount": 0)", 1}, Case{R"(, "amount": -4)", 1}, Case{R"(, "amount": 1)", 1},
                 Case{R"(, "amount": 2)", 2}, Case{R"(, "amount": 7)", 7}}) {
    auto level = Read(std::string(R"({"waves": [{"units": [{"sourceID": "Zombie")") + c.amount + "}]}]}");
    ASSERT_TRUE(level) << c.amount;
    EXPECT_EQ(level->Waves()[0].Units()[0].Amount(), c.expected) << c.amount;
  }
}

TEST(LevelDataCleaning, FieldsReadByExactNameWithDefaultsForTheRest) {
  // Near misses in upper case stand beside the real keys: "LevelEnvSceneName" must not override
  // "Desert", and "DelayFromWaveStart" must leave the medic's delay at 0.
  auto level = Read(R"({"levelEnvSceneName": "Desert", "LevelEnvSceneName": "Other", "extra": [1, 2],
      "waves": [{"delayBeforeNextWave": 5, "StartTime": 9, "units": [
                   {"sourceID": "Zombie", "spotIndex": 7, "amount": 3, "delayFromWaveStart": 4.5, "AlreadySpawned": true},
                   {"sourceID": "Medic", "spotIndex": -1, "DelayFromWaveStart": 3}]},
                {"units": [{"sourceID": "Soldier"}]}]})");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->LevelEnvSceneName(), "Desert");
  // An assertion, because both waves are indexed below.
  ASSERT_EQ(level->Waves().size(), 2u);
  const auto& first = level->Waves()[0];
  EXPECT_FLOAT_EQ(first.DelayBeforeNextWave(), 5);
  EXPECT_FLOAT_EQ(first.StartTime(), 0) << "run state is never read from the file";
  EXPECT_FLOAT_EQ(first.CompletionTime(), 0);
  const auto& zombie = first.Units()[0];
  EXPECT_EQ(zombie.SpotIndex(), 7) << "spot indices are taken as written";
  EXPECT_EQ(zombie.Amount(), 3);
  EXPECT_FLOAT_EQ(zombie.DelayFromWaveStart(), 4.5f);
  EXPECT_FALSE(zombie.AlreadySpawned());
  const auto& medic = first.Units()[1];
  // Unlike the amount, a negative spot index is not raised to a minimum.
  EXPECT_EQ(medic.SpotIndex(), -1);
  EXPECT_FLOAT_EQ(medic.DelayFromWaveStart(), 0);
  const auto& second = level->Waves()[1];
  EXPECT_FLOAT_EQ(second.DelayBeforeNextWave(), 0);
  EXPECT_EQ(second.Units()[0].SpotIndex(), 0);
}

TEST(LevelDataCleaning, ANullSceneNameReadsAsNone) {
  auto level = Read(R"({"levelEnvSceneName": null, "waves": [{"units": [{"sourceID": "Zombie"}]}]})");
  ASSERT_TRUE(level);
  EXPECT_EQ(level->LevelEnvSceneName(), "");
  EXPECT_EQ(level->Waves().size(), 1u);
}

TEST(LevelDataCleaning, RunStateCanBeWrittenThroughTheLevel) {
  auto level = Read(R"({"waves": [{"units": [{"sourceID": "Zombie"}]}]})");
  ASSERT_TRUE(level);
  // Taken by reference and read back through the level afterwards, so the test would fail if Waves
  // or Units handed out copies.
  auto& wave = level->Waves()[0];
  wave.SetStartTime(3.5f);
  wave.SetCompletionTime(8);
  wave.Units()[0].SetAlreadySpawned(true);
  EXPECT_FLOAT_EQ(level->Waves()[0].StartTime(), 3.5f);
  EXPECT_FLOAT_EQ(level->Waves()[0].CompletionTime(), 8);
  EXPECT_TRUE(level->Waves()[0].Units()[0].AlreadySpawned());
}
