// One seed and one pointer recording give one run: the same summary line and state dump, byte
// for byte, run after run and from another build of the game (KELMONT_OTHER_BINARY, e.g. the
// debug build; scripts/determinism sets it), and the same service journal run after run.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "platform/input/PointerFile.h"
#include "support/TempDir.h"

namespace {

struct Played {
  int exitCode = -1;
  std::string output, dump, journal;
};

/// A drag that steers the player round in a circle for five seconds, then lets go.
std::string Recording() {
  std::string text = std::string(platform::PointerFile::kHeader) + "\n";
  long frame = 0;
  auto add = [&](const platform::PointerState& s) { text += platform::PointerFile::FormatFrame(++frame, s) + "\n"; };
  for (int i = 0; i < 30; ++i) add({});
  for (int i = 0; i <= 300; ++i) {
    const float angle = static_cast<float>(i) * 0.05f;
    add({true, i == 0, i < 300, i == 300, {640 + 90 * std::cos(angle), 200 + 90 * std::sin(angle)}});
  }
  for (int i = 0; i < 60; ++i) add({true, false, false, false, {640, 200}});
  return text + platform::PointerFile::FormatEnd(frame) + "\n";
}

class DeterminismTest : public ::testing::Test {
 protected:
  DeterminismTest() {
    std::ofstream(dir.Path() / "drag.pointer", std::ios::binary) << Recording();
  }

  Played Play(const std::string& binary, const std::string& tag) {
    const auto data = dir.Path() / ("data-" + tag), dump = dir.Path() / (tag + ".dump.json"),
               journal = dir.Path() / (tag + ".journal");
    const std::string command = "'" + binary + "' --headless --level 3 --seconds 20 --seed 11 --log-level off" +
                                " --offline --now 2024-05-01T12:00:00 --replay '" +
                                (dir.Path() / "drag.pointer").string() + "' --data-dir '" + data.string() +
                                "' --dump-state '" + dump.string() + "' --journal '" + journal.string() + "' 2>&1";
    Played run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> chunk{};
    while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) run.output.append(chunk.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.dump = test::FileText(dump);
    run.journal = test::FileText(journal);
    return run;
  }

  /// The journal without its real-time stamps, one line per entry.
  static std::string GameJournal(const std::string& journal) {
    std::istringstream in(journal);
    std::string line, out;
    while (std::getline(in, line)) {
      nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
      if (entry.is_discarded()) return "unreadable line: " + line;
      entry.erase("real");
      out += entry.dump() + "\n";
    }
    return out;
  }

  test::TempDir dir;
};

TEST_F(DeterminismTest, OneSeedAndOneRecordingGiveOneRun) {
  const Played first = Play(KELMONT_BINARY, "first"), again = Play(KELMONT_BINARY, "again");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  ASSERT_EQ(first.output.rfind("level=3 ", 0), 0u) << "the summary line, and nothing else: " << first.output;
  ASSERT_NE(first.dump.find("\"position\""), std::string::npos) << first.dump;
  ASSERT_FALSE(first.journal.empty());
  EXPECT_EQ(again.output, first.output);
  EXPECT_EQ(again.dump, first.dump);
  EXPECT_EQ(GameJournal(again.journal), GameJournal(first.journal));

  // The drag is felt: without it the player ends elsewhere.
  std::ofstream(dir.Path() / "drag.pointer", std::ios::binary | std::ios::trunc)
      << platform::PointerFile::kHeader << "\n" << platform::PointerFile::FormatEnd(0) << "\n";
  EXPECT_NE(Play(KELMONT_BINARY, "still").dump, first.dump);
}

TEST_F(DeterminismTest, AnotherBuildPlaysTheSameRun) {
  const char* other = std::getenv("KELMONT_OTHER_BINARY");
  if (!other || !*other) GTEST_SKIP() << "KELMONT_OTHER_BINARY names no other build (scripts/determinism sets it)";
  const Played mine = Play(KELMONT_BINARY, "mine"), theirs = Play(other, "theirs");
  ASSERT_EQ(mine.exitCode, 0) << mine.output;
  ASSERT_EQ(theirs.exitCode, 0) << theirs.output;
  EXPECT_EQ(theirs.output, mine.output);
  EXPECT_EQ(theirs.dump, mine.dump);
  EXPECT_EQ(GameJournal(theirs.journal), GameJournal(mine.journal));
}

}  // namespace
