/*
 * Runs the game headless twice with one seed and compares the unit states it dumps, checking on
 * the way that the living zombies have targets and that some of them walk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

class UnitsRunTest : public ::testing::Test {
 protected:
  /// Plays level 3 headless for 20 s with `seed` and reads back the state dump.
  nlohmann::json Run(int seed, const std::string& name) {
    // Folder and dump are named per run, so the second run neither starts from data the first one
    // saved nor reads its dump.
    const auto data = dir.Path() / ("data-" + name);
    const auto dump = dir.Path() / (name + ".json");
    test::RunResult run = test::RunKelmont("--headless --level 3 --seconds 20 --seed " + std::to_string(seed) +
                                           " --data-dir '" + data.string() + "' --dump-state '" + dump.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
    std::ifstream in(dump);
    // With exceptions off, a missing or malformed dump parses to a discarded value, which fails
    // the caller's is_array check instead of throwing.
    return nlohmann::json::parse(in, nullptr, false);
  }
  test::TempDir dir;
};

TEST_F(UnitsRunTest, ZombiesChooseTargetsAndWalkTowardThemTheSameWayForOneSeed) {
  const nlohmann::json first = Run(5, "first");
  ASSERT_TRUE(first.is_array());
  int zombies = 0, walking = 0, targeted = 0;
  std::map<std::string, int> states;
  for (const auto& unit : first) {
    // The fallen lie there a few seconds, with nothing to choose.
    if (unit["layer"] != "zombie" || unit["alive"] != true) continue;
    ++zombies;
    targeted += !unit["target"].is_null();
    walking += unit["moving"] == true;
    if (unit["state"].is_string()) ++states[unit["state"].get<std::string>()];
  }
  ASSERT_GT(zombies, 0) << first.dump(1);
  EXPECT_EQ(targeted, zombies) << "every zombie has chosen something";
  EXPECT_GT(walking, 0);
  EXPECT_GT(states["Walk"], 0) << first.dump(1);
  // Compares the whole arrays, so the order of the units and their fields must match too, the
  // fallen included.
  EXPECT_EQ(Run(5, "second"), first) << "one seed, one run";
}

}  // namespace
