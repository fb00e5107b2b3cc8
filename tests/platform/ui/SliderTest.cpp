/*
 * Checks how a Slider clamps, rounds and stores its value, when it tells its listeners, and how it
 * moves its fill rectangle. The table cases write one value over a starting value and look at both
 * the result and the notifications. The other tests change the range around a stored value or
 * create the slider from JSON content, which needs the component types registered beforehand.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"

using namespace platform;

namespace {

struct SliderCase {
  const char* what;
  float min, max;
  bool whole;
  // `start` must already fit the range and the rounding, or the test stops before the write it is
  // about.
  float start, write;
  float expected;
  bool notifies;
  friend void PrintTo(const SliderCase& c, std::ostream* os) { *os << c.what; }
};

class SliderWrites : public ::testing::TestWithParam<SliderCase> {};

TEST_P(SliderWrites, ClampsAndNotifiesOnlyOnARealChange) {
  const SliderCase& c = GetParam();
  test::UiWorld ui;
  Slider* s = ui.world.CreateEntity("S", ui.canvasEntity)->AddComponent<Slider>();
  // Range and rounding go in before the value, because a write is clamped to the range in force at
  // that moment.
  s->SetMinValue(c.min);
  s->SetMaxValue(c.max);
  s->SetWholeNumbers(c.whole);
  s->SetValue(c.start);
  ASSERT_EQ(s->Value(), c.start) << c.what;
  std::vector<float> seen;
  // Subscribed after the setup, so `seen` holds only what the tested write causes.
  s->onValueChanged.Subscribe([&](float v) {
    seen.push_back(v);
    EXPECT_EQ(s->Value(), v);  // stored before listeners hear of it
  });
  float before = s->Value();
  s->SetValue(c.write);
  EXPECT_EQ(s->Value(), c.expected) << c.what;
  if (c.notifies) {
    // Exactly one call, carrying the clamped and rounded value and not the one written.
    EXPECT_EQ(seen, std::vector<float>{c.expected}) << c.what;
  } else {
    EXPECT_TRUE(seen.empty()) << c.what;
    EXPECT_EQ(s->Value(), before) << c.what;
  }
}

// What counts as a change is decided after clamping and rounding: 50 becomes 10 and 6.6 becomes 7,
// both already stored, so listeners hear nothing. Infinity is not clamped to the maximum but
// refused like NaN, and the value stays 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SliderWrites,
    ::testing::Values(SliderCase{"inside the range", 0, 10, false, 2, 7.5f, 7.5f, true},
                      SliderCase{"below the minimum", 0, 10, false, 2, -3, 0, true},
                      SliderCase{"above the maximum", 0, 10, false, 2, 99, 10, true},
                      SliderCase{"same value again", 0, 10, false, 4, 4, 4, false},
                      SliderCase{"clamps onto the value it already has", 0, 10, false, 10, 50, 10, false},
                      SliderCase{"whole numbers round", 0, 10, true, 2, 6.6f, 7, true},
                      SliderCase{"whole numbers round to the same", 0, 10, true, 7, 6.6f, 7, false},
                      SliderCase{"empty range", 5, 5, false, 5, 8, 5, false},
                      SliderCase{"reversed range is the span between", 10, 0, false, 5, 20, 10, true},
                      SliderCase{"reversed range low end", 10, 0, false, 5, -20, 0, true},
                      SliderCase{"NaN is refused", 0, 10, false, 3, NAN, 3, false},
                      SliderCase{"infinity is refused", 0, 10, false, 3, INFINITY, 3, false}));

TEST(Slider, NarrowingTheRangeReclampsTheValueAndNotifies) {
  test::UiWorld ui;
  Slider* s = ui.world.CreateEntity("S", ui.canvasEntity)->AddComponent<Slider>();
  s->SetMaxValue(100);
  s->SetValue(80);
  std::vector<float> seen;
  s->onValueChanged.Subscribe([&](float v) { seen.push_back(v); });
  // 80 is cut to 50 here and reported. The next two calls leave 50 in range, as the low end of
  // [50, 60] and then the high end of [0, 50], so there is no second notification.
  s->SetMaxValue(50);
  s->SetMinValue(60);  // now reversed: [50, 60]
  s->SetMinValue(0);
  EXPECT_EQ(seen, (std::vector<float>{50}));
  EXPECT_EQ(s->Value(), 50);
  EXPECT_FLOAT_EQ(s->NormalizedValue(), 1.f);
}

TEST(Slider, ContentValuesOutsideTheRangeAreClampedOnCreation) {
  RegisterPlatformComponents();
  test::UiWorld ui;
  EntityTemplate t{"Bar", "Bar.entity.json", Json::parse(R"({
    "name": "Bar", "components": [ { "type": "Slider", "minValue": 0, "maxValue": 100, "value": 150 } ] })")};
  Entity* e = Instantiate(ui.world, t, ui.canvasEntity);
  ASSERT_NE(e, nullptr);
  Slider* s = e->GetComponent<Slider>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Value(), 100);
  // The content names only a Slider, so the rectangle came along with it.
  EXPECT_NE(e->GetComponent<UiRect>(), nullptr);
}

TEST(Slider, ItsFillFollowsTheValueAndTheRange) {
  RegisterPlatformComponents();
  test::UiWorld ui;
  EntityTemplate t{"Bar", "Bar.entity.json", Json::parse(R"({
    "name": "Bar", "components": [ { "type": "Slider", "maxValue": 10, "value": 5, "fillRect": { "ref": "fill" } } ],
    "children": [ { "name": "Fill", "components": [ { "type": "UiRect", "id": "fill", "anchorMin": [0.2, 0],
                                                      "anchorMax": [1, 1] } ] } ] })")};
  Entity* e = Instantiate(ui.world, t, ui.canvasEntity);
  ASSERT_NE(e, nullptr);
  Slider* s = e->GetComponent<Slider>();
  UiRect* fill = e->FindChild("Fill")->GetComponent<UiRect>();
  // The content says 0.2, and the slider overrides it.
  EXPECT_EQ(fill->AnchorMin(), Vector2(0, 0)) << "filled from the left edge";
  // 5 out of 0 to 10 is half. Only the anchor's x follows the value; y keeps the 1 from the
  // content.
  EXPECT_FLOAT_EQ(fill->AnchorMax().x, 0.5f);
  EXPECT_FLOAT_EQ(fill->AnchorMax().y, 1);
  s->SetValue(2);
  EXPECT_FLOAT_EQ(fill->AnchorMax().x, 0.2f);
  s->SetMaxValue(4);  // same value, new range
  // 2 of 4 is half again. The value didn't change, so the fill has to be updated on a new range
  // too, not just on a new value.
  EXPECT_FLOAT_EQ(fill->AnchorMax().x, 0.5f);
}

}  // namespace
