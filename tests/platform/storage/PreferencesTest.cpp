#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() {
    dir = fs::temp_directory_path() / ("kelmont-prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    file = dir / "prefs.json";
  }
  ~PreferencesTest() override { fs::remove_all(dir); }
  void Write(const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(file) << text;
  }
  fs::path dir, file;
};

TEST_F(PreferencesTest, ValuesRoundTripThroughTheFileWithTheirTypes) {
  {
    Preferences p(file);
    p.SetInt("levelNumber", 3);
    p.SetFloat("playTime", 12.5f);
    p.SetString("LaunchDate", "2026-12-22");
    p.SetInt("gone", 1);
    p.DeleteKey("gone");
    ASSERT_TRUE(p.Save());
  }
  Preferences q(file);
  EXPECT_EQ(q.GetInt("levelNumber"), 3);
  EXPECT_FLOAT_EQ(q.GetFloat("playTime"), 12.5f);
  EXPECT_EQ(q.GetString("LaunchDate"), "2026-12-22");
  EXPECT_FALSE(q.HasKey("gone"));
  // Another type under the key reads as absent.
  EXPECT_EQ(q.GetInt("playTime", -1), -1);
  EXPECT_EQ(q.GetString("levelNumber", "x"), "x");
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST_F(PreferencesTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  for (std::string bad : {std::string("{ \"levelNumber\": {\"int\": 3"), std::string("[1, 2]"),
                          std::string("{\"levelNumber\": 3}")}) {
    fs::remove_all(dir);
    Write(bad);
    LogCapture capture;
    Preferences p(file);
    EXPECT_FALSE(p.HasKey("levelNumber")) << bad;
    EXPECT_EQ(capture.Count(LogLevel::Error, "prefs.json"), 1u) << bad;
    // The old bytes are kept, not overwritten by the next save.
    p.SetInt("levelNumber", 1);
    ASSERT_TRUE(p.Save());
    int aside = 0;
    for (auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename().string().find("corrupt") == std::string::npos) continue;
      ++aside;
      std::ifstream in(entry.path());
      std::string kept((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(kept, bad);
    }
    EXPECT_EQ(aside, 1) << bad;
    EXPECT_EQ(Preferences(file).GetInt("levelNumber"), 1);
  }
}

TEST_F(PreferencesTest, AMissingFileIsAnEmptyStoreWithoutErrors) {
  LogCapture capture;
  Preferences p(file);
  EXPECT_FALSE(p.HasKey("levelNumber"));
  EXPECT_EQ(capture.Lines().size(), 0u);
}

}  // namespace
