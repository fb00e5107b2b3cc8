#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct RunResult {
  int exitCode = -1;
  std::string output;
};

/// Runs the real binary with `arguments`, its output (stdout and stderr) captured.
RunResult RunKelmont(const std::string& arguments) {
  std::string command = std::string("'") + KELMONT_BINARY + "' " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> chunk{};
  while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) result.output.append(chunk.data(), n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  HeadlessRunTest() {
    dataDir = std::filesystem::temp_directory_path() /
              ("kelmont-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dataDir);
  }
  ~HeadlessRunTest() override { std::filesystem::remove_all(dataDir); }
  std::string DataDir() const { return "--data-dir '" + dataDir.string() + "'"; }
  std::filesystem::path dataDir;
};

TEST_F(HeadlessRunTest, BootsAndLoadsTheMainSceneAtTheEndOfTheFifthFrame) {
  RunResult run = RunKelmont("--headless --frames 10 " + DataDir());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Loading scene \"MainScene\" at the end of frame 5"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("[error]"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.json")) << "preferences are saved on a clean exit";
}

TEST_F(HeadlessRunTest, AMissingContentRootIsOneErrorAndAFailingExit) {
  RunResult run = RunKelmont("--headless --frames 10 --content /nonexistent/kelmont " + DataDir());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("/nonexistent/kelmont"), std::string::npos) << run.output;
}

TEST_F(HeadlessRunTest, BadOptionsAreRefused) {
  for (const char* arguments : {"--frames -3", "--log-level loud", "--no-such-option"}) {
    SCOPED_TRACE(arguments);
    EXPECT_NE(RunKelmont(std::string("--headless ") + arguments + " " + DataDir()).exitCode, 0);
  }
}

}  // namespace
