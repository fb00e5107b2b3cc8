// Whole levels fought out by the shipped units, headless: without a pointer (the allies, the
// shelter and the player's character firing by itself) and with the autopilot at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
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

/// Plays each of `levels` with `how` (extra arguments) and expects each to end `outcome`.
void ExpectEachEnds(const std::string& how, std::initializer_list<int> levels, const std::string& outcome) {
  test::TempDir dir("levels");
  for (int level : levels) {
    SCOPED_TRACE(level);
    const std::string line = Play(how + " --level " + std::to_string(level), dir, std::to_string(level));
    EXPECT_NE(line.find("level=" + std::to_string(level) + " outcome=" + outcome), std::string::npos) << line;
  }
}

TEST(BattleRunTest, LaterLevelsAreLostByTheAlliesAlone) {
  // Past the first level the player has to move: standing still, the allies and the shelter
  // go down however the zombies come.
  ExpectEachEnds("", {2, 6, 10}, "lost");
}

TEST(BattleRunTest, TheAutopilotWinsTheFirstThreeLevels) { ExpectEachEnds("--autoplay", {1, 2, 3}, "won"); }

TEST(BattleRunTest, TheSixthLevelEndsWhenTheAutopilotChasesTheZombieNearestTheShelter) {
  // This seed once left a wave's last zombies at a soldier's chest, where its shots started
  // inside them, and the character pressing on a crate between it and them: 900 s running.
  test::TempDir dir("stall");
  const std::string line = Play("--autoplay --level 6 --seed 11", dir, "six");
  EXPECT_NE(line.find("level=6 outcome=won waves=4/4"), std::string::npos) << line;
}

/// The game and real time of a log line "... at game time G s, real time R s".
struct Moment {
  double game = -1, real = -1;
};
Moment MomentOf(const std::string& output, const std::string& what) {
  std::smatch m;
  if (!std::regex_search(output, m, std::regex(what + R"( at game time ([\d.]+) s, real time ([\d.]+) s)"))) return {};
  return {std::stod(m[1]), std::stod(m[2])};
}

TEST(BattleRunTest, ZombiesAloneBeatAPlayerWhoStandsStillAndTheLosePopupFollowsTheFall) {
  // Zombies from the north break the shelter while the character, south of it, is out of
  // their sight; zombies spawned beside the character strike it down first.
  struct Case {
    const char* name;
    const char* units;
    const char* fallen;
  };
  const Case cases[] = {
      {"shelter", R"({"sourceID": "Zombie", "spotIndex": 0, "amount": 16, "delayFromWaveStart": 0},
                     {"sourceID": "ZombieBoss", "spotIndex": 0, "amount": 1, "delayFromWaveStart": 4})",
       "The shelter fell"},
      {"character", R"({"sourceID": "ZombieFast", "spotIndex": 3, "amount": 20, "delayFromWaveStart": 0})",
       "The player's character fell"},
  };
  test::TempDir dir("alone");
  const std::filesystem::path content = dir.Path() / "content";
  std::filesystem::copy(KELMONT_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(content / "Kelmont/Configuration/Levels/level_1.json")
        << R"({"levelEnvSceneName": "Level_1", "waves": [{"delayBeforeNextWave": 3, "units": [)" << c.units << "]}]}";
    // Played on past the popup, so that its opening is in the log.
    test::RunResult run = test::RunKelmont("--headless --level 1 --seconds 200 --content '" + content.string() +
                                           "' --data-dir '" + (dir.Path() / c.name).string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(SummaryLine(run.output).find("level=1 outcome=lost waves=0/1"), std::string::npos) << run.output;
    const Moment fall = MomentOf(run.output, c.fallen);
    const Moment popup = MomentOf(run.output, "\"LEVEL FAILED!\" opened");
    ASSERT_GE(fall.game, 0) << run.output;
    ASSERT_GE(popup.game, 0) << run.output;
    // Three seconds of game time, then the quarter of a second of real time in which time
    // slows to a stop (game time advancing by half of it), then the popup: a frame or two.
    constexpr double FRAME = 1.0 / 60;
    EXPECT_GE(popup.real - fall.real, 3.25 - 1e-3);
    EXPECT_LE(popup.real - fall.real, 3.25 + 4 * FRAME);
    EXPECT_GE(popup.game - fall.game, 3.125 - 2 * FRAME);
    EXPECT_LE(popup.game - fall.game, 3.125 + 2 * FRAME);
  }
}

TEST(BattleRunTest, OneSeedGivesOneBattle) {
  test::TempDir dir("seeded");
  for (const char* arguments : {"--level 2 --seed 4", "--autoplay --level 3 --seed 2"}) {
    SCOPED_TRACE(arguments);
    const std::string first = Play(arguments, dir, "first");
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.find("outcome=running"), std::string::npos) << first;
    EXPECT_EQ(Play(arguments, dir, "again"), first);
  }
}

}  // namespace
