#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

// tests/fixtures/autoplay: level 1 has no waves, so it is won at once; on level 2 a zombie
// spawns beside a shelter of 30 hit points and strikes it down, so it is lost.
std::string FixtureRun(const test::TempDir& dir, const std::string& arguments) {
  return std::string("--headless --content '") + KELMONT_TEST_FIXTURES + "/autoplay' --data-dir '" + dir.String() +
         "' " + arguments;
}

std::vector<std::string> Lines(const std::string& out, const std::string& containing) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.find(containing) != std::string::npos) lines.push_back(line);
  return lines;
}

std::string SummaryLine(const std::string& out) {
  auto lines = Lines(out, "level=");
  return lines.empty() ? "" : lines.back();
}

/// Error lines other than the fixture's missing service accounts, which every run from a
/// fixture root reports.
std::vector<std::string> Errors(const std::string& out) {
  std::vector<std::string> errors;
  for (const std::string& line : Lines(out, "[error]"))
    if (line.find("Quillon/Accounts") == std::string::npos) errors.push_back(line);
  return errors;
}

TEST(AutoplayRunTest, PlaysOnFromAWonLevelAndRetriesALostOne) {
  test::TempDir dir("levels");
  auto [code, out] = test::RunKelmont(FixtureRun(dir, "--autoplay --seconds 12"));
  ASSERT_EQ(code, 0) << out;
  // Won level 1, pressed on to level 2, lost it, pressed retry: level 2 once more.
  EXPECT_EQ(Lines(out, "loaded (additive)"),
            (std::vector<std::string>{"[info] Scene \"Field_1\" loaded (additive)", "[info] Scene \"Field_2\" loaded (additive)",
                                      "[info] Scene \"Field_2\" loaded (additive)"}))
      << out;
  const std::string summary = SummaryLine(out);
  EXPECT_TRUE(std::regex_match(
      summary, std::regex(R"(level=2 outcome=(running|lost) waves=0/1 spawned=1 game_time=[\d.]+ kills=0 shelter_hp=0)")))
      << summary;
  EXPECT_EQ(Errors(out), std::vector<std::string>{}) << out;

  // Without the autopilot nobody presses the win popup: the run stays on level 1.
  auto [idleCode, idle] = test::RunKelmont(FixtureRun(dir, "--seconds 12 --level 1"));
  ASSERT_EQ(idleCode, 0) << idle;
  EXPECT_EQ(Lines(idle, "loaded (additive)"), (std::vector<std::string>{"[info] Scene \"Field_1\" loaded (additive)"}));
  EXPECT_TRUE(SummaryLine(idle).starts_with("level=1 outcome=won ")) << SummaryLine(idle);
}

TEST(AutoplayRunTest, TheSameSeedPlaysTheSameGame) {
  struct Case {
    const char* name;
    std::string arguments;
  };
  test::TempDir dir("seed");
  // The shipped level keeps the autopilot walking after its zombies; the fixture goes through
  // both popups.
  const Case cases[] = {
      {"shipped level 3", "--headless --level 3 --seconds 60 --seed 5 --data-dir '" + dir.String() + "'"},
      {"fixture levels", FixtureRun(dir, "--seconds 12 --seed 5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string lines[2], pointer[2];
    for (int run = 0; run < 2; ++run) {
      std::filesystem::remove(dir / "prefs.json");
      const std::filesystem::path record = dir / ("run" + std::to_string(run) + ".pointer");
      auto [code, out] = test::RunKelmont(c.arguments + " --autoplay --record '" + record.string() + "'");
      ASSERT_EQ(code, 0) << out;
      lines[run] = SummaryLine(out);
      pointer[run] = test::FileText(record);
    }
    EXPECT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(pointer[0], pointer[1]) << "the same pointer, frame by frame";
    EXPECT_NE(pointer[0].find(" DH "), std::string::npos) << "the autopilot pressed";
    // What it pressed, played back without it, is the same game.
    std::filesystem::remove(dir / "prefs.json");
    auto [code, replayed] = test::RunKelmont(c.arguments + " --replay '" + (dir / "run0.pointer").string() + "'");
    ASSERT_EQ(code, 0) << replayed;
    EXPECT_EQ(SummaryLine(replayed), lines[0]);
  }
}

TEST(AutoplayRunTest, AutoplayAndReplayTogetherAreRefusedWithOneErrorLine) {
  test::TempDir dir("refused");
  std::ofstream(dir / "input.pointer") << "kelmont-pointer 1\nend 0\n";
  auto [code, out] = test::RunKelmont("--headless --frames 10 --autoplay --replay '" + (dir / "input.pointer").string() +
                                      "' --data-dir '" + dir.String() + "'");
  EXPECT_EQ(code, 2) << out;
  const auto errors = Lines(out, "[error]");
  ASSERT_EQ(errors.size(), 1u) << out;
  EXPECT_NE(errors[0].find("--autoplay"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("--replay"), std::string::npos) << errors[0];
  EXPECT_EQ(out.find("level="), std::string::npos) << "nothing was played";
}

TEST(AutoplayRunTest, HelpListsAutoplay) {
  auto [code, out] = test::RunKelmont("--help");
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("--autoplay"), std::string::npos) << out;
}

}  // namespace
