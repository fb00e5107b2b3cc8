/*
 * Drives the built game as a child process and judges it from outside: by exit code, by log text
 * and by the prefs.json it leaves behind. The fixture gives each test a data directory of its own,
 * and DataDir() hands it to the runs. Most tests go through test::RunKelmont, which returns the
 * exit code and output of a finished run. The kill test needs the process id of a live run, so it
 * forks and execs the binary itself.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "support/RunBinary.h"

namespace {

class HeadlessRunTest : public ::testing::Test {
 protected:
  HeadlessRunTest() {
    dataDir = std::filesystem::temp_directory_path() /
              ("kelmont-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that crashed or was stopped can leave this directory behind, and an old prefs.json in
    // it would satisfy checks meant for the new run.
    std::filesystem::remove_all(dataDir);
  }
  ~HeadlessRunTest() override { std::filesystem::remove_all(dataDir); }
  // Quoted because the arguments travel as one string; a temp path with a space would otherwise
  // split in two.
  std::string DataDir() const { return "--data-dir '" + dataDir.string() + "'"; }
  std::filesystem::path dataDir;
};

TEST_F(HeadlessRunTest, BootsAndLoadsTheMainSceneAtTheEndOfTheFifthFrame) {
  test::RunResult run = test::RunKelmont("--headless --frames 10 " + DataDir());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Loading scene \"MainScene\" at the end of frame 5"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.json")) << "preferences are saved on a clean exit";
}

TEST_F(HeadlessRunTest, AMissingContentRootIsOneErrorAndAFailingExit) {
  test::RunResult run = test::RunKelmont("--headless --frames 10 --content /nonexistent/kelmont " + DataDir());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("/nonexistent/kelmont"), std::string::npos) << run.output;
}

TEST_F(HeadlessRunTest, BadOptionsAreRefused) {
  // One value out of range, one unknown word for a known option and one unknown option; the exit
  // code alone is checked.
  for (const char* arguments : {"--frames -3", "--log-level loud", "--no-such-option"}) {
    SCOPED_TRACE(arguments);
    EXPECT_NE(test::RunKelmont(std::string("--headless ") + arguments + " " + DataDir()).exitCode, 0);
  }
}

TEST_F(HeadlessRunTest, AKilledRunHasAlreadyWrittenItsPreferences) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    std::string dir = dataDir.string();
    // No limit: the run only ends by the kill.
    execl(KELMONT_BINARY, KELMONT_BINARY, "--headless", "--level", "3", "--data-dir", dir.c_str(), nullptr);
    // Reached only if execl fails. _exit ends the child without running the test program's exit
    // handlers or carrying on with the tests in a second process.
    _exit(127);
  }
  // Give it a moment of play (the file is awaited, for a slow machine), then kill it.
  auto file = dataDir / "prefs.json";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child is still alive, which proves that the kill below
  // is what ends it.
  bool running = waitpid(pid, &status, WNOHANG) == 0;
  kill(pid, SIGKILL);
  // Blocks until the child is gone, so the file can no longer change while it is read below.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(running) << "the run ended by itself";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  ASSERT_TRUE(std::filesystem::exists(file)) << "nothing written before the kill";
  // In place before Preferences is constructed, so that an error logged while it reads the file is
  // counted.
  platform::LogCapture capture;
  platform::Preferences prefs(file);
  EXPECT_EQ(capture.Count(platform::LogLevel::Error), 0u) << "the file is complete";
  EXPECT_EQ(prefs.GetInt("levelNumber"), 3);
}

// The fixture's boot scene counts, in the preferences, the pauses, resumes and quits its
// ApplicationEvents hear.
TEST_F(HeadlessRunTest, PausesAndResumesFromTheCommandLineReachTheComponentsListening) {
  struct Case {
    const char* arguments;
    int resumed, paused;
    std::vector<std::string> lines;  // the run's pause and resume lines, in order
  };
  // A resume at frame 0 is counted in both cases. With a one-second wait the run pauses at once
  // and resumes at frame 60, a second at 60 frames per second, making two resumes and one pause;
  // the two-second run leaves room for that.
  const Case cases[] = {
      {"", 1, 0, {"Application resumed at frame 0"}},
      {"--resume-after 1",
       2,
       1,
       {"Application resumed at frame 0", "Application paused at frame 0", "Application resumed at frame 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The counts live in the preferences, so those of the first case would otherwise add to the
    // second's.
    std::filesystem::remove_all(dataDir);
    test::RunResult run = test::RunKelmont(std::string("--headless --seconds 2 --content '") + KELMONT_TEST_FIXTURES +
                                           "/app' " + c.arguments + " " + DataDir());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> lines;
    // Each piece runs from the match to the end of its line, dropping any log prefix. On a last
    // line without a newline, substr simply stops at the end of the text.
    for (size_t at = run.output.find("Application "); at != std::string::npos; at = run.output.find("Application ", at + 1))
      lines.push_back(run.output.substr(at, run.output.find('\n', at) - at));
    EXPECT_EQ(lines, c.lines) << run.output;
    platform::Preferences prefs(dataDir / "prefs.json");
    EXPECT_EQ(prefs.GetInt("resumed"), c.resumed);
    EXPECT_EQ(prefs.GetInt("paused"), c.paused);
    EXPECT_EQ(prefs.GetInt("quit"), 1) << "the end of the run is a quit";
  }
}

TEST_F(HeadlessRunTest, ResumeAfterIsForHeadlessRunsOnly) {
  test::RunResult run = test::RunKelmont("--frames 1 --resume-after 1 " + DataDir());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("--resume-after is for headless runs"), std::string::npos) << run.output;
  // A negative wait is refused even where the option itself is allowed.
  EXPECT_NE(test::RunKelmont("--headless --frames 1 --resume-after -2 " + DataDir()).exitCode, 0);
}

}  // namespace
