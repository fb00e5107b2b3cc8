/*
 * Checks how the attraction table is cleaned while it is read from JSON. Entries that could not be
 * used, because a layer is unknown or a number is missing or not positive, vanish silently, and
 * the rest keep their file order. A value of the wrong JSON kind is treated differently: it fails
 * the whole read and logs one error. The case tables place a single doubtful entry next to valid
 * ones, so that damage to the neighbours would show as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/configuration/AttractionDependencies.h"
#include "game/configuration/Constants.h"
#include "platform/content/JsonRead.h"
#include "platform/core/Log.h"

using Kelmont::Configuration::Data::AttractionDependencies;
using platform::LogCapture;
using platform::LogLevel;

namespace {

class AttractionTable : public ::testing::Test {
 protected:
  // Reading resolves layer names to numbers and drops the names it cannot find, so the layer table
  // has to be filled before the first Read().
  AttractionTable() { Kelmont::Configuration::ConfigureLayerTable(); }

  // Parses the text directly. The file name is only a label, which the error messages carry at
  // their start, and an empty optional means that the read failed.
  static std::optional<AttractionDependencies> Read(const std::string& text) {
    return platform::ReadJsonText<AttractionDependencies>(text, "attractions.json");
  }
  /// The seeking layer names that survive, in order.
  static std::vector<std::string> Seekers(const AttractionDependencies& table) {
    std::vector<std::string> names;
    for (const auto& a : table.Attractions()) names.push_back(a.TargetLayerName());
    return names;
  }
};

// The dependency that has to survive in both case tables below. Its layer is not the one used by
// the doubtful dependencies, so the two can be told apart by name.
constexpr const char* kValid = R"({"targetType": "shelter", "parameters": {"attractionModifier": 2, "maxDetectionRange": 30}})";

}  // namespace

TEST_F(AttractionTable, DropsEveryDependencyThatCannotBeSearched) {
  struct Case { const char* dependency; bool kept; const char* why; };
  // Keys and layer names must match exactly, so "TargetType" counts as no name at all and
  // "Soldier" as an unknown layer. Weight and radius must both be above zero, and a missing weight
  // is handled like a bad one. A null costs only the dependency it stands in, not the whole file.
  const Case cases[] = {
      {R"({"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", true, "valid"},
      {R"({"targetType": "   ", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "blank name"},
      {R"({"targetType": "", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "empty name"},
      {R"({"parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "no name"},
      {R"({"targetType": null, "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "null name"},
      {R"({"targetType": "dragon", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "no such layer"},
      {R"({"targetType": "Soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "layer names are case-sensitive"},
      {R"({"TargetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}})", false, "key in other case"},
      {R"({"targetType": "soldier", "parameters": {"attractionModifier": 0, "maxDetectionRange": 10}})", false, "weight 0"},
      {R"({"targetType": "soldier", "parameters": {"attractionModifier": -1, "maxDetectionRange": 10}})", false, "negative weight"},
      {R"({"targetType": "soldier", "parameters": {"maxDetectionRange": 10}})", false, "weight missing"},
      {R"({"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 0}})", false, "radius 0"},
      {R"({"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": -3}})", false, "negative radius"},
      {R"({"targetType": "soldier"})", false, "no parameters"},
      {R"({"targetType": "soldier", "parameters": null})", false, "null parameters"},
      {"null", false, "missing entry"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // The case goes in front of the valid dependency. For "null" the list becomes null followed by
    // the shelter entry, and only the shelter is left.
    auto table = Read(std::string(R"({"attractions": [{"targetType": "zombie", "dependencies": [)") + c.dependency +
                      ", " + kValid + "]}]}");
    ASSERT_TRUE(table) << c.why;
    EXPECT_EQ(log.Lines().size(), 0u) << c.why << ": cleaning is silent";
    // The attraction itself stays in each case because the shelter keeps its list from becoming
    // empty.
    ASSERT_EQ(table->Attractions().size(), 1u) << c.why;
    std::vector<std::string> kept;
    for (const auto& d : table->Attractions()[0].Dependencies()) kept.push_back(d.TargetLayerName());
    std::vector<std::string> expected = c.kept ? std::vector<std::string>{"soldier", "shelter"}
                                               : std::vector<std::string>{"shelter"};
    EXPECT_EQ(kept, expected) << c.why;
  }
}

TEST_F(AttractionTable, DropsAttractionsWithoutALayerOrWithoutDependencies) {
  struct Case { const char* attraction; const char* why; };
  // An attraction is judged by what is left of its list after cleaning: in "every dependency
  // dropped" the soldier has no parameters and its neighbour is null, so nothing remains and the
  // attraction goes too. The cases with a bad seeking layer carry a valid dependency, which leaves
  // the name as the only reason for the drop.
  const Case cases[] = {
      {R"({"targetType": "zombie", "dependencies": []})", "empty dependency list"},
      {R"({"targetType": "zombie"})", "no dependency list"},
      {R"({"targetType": "zombie", "dependencies": null})", "null dependency list"},
      {R"({"targetType": "zombie", "dependencies": [{"targetType": "soldier"}, null]})", "every dependency dropped"},
      {R"({"targetType": "ghoul", "dependencies": [)" "{\"targetType\": \"shelter\", \"parameters\": {\"attractionModifier\": 2, \"maxDetectionRange\": 30}}" "]}", "seeking layer unknown"},
      {R"({"targetType": " ", "dependencies": [)" "{\"targetType\": \"shelter\", \"parameters\": {\"attractionModifier\": 2, \"maxDetectionRange\": 30}}" "]}", "blank seeking layer"},
      {R"({"targetType": null, "dependencies": [)" "{\"targetType\": \"shelter\", \"parameters\": {\"attractionModifier\": 2, \"maxDetectionRange\": 30}}" "]}", "null seeking layer"},
      {R"({"TargetType": "zombie", "dependencies": [)" "{\"targetType\": \"shelter\", \"parameters\": {\"attractionModifier\": 2, \"maxDetectionRange\": 30}}" "]}", "key in other case"},
      {"null", "missing entry"},
  };
  for (const Case& c : cases) {
    // The case sits between two good attractions, so removing it from the middle must neither stop
    // the read nor reorder the others.
    auto table = Read(std::string(R"({"attractions": [{"targetType": "soldier", "dependencies": [)") + kValid +
                      "]}, " + c.attraction + ", " + R"({"targetType": "player", "dependencies": [)" + kValid + "]}]}");
    ASSERT_TRUE(table) << c.why;
    EXPECT_EQ(Seekers(*table), (std::vector<std::string>{"soldier", "player"})) << c.why << ": the others keep their order";
  }
}

TEST_F(AttractionTable, ResolvesLayersOnceAndKeepsRepeatsInFileOrder) {
  // The soldier is listed twice with different numbers, the zombie has two attractions, and
  // "unknown" is a key the reader has to ignore.
  auto table = Read(R"({"attractions": [
      {"targetType": "zombie", "unknown": 1, "dependencies": [
          {"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}},
          {"targetType": "shelter", "parameters": {"attractionModifier": 2, "maxDetectionRange": 30}},
          {"targetType": "soldier", "parameters": {"attractionModifier": 4, "maxDetectionRange": 5}}]},
      {"targetType": "zombie", "dependencies": [
          {"targetType": "player", "parameters": {"attractionModifier": 1.5, "maxDetectionRange": 12.5}}]}]})");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->Attractions().size(), 2u) << "nothing is merged";
  const auto& first = table->Attractions()[0];
  EXPECT_EQ(first.TargetLayer(), 18);
  struct Expected { int layer; const char* name; float weight; float radius; };
  const Expected expected[] = {{13, "soldier", 1, 10}, {10, "shelter", 2, 30}, {13, "soldier", 4, 5}};
  ASSERT_EQ(first.Dependencies().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& d = first.Dependencies()[i];
    EXPECT_EQ(d.TargetLayer(), expected[i].layer);
    EXPECT_EQ(d.TargetLayerName(), expected[i].name);
    // Parameters come as a pointer, so this has to hold before the two lines below dereference it.
    ASSERT_NE(d.Parameters(), nullptr);
    EXPECT_FLOAT_EQ(d.Parameters()->AttractionModifier(), expected[i].weight);
    EXPECT_FLOAT_EQ(d.Parameters()->MaxDetectionRange(), expected[i].radius);
  }
  // Three dependencies give only two bits, since both soldier entries set bit 13: 8192 + 1024 =
  // 9216.
  EXPECT_EQ(first.TargetMask(), (1u << 13) | (1u << 10));
  const auto& second = table->Attractions()[1];
  // The second zombie attraction has a mask of its own, holding just the player's layer.
  EXPECT_EQ(second.TargetMask(), 1u << 12);
  EXPECT_FLOAT_EQ(second.Dependencies()[0].Parameters()->MaxDetectionRange(), 12.5f);
}

TEST_F(AttractionTable, EmptyOrKeylessFilesGiveAnEmptyTable) {
  // "Attractions" with a capital is an unknown key, so the list under it is ignored. The read
  // still succeeds in these cases: an empty table is not the same as a failed read.
  for (const char* text : {"{}", R"({"attractions": []})", R"({"attractions": null})", R"({"Attractions": [{"targetType": "zombie"}]})"}) {
    auto table = Read(text);
    ASSERT_TRUE(table) << text;
    EXPECT_EQ(table->Attractions().size(), 0u) << text;
  }
}

TEST_F(AttractionTable, AValueOfTheWrongKindFailsTheReadWithOneLine) {
  struct Case { const char* text; const char* where; };
  // A wrong kind is reported by its path in the JSON, with list positions counted from 0, while
  // text that breaks off is reported by line. In the first case the missing range alone would
  // merely drop the dependency; the string in place of a number fails the whole file.
  for (Case c : {Case{R"({"attractions": [{"targetType": "zombie", "dependencies": [{"targetType": "soldier", "parameters": {"attractionModifier": "big"}}]}]})",
                      "attractions.json: /attractions/0/dependencies/0/parameters/attractionModifier"},
                 Case{R"({"attractions": {"targetType": "zombie"}})", "attractions.json: /attractions: expected a list"},
                 Case{R"([1, 2])", "attractions.json: /: expected an object"},
                 Case{R"({"attractions": [)", "attractions.json:1:"}}) {
    LogCapture log;
    EXPECT_FALSE(Read(c.text)) << c.text;
    // The two counts together mean that there is exactly one error and that it is the one naming
    // the right place.
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_EQ(log.Count(LogLevel::Error, c.where), 1u) << c.text;
  }
}
