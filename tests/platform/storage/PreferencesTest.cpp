/*
 * Covers the preferences store on its own and as part of a world. The first group checks what
 * reaches the file: typed values, damaged files set aside, refused or repaired input, and the rule
 * that limits how often changes are written. The second group lets a world decide when to save, at
 * the end of frames and on scene loads, pause and quit. Many tests detect writes by deleting the
 * file and seeing whether it comes back, so the order of reading and deleting matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <chrono>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"
#include "support/Frames.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() {
    // Process id and test name keep parallel runs apart. The directory is cleared but not created,
    // so a test that writes nothing starts with a missing file.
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
  std::string Read(const fs::path& path) const {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  /// Whether the store wrote its file since the last call (each call removes the file).
  bool Wrote() {
    // Since the file is gone afterwards, a test that wants its contents must read them before
    // calling this.
    bool wrote = fs::exists(file);
    fs::remove(file);
    return wrote;
  }
  fs::path dir, file;
};

TEST_F(PreferencesTest, ValuesRoundTripThroughTheFileWithTheirTypes) {
  {
    Preferences p(file);
    p.SetInt("levelNumber", 3);
    p.SetFloat("playTime", 12.5f);
    p.SetString("LaunchDate", "2026-12-22");
    // Set and deleted before the save, so the key must leave no trace in the file.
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
  // Values are stored under a type tag, as in {"int": 3}, so a getter of another type falls back
  // to its default instead of converting.
  EXPECT_EQ(q.GetString("levelNumber", "x"), "x");
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST_F(PreferencesTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  // First a truncated object, then a root that is not an object, then a value without its type
  // tag. Further down, 1099511627776 is 2^40, -2147483649 is one below the smallest int, and 1e39
  // fits a double but not a float. Where a good levelNumber stands beside a bad playTime, the good
  // one is dropped too: a file is taken whole or not at all.
  for (std::string bad : {std::string("{ \"levelNumber\": {\"int\": 3"), std::string("[1, 2]"),
                          std::string("{\"levelNumber\": 3}"),
                          // Numbers no save could have written: too large for a double, for
                          // an int, for a float.
                          std::string("{\"levelNumber\": {\"int\": 3}, \"playTime\": {\"float\": 1e400}}"),
                          std::string("{\"levelNumber\": {\"int\": 1099511627776}}"),
                          std::string("{\"levelNumber\": {\"int\": -2147483649}}"),
                          std::string("{\"levelNumber\": {\"int\": 3}, \"playTime\": {\"float\": 1e39}}")}) {
    // Each round starts clean, or the files set aside earlier would spoil the count of one below.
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
  // Not even an informational line: a missing file is the normal state of a first run.
  EXPECT_EQ(capture.Lines().size(), 0u);
}

TEST_F(PreferencesTest, FilesSetAsideInTheSameSecondKeepEachOther) {
  // Names for this second and the next few are taken already: none of them may be overwritten.
  fs::create_directories(dir);
  auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Occupies the stamps now to now + 4, so the test still meets taken names if the clock ticks on
  // while it runs.
  for (auto stamp = now; stamp < now + 5; ++stamp) std::ofstream(dir / ("prefs.json.corrupt-" + std::to_string(stamp))) << "older";
  Write("first bad");
  // Constructing the store is enough to set the bad file aside. The braces are needed: with
  // parentheses this would declare a new variable named file.
  Preferences{file};
  Write("second bad");
  Preferences{file};
  std::multiset<std::string> kept;
  // Lists everything in the directory, so it also shows that the bad files were moved and not
  // copied: a prefs.json left behind would be an eighth entry.
  for (auto& entry : fs::directory_iterator(dir)) kept.insert(Read(entry.path()));
  EXPECT_EQ(kept, (std::multiset<std::string>{"older", "older", "older", "older", "older", "first bad", "second bad"}));
}

TEST_F(PreferencesTest, AChangeIsDueOnceAndWritesAreAtMostOneAnInterval) {
  // The time is passed in as a number, so the test chooses it freely and needs no waiting.
  Preferences p(file);
  EXPECT_FALSE(p.SaveIfDue(0)) << "nothing changed";
  p.SetInt("levelNumber", 2);
  EXPECT_TRUE(p.Dirty());
  EXPECT_TRUE(p.SaveIfDue(10)) << "the first change is written at once";
  EXPECT_FALSE(p.Dirty());
  EXPECT_TRUE(Wrote());
  p.SetInt("levelNumber", 2);
  p.DeleteKey("absent");
  EXPECT_FALSE(p.Dirty()) << "setting the same value or deleting nothing changes nothing";
  p.SetInt("levelNumber", 3);
  p.SetString("name", "x");
  // The last write was at 10, so 10.5 is too early and 11 is exactly due. The refused changes stay
  // pending, and both go out in that one write.
  EXPECT_FALSE(p.SaveIfDue(10.5)) << "written half a second ago";
  EXPECT_FALSE(Wrote());
  EXPECT_TRUE(p.SaveIfDue(11));
  EXPECT_TRUE(Wrote());
  EXPECT_FALSE(p.SaveIfDue(12)) << "nothing new";
  p.SetFloat("volume", 0.5f);
  EXPECT_TRUE(p.SaveIfChanged());
  EXPECT_TRUE(Wrote());
  // True here means that the file is up to date, not that something was written, whereas SaveIfDue
  // returns false when there is nothing to do.
  EXPECT_TRUE(p.SaveIfChanged());
  EXPECT_FALSE(Wrote()) << "unchanged: no write";
}

TEST_F(PreferencesTest, ANonFiniteFloatIsRefusedSoTheFileStaysReadable) {
  Preferences p(file);
  p.SetFloat("volume", 0.5f);
  LogCapture capture;
  // JSON has no way to write infinity or NaN. A refused set leaves things as they were: volume
  // keeps 0.5 and gain never comes to exist.
  p.SetFloat("volume", std::numeric_limits<float>::infinity());
  p.SetFloat("gain", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
  ASSERT_TRUE(p.Save());
  Preferences q(file);
  EXPECT_FLOAT_EQ(q.GetFloat("volume"), 0.5f);
  EXPECT_FALSE(q.HasKey("gain"));
}

TEST_F(PreferencesTest, AStringThatIsNotUtf8IsSavedReplacedInsteadOfFailingTheWrite) {
  Preferences p(file);
  // In UTF-8 the byte 0xE9 opens a three-byte sequence that is cut short here. It comes back as EF
  // BF BD, the encoding of the replacement character U+FFFD.
  p.SetString("name", "caf\xe9");
  p.SetInt("levelNumber", 5);
  ASSERT_TRUE(p.Save());
  Preferences q(file);
  EXPECT_EQ(q.GetInt("levelNumber"), 5);
  EXPECT_EQ(q.GetString("name"), "caf\xef\xbf\xbd");
}

/// A world whose preferences live in the test's directory, with two empty build scenes.
class WorldPreferencesTest : public PreferencesTest {
 protected:
  WorldPreferencesTest() {
    // Emplaced before anything asks for world.Prefs(), so the world uses the test's file. The
    // world is also destroyed before the base fixture deletes the directory.
    world.EmplaceService<Preferences>(file);
    world.SetBuildScenes({"Boot", "Main"});
    world.SetSceneBuilder([](Scene&) { return true; });
  }
  World world;
};

TEST_F(WorldPreferencesTest, AChangeReachesTheFileWithinASecondOfFramesWithoutASave) {
  test::StepFrames(world, 3);
  world.Prefs().SetInt("levelNumber", 4);
  test::StepFrames(world, 1);
  EXPECT_EQ(Preferences(file).GetInt("levelNumber"), 4) << "the first change is written at the end of its frame";
  EXPECT_TRUE(Wrote());

  // Changes in every frame are written about once a second, each within a second.
  int writes = 0, framesSinceUnsaved = 0, longestWait = 0;
  // The bounds take 60 frames as a second, so 180 frames span about three intervals. Three or four
  // writes are accepted, depending on where in an interval the loop begins.
  for (int frame = 0; frame < 180; ++frame) {
    world.Prefs().SetInt("frame", frame);
    world.StepFrame(test::kFrame);
    if (Wrote()) {
      ++writes;
      framesSinceUnsaved = 0;
    } else {
      longestWait = std::max(longestWait, ++framesSinceUnsaved);
    }
  }
  EXPECT_GE(writes, 3);
  EXPECT_LE(writes, 4);
  EXPECT_LE(longestWait, 60);
}

TEST_F(WorldPreferencesTest, ManyChangesInOneFrameWriteOnce) {
  test::StepFrames(world, 1);
  for (int i = 0; i < 100; ++i) world.Prefs().SetInt("counter", i);
  EXPECT_FALSE(fs::exists(file)) << "nothing is written before the frame ends";
  test::StepFrames(world, 1);
  EXPECT_TRUE(Wrote());
  test::StepFrames(world, 120);
  EXPECT_FALSE(Wrote()) << "no change, no further write";
  // The store in memory still holds 99, but Wrote deleted the file and the idle frames did not
  // bring it back, so a fresh store finds only the default.
  EXPECT_EQ(Preferences(file).GetInt("counter", -1), -1);
}

TEST_F(WorldPreferencesTest, SceneLoadsPausesAndQuitWriteAtOnce) {
  test::StepFrames(world, 1);
  world.Prefs().SetInt("levelNumber", 1);
  test::StepFrames(world, 1);  // written now; the next due write is a second away
  ASSERT_TRUE(Wrote());

  // Less than a second after the last write, so the interval rule alone would hold this back, and
  // no frame is stepped before the check.
  world.Prefs().SetInt("levelNumber", 2);
  ASSERT_TRUE(world.LoadSceneNow(1, SceneLoadMode::Single));
  EXPECT_EQ(Preferences(file).GetInt("levelNumber"), 2) << "a scene load writes";
  ASSERT_TRUE(Wrote());

  world.Prefs().SetInt("levelNumber", 3);
  world.LoadScene(0);
  test::StepFrames(world, 1);  // the load takes effect at the frame's start
  EXPECT_EQ(Preferences(file).GetInt("levelNumber"), 3) << "a load in the frame loop writes too";
  ASSERT_TRUE(Wrote());

  std::vector<std::string> order;
  world.onApplicationPause.Subscribe([&](bool paused) {
    order.push_back(paused ? "pause" : "resume");
    // On resume this sets the same value again, which leaves the store unchanged, so the quit
    // below begins with nothing pending.
    world.Prefs().SetInt("pausedAt", 1);  // a handler's change is written with the pause
  });
  world.onApplicationQuit.Subscribe([&] { order.push_back("quit"); });
  world.NotifyApplicationPause(true);
  EXPECT_EQ(Preferences(file).GetInt("pausedAt"), 1);
  ASSERT_TRUE(Wrote());
  world.NotifyApplicationPause(false);
  world.NotifyApplicationQuit();
  EXPECT_TRUE(Wrote()) << "quit writes even when nothing changed";
  EXPECT_EQ(order, (std::vector<std::string>{"pause", "resume", "quit"}));
}

TEST_F(WorldPreferencesTest, TheDataDirectoryIsReachableFromTheWorld) {
  EXPECT_TRUE(world.DataDirectory().empty());
  world.SetDataDirectory(dir);
  EXPECT_EQ(world.DataDirectory(), dir);
}

}  // namespace
