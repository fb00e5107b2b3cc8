/*
 * Steps a small world frame by frame and checks which number FPSCounter writes into its label, and
 * on which frame. The counter adds one time step per frame; once the sum passes 1 / updateRate
 * seconds it shows the frame count divided by the sum, without the fraction, and carries the
 * excess into the next window. That carry is why a first window takes one frame more than the next
 * and shows a slightly higher number.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <utility>
#include <vector>

#include "game/ui/FPSCounter.h"
#include "platform/ui/Canvas.h"
#include "support/Frames.h"

using namespace platform;
using Kelmont::DeltaTimeType;
using Kelmont::FPSCounter;

namespace {

struct Counter {
  explicit Counter(float rate = 1, DeltaTimeType type = DeltaTimeType::deltaTime, std::string prefix = "FPS: ") {
    game.world.CreateScene("S");
    Entity* canvas = game.world.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    Entity* e = game.world.CreateEntity("Counter", canvas);
    // The entity stays inactive until the fields are set, so the counter first becomes active with
    // its final values. The blank prefix test relies on this: it reads the corrected prefix before
    // a frame has run.
    e->SetActive(false);
    label = e->AddComponent<Text>();
    counter = e->AddComponent<FPSCounter>();
    counter->counterText = label;
    counter->updateRate = rate;
    counter->deltaTimeType = type;
    counter->counterPrefix = std::move(prefix);
    e->SetActive(true);
  }
  /// The label after each of `frames` frames.
  std::vector<std::string> Labels(int frames, double step = test::kFrame) {
    // out[i] is the text after frame i + 1, so labels[60] belongs to the 61st frame of a new
    // counter.
    std::vector<std::string> out;
    for (int i = 0; i < frames; ++i) {
      game.world.StepFrame(step);
      out.push_back(label->GetText());
    }
    return out;
  }
  test::GameWorld game;
  Text* label;
  FPSCounter* counter;
};

TEST(FPSCounter, SinglePrecisionWindowsShowSixtyThenFiftyNine) {
  Counter c;
  auto labels = c.Labels(61 + 60 + 60);
  EXPECT_EQ(labels[59], "");         // 60 ticks: 0.99999... s is not above 1 s
  EXPECT_EQ(labels[60], "FPS: 60");  // 61 / 1.0166664
  EXPECT_EQ(labels[119], "FPS: 60");
  EXPECT_EQ(labels[120], "FPS: 59");  // 60 / 1.0166662
  EXPECT_EQ(labels[180], "FPS: 59");
}

TEST(FPSCounter, TenUpdatesASecondRefreshAboutEveryTenthOfASecond) {
  // The window is 0.1 s, or six frames of 1/60 s; rounding and the carry decide whether a seventh
  // is needed. 600 frames are 10 s, so the last of 100 refreshes may just miss the end.
  Counter c(10);
  std::vector<int> refreshes;
  for (int frame = 1; frame <= 600; ++frame) {
    c.game.world.StepFrame(test::kFrame);
    if (!c.label->GetText().empty()) {
      refreshes.push_back(frame);
      c.label->SetText("");  // so the next write shows even when it repeats the number
    }
  }
  ASSERT_GE(refreshes.size(), 99u);
  EXPECT_LE(refreshes.size(), 100u);
  for (size_t i = 1; i < refreshes.size(); ++i) {
    int gap = refreshes[i] - refreshes[i - 1];
    EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap << " before frame " << refreshes[i];
  }
}

TEST(FPSCounter, TheFixedStepShowsItsInverseWhateverTheFrameRate) {
  for (double step : {1.0 / 30, 1.0 / 60, 1.0 / 144}) {
    Counter c(1, DeltaTimeType::fixedDeltaTime);
    // The counter adds the fixed step once per frame whatever the frame length, so its windows
    // close on frames 51 and 101 for each of the three lengths.
    auto labels = c.Labels(120, step);
    // 51 steps of 0.02 first pass 1 s (51 / 1.02 = 50); the 0.02 carried over makes later
    // windows 50 / 1.02 = 49.
    EXPECT_EQ(labels[49], "") << step;
    EXPECT_EQ(labels[50], "FPS: 50") << step;
    EXPECT_EQ(labels[100], "FPS: 49") << step;
  }
}

struct SourceCase {
  const char* what;
  DeltaTimeType type;
  float timeScale;
  const char* expected;  // after 240 frames at 1/60 s
  // GoogleTest finds this by argument-dependent lookup and names the case by it instead of dumping
  // its bytes.
  friend void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.what; }
};
class TimeSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(TimeSources, SumTheChosenStep) {
  const SourceCase& c = GetParam();
  Counter counter(1, c.type);
  counter.game.world.GetTime().SetTimeScale(c.timeScale);
  EXPECT_EQ(counter.Labels(240).back(), c.expected) << c.what;
}

// At half speed the scaled step is 1/120 s: 121 of them close the first window, 121 / 1.00833 =
// 120, and the second would close only on frame 241. The fixed step in real time is 0.02 / 0.5 =
// 0.04 s: the first window shows 26 / 1.04 = 25, later ones 25 / 1.04 = 24.04, so 24.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeSources,
    ::testing::Values(SourceCase{"scaled frame step at half speed", DeltaTimeType::deltaTime, 0.5f, "FPS: 120"},
                      SourceCase{"unscaled frame step ignores the scale", DeltaTimeType::unscaledDeltaTime, 0.5f, "FPS: 59"},
                      SourceCase{"smoothed step", DeltaTimeType::smoothDeltaTime, 1, "FPS: 59"},
                      SourceCase{"unknown source counts as the frame step", static_cast<DeltaTimeType>(7), 1, "FPS: 59"},
                      SourceCase{"fixed step in real time at half speed", DeltaTimeType::fixedUnscaledDeltaTime, 0.5f, "FPS: 24"}));

TEST(FPSCounter, TheSmoothedStepLagsAJumpInFrameTime) {
  // After a first window at 60 frames a second the frames slow to 30 a second. The raw step
  // closes the next window after 30 slow frames; the smoothed one still remembers the fast
  // frames, so its window closes later and counts more frames.
  auto afterJump = [](DeltaTimeType type) {
    Counter c(1, type);
    // 61 frames end exactly on the first window's close, so each run enters the slow part with the
    // same carry.
    c.Labels(61);
    // With the label cleared, the next text to appear marks the next close. The result is its
    // frame, counted from 1, or -1 if 40 frames pass without one.
    c.label->SetText("");
    auto labels = c.Labels(40, 1.0 / 30);
    for (size_t i = 0; i < labels.size(); ++i)
      if (!labels[i].empty()) return std::make_pair(static_cast<int>(i) + 1, labels[i]);
    return std::make_pair(-1, std::string());
  };
  const auto raw = afterJump(DeltaTimeType::deltaTime);
  const auto smooth = afterJump(DeltaTimeType::smoothDeltaTime);
  const auto unknown = afterJump(static_cast<DeltaTimeType>(7));
  // The carry plus 30 slow frames is 1.0167 s, and 30 / 1.0167 = 29.5 shows as 29: the fraction is
  // cut, not rounded.
  EXPECT_EQ(raw, std::make_pair(30, std::string("FPS: 29")));
  EXPECT_EQ(unknown, raw);
  // Smoothed steps approach 1/30 s as 1/30 - (1/60) * 0.8^k: 32 of them (plus the carry) first
  // pass a second, 32 / 1.0167 = 31.5.
  EXPECT_EQ(smooth, std::make_pair(32, std::string("FPS: 31")));
}

TEST(FPSCounter, ABlankPrefixBecomesTheDefault) {
  Counter blank(1, DeltaTimeType::deltaTime, "   ");
  EXPECT_EQ(blank.counter->counterPrefix, "FPS: ");
  Counter empty(1, DeltaTimeType::deltaTime, "");
  EXPECT_EQ(empty.counter->counterPrefix, "FPS: ");
  Counter own(1, DeltaTimeType::deltaTime, "fps=");
  EXPECT_EQ(own.Labels(61).back(), "fps=60");
}

TEST(FPSCounter, KeepsItsWindowAcrossDeactivation) {
  Counter c;
  c.Labels(30);
  c.counter->GetEntity().SetActive(false);
  // These 100 frames must add neither time nor ticks; otherwise the window would close here or
  // before the 31st frame after reactivation.
  c.Labels(100);
  EXPECT_EQ(c.label->GetText(), "");
  c.counter->GetEntity().SetActive(true);
  auto labels = c.Labels(31);
  EXPECT_EQ(labels[29], "");
  EXPECT_EQ(labels[30], "FPS: 60");  // 30 + 31 ticks close the first window
}

}  // namespace

#include "game/GameRegistration.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"

namespace {

TEST(FPSCounter, TakesItsTimeSourceFromContentByNameOrNumber) {
  RegisterPlatformComponents();
  Kelmont::RegisterGameComponents();
  // The source is pasted into the JSON as it stands, so the name brings its own quotes and the
  // number has none.
  for (const char* source : {R"("fixedDeltaTime")", "1"}) {
    SCOPED_TRACE(source);
    test::GameWorld game;
    game.world.CreateScene("S");
    EntityTemplate t{"Counter", "Counter.entity.json", Json::parse(std::string(R"({
      "name": "Counter",
      "components": [ { "type": "Canvas" } ],
      "children": [ { "name": "Label", "components": [
        { "type": "Text", "id": "label" },
        { "type": "FPSCounter", "counterText": { "ref": "label" }, "deltaTimeType": )") + source + R"( } ] } ] })")};
    Entity* root = Instantiate(game.world, t);
    ASSERT_NE(root, nullptr);
    auto* counter = root->GetComponentInChildren<FPSCounter>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->deltaTimeType, DeltaTimeType::fixedDeltaTime);
    // 51 frames of 1/144 s are only 0.35 s, too short to close a window on the frame step; 51
    // fixed steps of 0.02 s are enough.
    test::StepFrames(game.world, 51, 1.0 / 144);
    EXPECT_EQ(counter->counterText->GetText(), "FPS: 50");
  }
}

}  // namespace
