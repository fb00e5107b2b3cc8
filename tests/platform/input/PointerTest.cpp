/*
 * The tests follow the pointer from a device to the components: PointerInput samples its device
 * once a frame before the frame ticks, components read the state, and a recording writes each
 * frame to a text file. ReplayPointer is a device that plays such a file back, so a recorded
 * session and its replay can be compared state by state. A file it cannot read in full is reported
 * once, on construction; the frames before the problem still play, and after them there is no
 * press.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/PointerFile.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ReplayPointer.h"
#include "platform/input/ScriptedPointer.h"
#include "support/Frames.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

std::filesystem::path TempFile(const char* name) {
  static test::TempDir dir("pointer");  // goes with the process
  return dir / name;
}

/// Notes the pointer state each frame tick sees.
class Watcher : public Component {
 public:
  // Has to be set before the first frame is stepped, as the tick writes through it unchecked.
  std::vector<PointerState>* out = nullptr;
  void OnFrameTick() override { out->push_back(GetWorld().Service<PointerInput>().State()); }
};

// Plays the device in a fresh World and returns one state per frame, with frame n at index n - 1.
// Recording starts before the first step, so frame 1 is in the file, and stops before the return,
// so the caller can read the file at once.
std::vector<PointerState> RunFrames(std::unique_ptr<PointerDevice> device, int frames, const std::filesystem::path* record,
                              float timeScale = 1) {
  World world;
  world.CreateScene("S");
  std::vector<PointerState> seen;
  auto& input = world.Service<PointerInput>();
  input.SetDevice(std::move(device));
  if (record) {
    EXPECT_TRUE(input.StartRecording(*record));
  }
  world.CreateEntity("W")->AddComponent<Watcher>()->out = &seen;
  world.GetTime().SetTimeScale(timeScale);
  test::StepFrames(world, frames);
  input.StopRecording();
  return seen;
}

std::unique_ptr<ScriptedPointer> Session() {
  // A wandering drag with a tap in the middle and fractional positions.
  return std::make_unique<ScriptedPointer>([](long f) -> std::optional<PointerStep> {
    if (f < 3) return std::nullopt;
    // Two drags, frames 5 to 39 and 60 to 89, with a one-frame tap at 50. The release edge of each
    // falls on the frame after, so the first is on frame 40.
    bool held = (f >= 5 && f < 40) || f == 50 || (f >= 60 && f < 90);
    return PointerStep{held, {100.25f + f * 3.3f, 700.f - f * 1.7f}};
  });
}

TEST(ScriptedPointer, WentDownAndUpFollowFromHeld) {
  ScriptedPointer p;
  p.Push(false, {1, 1});
  p.Push(true, {2, 2});
  p.Push(true, {3, 3});
  p.Push(false, {4, 4});
  std::vector<std::tuple<bool, bool, bool>> got;
  // One sample more than was pushed: when the script has run out, no edge is left over.
  for (int i = 0; i < 5; ++i) {
    PointerState s = p.Sample();
    got.emplace_back(s.down, s.held, s.up);
  }
  using T = std::tuple<bool, bool, bool>;
  EXPECT_EQ(got, (std::vector<T>{T{false, false, false}, T{true, true, false}, T{false, true, false},
                                 T{false, false, true}, T{false, false, false}}));
}

TEST(PointerInput, IsSampledOncePerFrameBeforeFrameTicksEvenWithTimeStopped) {
  // The time scale of 0 stops game time, but frame ticks and sampling go on.
  auto seen = RunFrames(Session(), 100, nullptr, 0);
  ASSERT_EQ(seen.size(), 100u);
  EXPECT_FALSE(seen[1].present);
  EXPECT_TRUE(seen[2].present);
  EXPECT_TRUE(seen[4].down);  // frame 5
  EXPECT_TRUE(seen[39].up);   // frame 40
  EXPECT_TRUE(seen[49].down && seen[49].held);
}

TEST(Replay, ReproducesARecordedSessionExactly) {
  auto file = TempFile("session.txt");
  auto recorded = RunFrames(Session(), 120, &file);
  auto replayed = RunFrames(std::make_unique<ReplayPointer>(file), 120, nullptr);
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(replayed[i], recorded[i]) << "frame " << i + 1;
  // Recording the replay gives the same file again.
  auto again = TempFile("again.txt");
  RunFrames(std::make_unique<ReplayPointer>(file), 120, &again);
  std::ifstream a(file), b(again);
  std::string ta((std::istreambuf_iterator<char>(a)), {}), tb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(ta, tb);
}

TEST(Replay, AfterTheEndThereIsNoPointerAndAHeldButtonIsLetGo) {
  ReplayPointer p("kelmont-pointer 1\n1 DH 5 6\n2 H 7 8\nend 2\n", "held.txt");
  EXPECT_TRUE(p.Valid());
  p.Sample();
  p.Sample();
  // The recording stops with the button held. The first sample past its end supplies the missing
  // release at the last recorded position, and the pointer is gone from the next one.
  PointerState s = p.Sample();
  EXPECT_TRUE(s.up);
  EXPECT_EQ(s.position, Vector2(7, 8));
  EXPECT_FALSE(p.Sample().present);
}

TEST(Replay, ToleratesWindowsLineEndingsAndBlankLines) {
  LogCapture log;
  ReplayPointer p("kelmont-pointer 1\r\n\r\n1 DH 5 6\r\n2 none\r\nend 2\r\n", "crlf.txt");
  EXPECT_TRUE(p.Valid());
  EXPECT_EQ(p.Sample(), (PointerState{true, true, true, false, {5, 6}}));
  EXPECT_FALSE(p.Sample().present);  // played as recorded
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

struct BadFile {
  const char* what;
  const char* text;
  const char* where;   // expected "file:line"
  size_t playable;     // frames before the problem
  // GoogleTest finds this by name and prints the case's description in place of the raw bytes of
  // the struct.
  friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }
};

class BadReplay : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadReplay, ReportsOneErrorNamingFileAndLineThenPlaysNoPointer) {
  const BadFile& c = GetParam();
  // Has to exist before the replay is built, since the error is logged by the constructor.
  LogCapture log;
  ReplayPointer p(c.text, "bad.txt");
  EXPECT_FALSE(p.Valid()) << c.what;
  EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.what;
  // Together with the total above, this proves that the only error is the one naming the expected
  // place.
  EXPECT_EQ(log.Count(LogLevel::Error, c.where), 1u) << c.what << ": " << (p.Error() ? *p.Error() : "");
  EXPECT_EQ(p.FrameCount(), c.playable) << c.what;
  for (size_t i = 0; i < c.playable; ++i) EXPECT_TRUE(p.Sample().present) << c.what;
  for (int i = 0; i < 3; ++i) {
    PointerState s = p.Sample();
    // A release is allowed here, because the last playable frame may have held the button.
    EXPECT_FALSE(s.held || s.down) << c.what;
  }
  // Counted again to show that sampling past the problem does not repeat the error.
  EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.what;
}

// A file that ends cleanly but lacks its end line is reported on the line after the last, hence 4
// for three lines. The cut inside the last number leaves 36, which is still a valid number, so
// only the missing line end gives it away; the same goes for an end line without one. Version 12
// begins with the text of the valid header, so comparing just the start of the line would accept
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadReplay,
    ::testing::Values(BadFile{"cut off", "kelmont-pointer 1\n1 - 1 2\n2 - 1 2\n", "bad.txt:4:", 2},
                      BadFile{"cut off inside a line", "kelmont-pointer 1\n1 - 1 2\n2 D", "bad.txt:3:", 1},
                      BadFile{"cut off inside the last number", "kelmont-pointer 1\n1 - 1 2\n2 DH 640 36", "bad.txt:3:", 1},
                      BadFile{"end line without its line end", "kelmont-pointer 1\n1 - 1 2\nend 1", "bad.txt:3:", 1},
                      BadFile{"empty", "", "bad.txt:1:", 0},
                      BadFile{"no header", "1 - 1 2\nend 1\n", "bad.txt:1:", 0},
                      BadFile{"another version", "kelmont-pointer 12\n1 - 1 2\nend 1\n", "bad.txt:1:", 0},
                      BadFile{"skipped frame", "kelmont-pointer 1\n1 - 1 2\n3 - 1 2\nend 2\n", "bad.txt:3:", 1},
                      BadFile{"unknown flag", "kelmont-pointer 1\n1 X 1 2\nend 1\n", "bad.txt:2:", 0},
                      BadFile{"doubled flag", "kelmont-pointer 1\n1 DD 1 2\nend 1\n", "bad.txt:2:", 0},
                      BadFile{"not a number", "kelmont-pointer 1\n1 H one 2\nend 1\n", "bad.txt:2:", 0},
                      BadFile{"not finite", "kelmont-pointer 1\n1 H nan 2\nend 1\n", "bad.txt:2:", 0},
                      BadFile{"count mismatch", "kelmont-pointer 1\n1 - 1 2\nend 5\n", "bad.txt:3:", 1},
                      BadFile{"text after the end", "kelmont-pointer 1\n1 H 1 2\nend 1\n2 H 1 2\n", "bad.txt:4:", 1}));

TEST(Replay, AMissingFileIsOneErrorAndNoPointer) {
  LogCapture log;
  auto missing = TempFile("does-not-exist.txt");
  // Given a path alone, the replay reads the file itself; the tests above pass the text and a name
  // for messages.
  ReplayPointer p(missing);
  EXPECT_EQ(log.Count(LogLevel::Error, missing.string()), 1u);
  EXPECT_FALSE(p.Sample().present);
}

TEST(Recording, AnUnwritableFileIsRefusedWithAnError) {
  World world;
  LogCapture log;
  // The parent directory does not exist, so the file cannot be created, whatever rights the user
  // has.
  EXPECT_FALSE(world.Service<PointerInput>().StartRecording("/nonexistent-dir/x/rec.txt"));
  EXPECT_EQ(log.Count(LogLevel::Error, "/nonexistent-dir/x/rec.txt"), 1u);
}

}  // namespace
