#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunBinary.h"

namespace {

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
  for (const char* arguments : {"--frames -3", "--log-level loud", "--no-such-option"}) {
    SCOPED_TRACE(arguments);
    EXPECT_NE(test::RunKelmont(std::string("--headless ") + arguments + " " + DataDir()).exitCode, 0);
  }
}

}  // namespace
