// A game killed at any moment leaves its preferences file whole: the version it started from
// or one it wrote since, never a torn, empty or set-aside file, and the next start reads it.
//
// The fixture's boot scene counts its runs ("runs", once per start) and, from a looping clip's
// events, "ticks" and then "levelNumber" every 0.05 s of game time, so every second of the
// run has a new version to write. KELMONT_KILLS sets how many kills (scripts/soak --kills).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {

int Kills() {
  const char* text = std::getenv("KELMONT_KILLS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 30;
}

/// Starts the game on the fixture with `dir` as its data directory; it runs until killed.
pid_t StartGame(const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    const std::string content = std::string(KELMONT_TEST_FIXTURES) + "/prefs";
    execl(KELMONT_BINARY, KELMONT_BINARY, "--headless", "--content", content.c_str(), "--data-dir", dir.c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

struct Version {
  bool exists = false;
  std::string text;
  int runs = 0, ticks = 0, levelNumber = 0;
};

TEST(KillSafePreferences, EveryKillLeavesTheVersionItStartedFromOrALaterWholeOne) {
  test::TempDir dir;
  const auto file = dir.Path() / "prefs.json";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, 400);  // milliseconds after the start

  Version before;
  int written = 0, unchanged = 0;
  for (int kill = 0; kill < Kills(); ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill + 1));
    pid_t pid = StartGame(dir.Path().string());
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself";

    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      ASSERT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << "a file was set aside";
    Version after;
    after.exists = std::filesystem::exists(file);
    if (!after.exists) {
      ASSERT_FALSE(before.exists) << "the file went away";
      continue;  // killed before the first save
    }
    after.text = test::FileText(file);
    ASSERT_FALSE(after.text.empty()) << "an empty file";
    {
      platform::LogCapture capture;
      platform::Preferences prefs(file);
      ASSERT_EQ(capture.Count(platform::LogLevel::Error), 0u) << "a torn file:\n" << after.text;
      after.runs = prefs.GetInt("runs");
      after.ticks = prefs.GetInt("ticks");
      after.levelNumber = prefs.GetInt("levelNumber");
    }
    // Either nothing was written this run (the very file it started from) or a whole version
    // of this run: one run more, and the counters only ever went on.
    if (after.runs == before.runs) {
      EXPECT_EQ(after.text, before.text) << "the same run count with other contents";
      ++unchanged;
    } else {
      ASSERT_EQ(after.runs, before.runs + 1) << after.text;
      EXPECT_GE(after.ticks, before.ticks) << after.text;
      ++written;
    }
    // Both counters move on one clip that starts over with each run, "ticks" first: a whole
    // version of a run has "ticks" gained as much as "levelNumber" or one more.
    const int gap = (after.ticks - after.levelNumber) - (before.ticks - before.levelNumber);
    EXPECT_TRUE(gap == 0 || gap == 1) << after.text;
    before = after;
  }
  EXPECT_GT(written, 0) << "no run lived long enough to write";
  std::cout << "[          ] " << Kills() << " kills: " << written << " left a new version, " << unchanged
            << " the one they started from\n";

  // And the game starts normally from what the last kill left.
  test::RunResult run = test::RunKelmont("--headless --frames 10 --content '" + std::string(KELMONT_TEST_FIXTURES) +
                                         "/prefs' --data-dir '" + dir.Path().string() + "'");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  platform::Preferences prefs(file);
  EXPECT_EQ(prefs.GetInt("runs"), before.runs + 1);
  EXPECT_GE(prefs.GetInt("ticks"), before.ticks);
}

}  // namespace
