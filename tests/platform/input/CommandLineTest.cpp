/*
 * These tests run the built program headless through the shell and judge it by its exit status,
 * its log and the recording it writes. One replays a generated pointer session and expects the new
 * recording to match it byte for byte; the other feeds it a broken replay.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/input/PointerFile.h"
#include "support/TempDir.h"

namespace {

std::filesystem::path Dir() {
  static test::TempDir dir("cli");  // goes with the process
  return dir.Path();
}

int RunKelmont(const std::string& args, const std::filesystem::path& log) {
  // Standard output is redirected first and standard error then joined to it, so the log holds
  // both. Each run overwrites the log.
  std::string cmd = std::string(KELMONT_BINARY) + " --headless --data-dir " + (Dir() / "data").string() + " " + args +
                    " > " + log.string() + " 2>&1";
  return std::system(cmd.c_str());
}

TEST(CommandLine, AReplayedRunRecordsTheSameInputAgain) {
  auto first = Dir() / "first.txt", second = Dir() / "second.txt", log = Dir() / "log.txt";
  {
    std::ofstream out(first);
    out << platform::PointerFile::kHeader << "\n";
    for (long f = 1; f <= 40; ++f) {
      platform::PointerState s;
      s.present = f > 2;
      s.held = f >= 5 && f < 30;
      // The edges sit on the frames where held changes, 5 and 30, so the file is one that a real
      // session could have produced.
      s.down = f == 5;
      s.up = f == 30;
      if (s.present) s.position = {100.5f + f * 7.25f, 600 - f * 3.1f};
      out << platform::PointerFile::FormatFrame(f, s) << "\n";
    }
    out << platform::PointerFile::FormatEnd(40) << "\n";
  }
  ASSERT_EQ(RunKelmont("--frames 40 --replay " + first.string() + " --record " + second.string(), log), 0) << test::FileText(log);
  EXPECT_EQ(test::FileText(first), test::FileText(second));
  // A run without a pointer still writes a whole recording.
  ASSERT_EQ(RunKelmont("--frames 12 --record " + second.string(), log), 0) << test::FileText(log);
  auto parsed = platform::PointerFile::Read(second);
  EXPECT_FALSE(parsed.error);
  EXPECT_EQ(parsed.frames.size(), 12u);
}

TEST(CommandLine, AMalformedReplayIsOneErrorLineAndTheRunGoesOn) {
  auto bad = Dir() / "bad.txt", log = Dir() / "log.txt";
  std::ofstream(bad) << "kelmont-pointer 1\n1 DH 10 10\n2 H ten 10\nend 2\n";
  ASSERT_EQ(RunKelmont("--frames 10 --replay " + bad.string(), log), 0);
  std::string out = test::FileText(log);
  EXPECT_NE(out.find(bad.string() + ":3:"), std::string::npos) << out;
  size_t errors = 0;
  for (size_t at = out.find("error"); at != std::string::npos; at = out.find("error", at + 1)) ++errors;
  EXPECT_EQ(errors, 1u) << out;
}

}  // namespace
