#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/RunBinary.h"
#include "support/TempDir.h"

namespace {
namespace fs = std::filesystem;

// `cmake --install` of this build into a fresh prefix gives a game that runs from there with
// its own content, found without --content, beside its desktop entry and icon.
TEST(InstallTest, TheInstalledGameRunsHeadlessFromItsPrefixWithItsOwnContent) {
  test::TempDir dir;
  const fs::path prefix = dir / "prefix", build = fs::path(KELMONT_BINARY).parent_path();
  const std::string install = "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path binary = prefix / "bin/kelmont";
  ASSERT_TRUE(fs::exists(binary));
  EXPECT_TRUE(fs::exists(prefix / "share/kelmont/content/build.json"));
  EXPECT_TRUE(fs::exists(prefix / "share/applications/kelmont.desktop"));
  EXPECT_GT(fs::file_size(prefix / "share/icons/hicolor/64x64/apps/kelmont.png"), 100u);

  const std::string command = "'" + binary.string() + "' --headless --frames 30 --log-level debug --data-dir '" +
                              (dir / "data").string() + "' 2>&1";
  test::RunResult run;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) run.output.append(chunk, n);
  run.exitCode = WEXITSTATUS(pclose(pipe));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Content from " + (prefix / "share/kelmont/content").string()), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Scene \"MainScene\" loaded"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("level=1 outcome=running"), std::string::npos) << run.output;
}

// A build that is not installed keeps reading the source tree's content.
TEST(InstallTest, TheBuildsOwnBinaryReadsTheSourceContent) {
  test::TempDir dir;
  auto run = test::RunKelmont("--headless --frames 2 --log-level debug --data-dir '" + dir.String() + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Content from " + std::string(KELMONT_CONTENT_DIR)), std::string::npos) << run.output;
}

// Closing the window (SDL turns a termination signal into the same quit request) ends the run
// through the app's quit path: a clean exit, the analytics session ended, the preferences written.
TEST(InstallTest, ClosingTheWindowQuitsCleanlyEndingTheSessionAndSavingThePreferences) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run on this machine";
  test::TempDir dir;
  const fs::path script = dir / "close.sh", journal = dir / "journal.jsonl";
  {
    std::ofstream out(script);
    out << "'" << KELMONT_BINARY << "' --level 4 --data-dir '" << dir.String() << "' --journal '" << journal.string()
        << "' & pid=$!\nsleep 3\nkill -TERM $pid\nwait $pid\n";
  }
  // As in the other windowed runs, the system GL driver's leftovers are not the game's leaks.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a -s '-screen 0 640x480x24' sh '" + script.string() + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(journal);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("\"endSession\""), std::string::npos) << text;
  std::ifstream prefsFile(dir / "prefs.json");
  std::string prefs((std::istreambuf_iterator<char>(prefsFile)), {});
  EXPECT_NE(prefs.find("\"levelNumber\""), std::string::npos) << prefs;
}

}  // namespace
