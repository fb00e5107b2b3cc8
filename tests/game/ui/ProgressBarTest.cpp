/*
 * Exercises a progress bar component that drives a Slider and tints an Image by a gradient. Most
 * tests build the same small hierarchy, call Reinit to set range and value, and then write through
 * the bar or straight to the slider. Both event streams are recorded as (value, ratio) pairs, so a
 * test clears them after set-up when only later writes matter. The last test assembles the same
 * hierarchy from JSON, which needs the component types registered first.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <utility>
#include <vector>

#include "game/ui/ProgressBar.h"
#include "platform/ui/Canvas.h"
#include "support/Frames.h"

using namespace platform;
using Kelmont::ProgressBar;

namespace {

using Pairs = std::vector<std::pair<float, float>>;

// The subscribed lambdas hold `this`, so a Bar has to stay where it was built: a copy or a move
// would leave them writing into the old object's vectors.
struct Bar {
  Bar() {
    game.world.CreateScene("S");
    Entity* canvas = game.world.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    Entity* e = game.world.CreateEntity("Bar", canvas);
    // Kept inactive until the slider and image references are filled in, so that the first
    // activation already finds both.
    e->SetActive(false);
    slider = e->AddComponent<Slider>();
    image = game.world.CreateEntity("Fill", e)->AddComponent<Image>();
    bar = e->AddComponent<ProgressBar>();
    bar->slider = slider;
    bar->gradientImage = image;
    e->SetActive(true);
    // Subscribed after activation, so whatever activation itself raises is not in the recorded
    // lists.
    bar->onBarValueChanged.Subscribe([this](float v, float r) { barEvents.emplace_back(v, r); });
    bar->onSliderValueChanged.Subscribe([this](float v, float r) { sliderEvents.emplace_back(v, r); });
  }
  void RedToGreen() {
    Gradient g;
    g.colorKeys = {{Color(1, 0, 0), 0}, {Color(0, 1, 0), 1}};
    // One alpha key only: it is the two colour keys that make this gradient count as varying.
    g.alphaKeys = {{1, 0}};
    bar->gradient = g;
  }
  test::GameWorld game;
  Slider* slider;
  Image* image;
  ProgressBar* bar;
  Pairs barEvents, sliderEvents;
};

TEST(ProgressBar, ReinitClampsTheInitialValueAndReportsIt) {
  Bar b;
  b.bar->Reinit(0, 100, 150);
  EXPECT_EQ(b.slider->MinValue(), 0);
  EXPECT_EQ(b.slider->MaxValue(), 100);
  EXPECT_EQ(b.bar->Value(), 100);
  // Asserted rather than expected, because back() on an empty vector is undefined. 150 is cut to
  // 100, and (100 - 0) / (100 - 0) gives the ratio 1.
  ASSERT_FALSE(b.barEvents.empty());
  EXPECT_EQ(b.barEvents.back(), std::make_pair(100.f, 1.f));
}

TEST(ProgressBar, ReinitLetsAWholeNumberSliderHoldFractions) {
  Bar b;
  b.slider->SetWholeNumbers(true);
  b.bar->Reinit(0, 10, 2.5f);
  EXPECT_FALSE(b.slider->WholeNumbers());
  // With whole numbers left on, 2.5 could not be held. Reinit turns the setting off, and the ratio
  // is 2.5 / 10 = 0.25.
  EXPECT_EQ(b.bar->Value(), 2.5f);
  ASSERT_FALSE(b.barEvents.empty());
  EXPECT_EQ(b.barEvents.back(), std::make_pair(2.5f, 0.25f));
}

TEST(ProgressBar, AReversedRangeBecomesEmptyAndItsRatioIsNaN) {
  Bar b;
  b.bar->Reinit(10, 5, 7);
  EXPECT_EQ(b.slider->MinValue(), 10);
  EXPECT_EQ(b.slider->MaxValue(), 10);
  EXPECT_EQ(b.bar->Value(), 10);
  // The maximum 5 lies below the minimum 10 and becomes 10, which also forces 7 up to 10. The
  // ratio is then 0 / 0. NaN is unequal even to itself, so the pair is checked member by member.
  ASSERT_EQ(b.barEvents.size(), 1u);
  EXPECT_EQ(b.barEvents[0].first, 10);
  EXPECT_TRUE(std::isnan(b.barEvents[0].second));
}

struct RatioCase {
  float ratio;
  float value;
  friend void PrintTo(const RatioCase& c, std::ostream* os) { *os << "ratio " << c.ratio; }
};
class RatioWrites : public ::testing::TestWithParam<RatioCase> {};

TEST_P(RatioWrites, AreClampedThroughTheValue) {
  Bar b;
  b.bar->Reinit(20, 120, 50);
  b.bar->SetRatio(GetParam().ratio);
  EXPECT_FLOAT_EQ(b.bar->Value(), GetParam().value);
}
// The range 20 to 120 is 100 wide, so 0.25 gives 20 + 25 = 45. A ratio of 1.5 would give 170 and
// -1 would give -80; both end at the nearer limit.
INSTANTIATE_TEST_SUITE_P(Table, RatioWrites,
                         ::testing::Values(RatioCase{1.5f, 120}, RatioCase{-1, 20}, RatioCase{0.25f, 45}, RatioCase{1, 120}));

TEST(ProgressBar, WritingTheSameValueTwiceNotifiesTheBarTwiceAndTheSliderOnce) {
  Bar b;
  // Starts away from 40 so that the first write below is a real change for the slider.
  b.bar->Reinit(0, 100, 100);
  b.barEvents.clear();
  b.sliderEvents.clear();
  b.bar->SetValue(40);
  b.bar->SetValue(40);
  EXPECT_EQ(b.barEvents, (Pairs{{40.f, 0.4f}, {40.f, 0.4f}}));
  // The second write leaves the slider where it is, so the slider stays quiet while the bar still
  // reports the write.
  EXPECT_EQ(b.sliderEvents, (Pairs{{40.f, 0.4f}}));
}

TEST(ProgressBar, TheSliderNotificationComesFirstAndRetintsBeforeTheBarEvent) {
  Bar b;
  b.RedToGreen();
  b.bar->Reinit(0, 100, 100);
  std::vector<std::string> order;
  // The colour is read inside the callback: a check after SetValue returns could not tell whether
  // the tint came before the events. 50 of 100 is halfway from red to green.
  b.bar->onSliderValueChanged.Subscribe([&](float, float) {
    order.push_back("slider");
    EXPECT_EQ(b.image->GetColor(), Color(0.5f, 0.5f, 0));  // already tinted
  });
  b.bar->onBarValueChanged.Subscribe([&](float, float) { order.push_back("bar"); });
  b.bar->SetValue(50);
  EXPECT_EQ(order, (std::vector<std::string>{"slider", "bar"}));
}

TEST(ProgressBar, ATwoKeyGradientTintsByRatioAndAConstantOneNever) {
  Bar b;
  b.RedToGreen();
  b.bar->Reinit(0, 10, 10);
  b.bar->SetValue(0);
  EXPECT_EQ(b.image->GetColor(), Color(1, 0, 0));
  b.bar->SetValue(10);
  EXPECT_EQ(b.image->GetColor(), Color(0, 1, 0));

  Gradient constant;
  // One colour key and one alpha key leave nothing to vary. The grey set below is in neither
  // gradient, so finding it unchanged proves that no tint was written.
  constant.colorKeys = {{Color(0, 0, 1), 0}};
  constant.alphaKeys = {{0.5f, 0}};
  b.bar->gradient = constant;
  b.image->SetColor(Color(0.3f, 0.3f, 0.3f));
  b.bar->SetValue(3);
  EXPECT_EQ(b.image->GetColor(), Color(0.3f, 0.3f, 0.3f));

  // Two alpha keys are enough to count, even with one colour.
  constant.alphaKeys = {{0, 0}, {1, 1}};
  b.bar->gradient = constant;
  // The ratio 5 / 10 = 0.5 falls midway between alpha 0 and 1, and the single blue key supplies
  // the colour.
  b.bar->SetValue(5);
  EXPECT_EQ(b.image->GetColor(), Color(0, 0, 1, 0.5f));
}

TEST(ProgressBar, MovingTheSliderDirectlyRetintsAndRaisesOnlyTheSliderEvent) {
  Bar b;
  b.RedToGreen();
  b.bar->Reinit(0, 100, 100);
  b.barEvents.clear();
  b.slider->SetValue(0);
  EXPECT_EQ(b.image->GetColor(), Color(1, 0, 0));
  // The list still holds what Reinit raised, so only the last entry belongs to this move.
  EXPECT_EQ(b.sliderEvents.back(), std::make_pair(0.f, 0.f));
  EXPECT_TRUE(b.barEvents.empty());
}

TEST(ProgressBar, WhileInactiveTheSliderIsNotListenedTo) {
  Bar b;
  b.RedToGreen();
  b.bar->Reinit(0, 100, 100);
  b.sliderEvents.clear();
  b.bar->GetEntity().SetActive(false);
  // Moves the slider from 100 to 0 unheard. The image stays green until activation reads the ratio
  // 0 and makes it red.
  b.slider->SetValue(0);
  EXPECT_TRUE(b.sliderEvents.empty());
  EXPECT_EQ(b.image->GetColor(), Color(0, 1, 0));
  b.bar->GetEntity().SetActive(true);  // activation applies the gradient again
  EXPECT_EQ(b.image->GetColor(), Color(1, 0, 0));
}

TEST(ProgressBar, WithoutASliderItReadsZeroAndDoesNothing) {
  Bar b;
  // Clears only the bar's own reference. The fixture's pointer still reaches the component, which
  // lets the last check show that no write got through to it.
  b.bar->slider.Reset();
  b.bar->Reinit(0, 10, 5);
  b.bar->SetValue(3);
  b.bar->SetRatio(0.5f);
  EXPECT_EQ(b.bar->Value(), 0);
  EXPECT_EQ(b.bar->Ratio(), 0);
  EXPECT_TRUE(b.barEvents.empty());
  EXPECT_EQ(b.slider->Value(), 0);
}

}  // namespace

#include "game/GameRegistration.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"
#include "platform/ui/UiRect.h"

namespace {

// Registration has to come before Instantiate, which finds components by their type names. The
// "ref" entries are matched to the "id" of another component, including one on a child listed
// later.
TEST(ProgressBar, IsAssembledFromContent) {
  RegisterPlatformComponents();
  Kelmont::RegisterGameComponents();
  test::GameWorld game;
  game.world.CreateScene("S");
  EntityTemplate t{"HealthBar", "HealthBar.entity.json", Json::parse(R"({
    "name": "HealthBar",
    "components": [ { "type": "Canvas", "worldSpace": true }, { "type": "UiRect", "sizeDelta": [100, 12] } ],
    "children": [ {
      "name": "Bar",
      "components": [
        { "type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
        { "type": "Slider", "id": "slider", "maxValue": 100, "value": 100 },
        { "type": "ProgressBar", "slider": { "ref": "slider" }, "gradientImage": { "ref": "fill" },
          "gradient": { "colorKeys": [ { "color": [0, 1, 0], "time": 1 }, { "color": [1, 0, 0], "time": 0 } ],
                        "alphaKeys": [ { "alpha": 1, "time": 0 } ] } } ],
      "children": [ { "name": "Fill", "components": [ { "type": "Image", "id": "fill", "color": [1, 1, 1, 1] } ] } ]
    } ] })")};
  Entity* root = Instantiate(game.world, t);
  ASSERT_NE(root, nullptr);
  auto* bar = root->GetComponentInChildren<ProgressBar>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->slider);
  ASSERT_TRUE(bar->gradientImage);
  EXPECT_EQ(bar->gradientImage->GetColor(), Color(0, 1, 0));  // keys sorted on reading; full bar
  bar->SetRatio(0);
  EXPECT_EQ(bar->gradientImage->GetColor(), Color(1, 0, 0));
  // Anchors from 0 to 1 with a zero sizeDelta stretch the bar over its parent, so it takes the
  // canvas size of 100 by 12.
  EXPECT_EQ(bar->GetEntity().GetComponent<UiRect>()->Size(), Vector2(100, 12));
}

}  // namespace
