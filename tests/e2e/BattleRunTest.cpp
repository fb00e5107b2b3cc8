// Whole levels fought out by the shipped units, headless and without a pointer: the allies,
// the shelter and the player's character firing by itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

/// The summary line's level, outcome and everything after them, or none.
std::string SummaryLine(const std::string& output) {
  std::smatch m;
  return std::regex_search(output, m, std::regex(R"(level=\d+ outcome=\w+ [^\n]*)")) ? m.str() : "";
}

std::string Play(const std::string& arguments, const test::TempDir& dir, const std::string& name) {
  test::RunResult run = test::RunKelmont("--headless --until-win-or-lose --seconds 900 --data-dir '" +
                                         (dir.Path() / name).string() + "' " + arguments);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  return SummaryLine(run.output);
}

TEST(BattleRunTest, TheFirstLevelIsWonWithoutTouchingTheScreen) {
  test::TempDir dir("battle");
  const std::string line = Play("--level 1", dir, "first");
  EXPECT_NE(line.find("level=1 outcome=won waves=2/2"), std::string::npos) << line;
}

TEST(BattleRunTest, ALevelOfZombiesAloneIsLostByAPlayerWhoStandsStill) {
  test::TempDir dir("alone");
  const std::filesystem::path content = dir.Path() / "content";
  std::filesystem::copy(KELMONT_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "Kelmont/Configuration/Levels/level_1.json") << R"({"levelEnvSceneName": "Level_1", "waves": [
    {"delayBeforeNextWave": 3, "units": [
      {"sourceID": "Zombie", "spotIndex": 0, "amount": 8, "delayFromWaveStart": 0},
      {"sourceID": "Zombie", "spotIndex": 2, "amount": 8, "delayFromWaveStart": 0},
      {"sourceID": "ZombieBoss", "spotIndex": 0, "amount": 1, "delayFromWaveStart": 4}]}]})";
  const std::string line = Play("--level 1 --content '" + content.string() + "'", dir, "alone");
  EXPECT_NE(line.find("level=1 outcome=lost waves=0/1"), std::string::npos) << line;
}

TEST(BattleRunTest, OneSeedGivesOneBattle) {
  test::TempDir dir("seeded");
  const std::string first = Play("--level 2 --seed 4", dir, "first");
  ASSERT_EQ(first.find("outcome=running"), std::string::npos) << first;
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Play("--level 2 --seed 4", dir, "again"), first);
}

}  // namespace
