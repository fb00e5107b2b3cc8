/*
 * Checks the journal both as a file of JSON lines that can be read while it is still being written
 * and as an in-memory tail that works with no file open.
 */
#include "platform/services/ServiceJournal.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/World.h"
#include "support/TempDir.h"

namespace {
using namespace platform;

// A half-written line makes parse throw, so reading through this helper also checks that each
// record is complete.
std::vector<nlohmann::json> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(ServiceJournal, WritesOneFlushedLinePerRecordWithBothClocks) {
  test::TempDir dir;
  World world;
  auto& journal = world.Service<ServiceJournal>();
  ASSERT_TRUE(journal.Open(dir.Path() / "journal.jsonl"));
  journal.Record("ads", "loadInterstitial", {{"adUnitId", "inter-1"}});
  // At scale 1 the two clocks would agree, and swapped "t" and "real" fields would go unnoticed.
  world.GetTime().SetTimeScale(0.5f);
  world.StepFrame(0.5);
  journal.Record("gameEvents", "progressionEvent");

  // Read while the journal is still open: each line is on disk as soon as it is recorded.
  auto lines = ReadLines(dir.Path() / "journal.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"t":0.0,"real":0.0,"service":"ads","call":"loadInterstitial",
                                                "args":{"adUnitId":"inter-1"}})"));
  EXPECT_EQ(lines[1]["service"], "gameEvents");
  // A record made without arguments still carries an empty object, so readers can index "args"
  // without a check.
  EXPECT_EQ(lines[1]["args"], nlohmann::json::object());
  EXPECT_GT(lines[1]["real"].get<double>(), lines[1]["t"].get<double>());  // game time ran at half speed
  EXPECT_EQ(journal.Tail().size(), 2u);
}

TEST(ServiceJournal, KeepsItsTailWithoutAFileAndSurvivesBadText) {
  World world;
  ServiceJournal journal(world);
  EXPECT_FALSE(journal.Open("/nonexistent-dir/journal.jsonl"));
  // Together with the record below this makes kTailLines + 4 entries, so i = 0 to 3 drop out and
  // the tail begins at 4.
  for (size_t i = 0; i < ServiceJournal::kTailLines + 3; ++i) journal.Record("web", "get", {{"i", i}});
  // The byte 0xff cannot occur in UTF-8, and nlohmann's dump throws on it unless told to replace
  // or ignore it.
  journal.Record("social", "logEvent", {{"name", std::string("bad \xff utf-8")}});
  ASSERT_EQ(journal.Tail().size(), ServiceJournal::kTailLines);
  EXPECT_NE(journal.Tail().front().find("\"i\":4"), std::string::npos);
  EXPECT_TRUE(nlohmann::json::accept(journal.Tail().back()));
}

}  // namespace
