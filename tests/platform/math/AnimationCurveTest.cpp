/*
 * The tests check AnimationCurve as a list of keys kept in time order, with a cubic Hermite
 * segment between neighbours and the end values held outside. Braced keys give time, value, in
 * tangent and out tangent. Later tests change keys and expect the order to be restored, then read
 * curves from JSON and write them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/content/JsonRead.h"
#include "platform/core/Log.h"
#include "platform/math/AnimationCurve.h"

using namespace platform;

namespace {

// With both tangents flat the segment is 3t^2 - 2t^3, so t = 0.25 gives 0.1875 - 0.03125 =
// 0.15625.
AnimationCurve Flat01() { return AnimationCurve({{0, 0, 0, 0}, {1, 1, 0, 0}}); }
AnimationCurve ThreeKeys() { return AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 2}, {3, 5, 2, 2}}); }

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndClampsOutside) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
  };
  // At the middle of a segment of length 1 the value is the mean of the two ends plus an eighth of
  // the left out tangent less an eighth of the right in tangent. For the rising start that is 0.5
  // + 2 / 8 = 0.75. The tangents of 99 would shift the result far off if they were used. A NaN
  // time compares false with every number, so it needs its own outcome, here the first key's
  // value.
  const Case cases[] = {
      {"no keys", AnimationCurve(), 3.f, 0.f},
      {"one key", AnimationCurve({{2, 7, 5, 5}}), -10.f, 7.f},
      {"one key, after", AnimationCurve({{2, 7, 5, 5}}), 10.f, 7.f},
      {"ramp, tangents 1", AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}}), 0.25f, 0.25f},
      {"ramp, tangents 1", AnimationCurve({{0, 0, 1, 1}, {1, 1, 1, 1}}), 0.7f, 0.7f},
      {"flat tangents, midpoint", Flat01(), 0.5f, 0.5f},
      {"flat tangents are smoothstep", Flat01(), 0.25f, 0.15625f},
      {"flat tangents are smoothstep", Flat01(), 0.75f, 0.84375f},
      // Tangents are per unit of time, so a two-second span scales them by two.
      {"ramp over a longer span", AnimationCurve::Linear(2, 10, 4, 20), 3.f, 15.f},
      {"ramp over a longer span", AnimationCurve::Linear(2, 10, 4, 20), 3.5f, 17.5f},
      // Left key's out tangent and right key's in tangent shape the segment; the others not.
      {"only out of left and in of right count", AnimationCurve({{0, 0, 99, 1}, {1, 1, 1, -99}}), 0.5f, 0.5f},
      {"rising start, flat end", AnimationCurve({{0, 0, 0, 2}, {1, 1, 0, 0}}), 0.5f, 0.75f},
      {"before the first key", Flat01(), -1.f, 0.f},
      {"after the last key", Flat01(), 5.f, 1.f},
      {"not a number reads as the start", Flat01(), nan, 0.f},
      // The middle key enters at slope 1 and leaves at slope 2: both segments are straight.
      {"three keys, first segment", ThreeKeys(), 0.5f, 0.5f},
      {"three keys, second segment", ThreeKeys(), 2.f, 3.f},
      {"on the middle key", ThreeKeys(), 1.f, 1.f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-6f) << c.what << " at " << c.time;
}

TEST(AnimationCurveTest, KeysGivenOrAddedOutOfOrderAreSorted) {
  // Once sorted this is the same curve as Flat01, hence the same value at 0.25.
  AnimationCurve curve({{1, 1, 0, 0}, {0, 0, 0, 0}});
  EXPECT_NEAR(curve.Evaluate(0.25f), 0.15625f, 1e-6f);
  curve.AddKey({0.5f, 3, 0, 0});
  ASSERT_EQ(curve.Keys().size(), 3u);
  // No other key has the value 3, so this shows the new key landed between the two.
  EXPECT_EQ(curve.Keys()[1].value, 3.f);
  EXPECT_NEAR(curve.Evaluate(0.5f), 3.f, 1e-6f);
}

TEST(AnimationCurveTest, AMovedKeyTakesItsPlaceByTimeAndReportsIt) {
  struct Case {
    const char* what;
    size_t index;
    CurveKey key;
    size_t expectedIndex;
    std::vector<float> expectedTimes;
  };
  const Case cases[] = {
      {"stays in place", 0, {0.5f, 9, 0, 0}, 0, {0.5f, 1, 3}},
      {"ends pinned inside the old span", 2, {2, 9, 0, 0}, 2, {0, 1, 2}},
      {"passes its right neighbour", 0, {2, 9, 0, 0}, 1, {1, 2, 3}},
      {"passes both to the left", 2, {-1, 9, 0, 0}, 0, {-1, 0, 1}},
  };
  for (const Case& c : cases) {
    AnimationCurve curve = ThreeKeys();
    // The returned index lets a caller keep hold of a key that changed places. Moving key 0 of
    // times 0, 1, 3 to time 2 passes the key at 1 but not the one at 3, so it becomes index 1.
    EXPECT_EQ(curve.MoveKey(c.index, c.key), c.expectedIndex) << c.what;
    std::vector<float> times;
    for (const CurveKey& k : curve.Keys()) times.push_back(k.time);
    EXPECT_EQ(times, c.expectedTimes) << c.what;
    // ThreeKeys has no value of 9, so finding it here identifies the moved key.
    EXPECT_EQ(curve.Keys()[c.expectedIndex].value, 9.f) << c.what;
  }
}

struct Holder {
  AnimationCurve sink;
  // The JSON reader calls this with a visitor, which ties the member to its key in the text.
  template <class V> void Describe(V& v) { v("sink", sink); }
};

TEST(AnimationCurveTest, ReadsFromContentWithKeysInAnyOrder) {
  auto read = ReadJsonText<Holder>(R"({"sink": {"keys": [
      {"time": 2, "value": 20, "inTangent": 5, "outTangent": 5},
      {"time": 0, "value": 10, "inTangent": 5, "outTangent": 5}]}})",
                                   "sink.json");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->sink.Keys().size(), 2u);
  EXPECT_EQ(read->sink.Keys()[0].time, 0.f);
  // The tangents equal the slope, (20 - 10) / 2 = 5, so the segment is straight and its middle is
  // 15.
  EXPECT_NEAR(read->sink.Evaluate(1), 15.f, 1e-5f);
  // Missing fields keep their defaults.
  auto partial = ReadJsonText<Holder>(R"({"sink": {"keys": [{"time": 1, "value": 4}]}})", "partial.json");
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->sink.Keys()[0].inTangent, 0.f);
  // A single key gives its value at any time, also before its own.
  EXPECT_EQ(partial->sink.Evaluate(0), 4.f);

  LogCapture capture;
  EXPECT_FALSE(ReadJsonText<Holder>(R"({"sink": {"keys": [{"time": "soon"}]}})", "bad.json"));
  // The message names the file and then the path to the bad field, with 0 as the index in the keys
  // array.
  EXPECT_EQ(capture.Count(LogLevel::Error, "bad.json: /sink/keys/0/time"), 1u);
}

TEST(AnimationCurveTest, WritesBackWhatItRead) {
  // All eight numbers differ, so a field written or read under the wrong name shows up as a wrong
  // value.
  AnimationCurve curve({{0, 1, 2, 3}, {4, 5, 6, 7}});
  Json out = WriteValue(curve);
  auto back = ReadJsonText<AnimationCurve>(out.dump(), "round.json");
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Keys().size(), 2u);
  EXPECT_EQ(back->Keys()[1].outTangent, 7.f);
  EXPECT_EQ(back->Keys()[0].inTangent, 2.f);
}

}  // namespace
