/*
 * Checks how a "type" key in JSON picks a concrete class from a registry, and how that object's
 * settings are read and written back. Three small behaviours are registered once for the suite,
 * then read singly through Make or as a mixed list inside a struct. The last test moves to the
 * component registry, which uses the same Describe methods.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/ComponentRegistry.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Log.h"

using namespace platform;

namespace {

// The virtual destructor lets a concrete behaviour be destroyed through a pointer to this base.
struct Behaviour {
  virtual ~Behaviour() = default;
  virtual std::string Say() const = 0;
};

struct Flash : Behaviour {
  float seconds = 0.2f;
  template <class V> void Describe(V& v) { v("seconds", seconds); }
  std::string Say() const override { return "flash " + std::to_string(seconds); }
};

// The "!" appears only once AfterRead has run, so Say() reveals whether the step was called on an
// object held through its base type. shouted is not described and so is neither read nor written.
struct Shout : Behaviour {
  std::string words = "hey";
  bool shouted = false;
  template <class V> void Describe(V& v) { v("words", words); }
  void AfterRead() { shouted = true; }
  std::string Say() const override { return words + (shouted ? "!" : ""); }
};

// Has no Describe at all, which registration and reading must both accept.
struct Quiet : Behaviour {  // nothing to set
  std::string Say() const override { return "..."; }
};

struct Machine {
  std::vector<Typed<Behaviour>> behaviours;
  template <class V> void Describe(V& v) { v("behaviours", behaviours); }
};

class TypeRegistryTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The registry is reached through Instance(), so these
  // names are shared by all tests here.
  static void SetUpTestSuite() {
    auto& r = TypeRegistry<Behaviour>::Instance();
    r.Register<Flash>("Flash");
    r.Register<Shout>("Shout");
    r.Register<Quiet>("Quiet");
  }
};

// Entries keep their order in the list, and an unknown key in a known type is ignored, not treated
// as an error. std::to_string prints six decimals, which is why 0.5 comes out as "0.500000".
TEST_F(TypeRegistryTest, ReadsAListOfMixedTypesWithTheirSettings) {
  auto machine = ReadJsonText<Machine>(R"({"behaviours": [
      {"type": "Shout", "words": "run"},
      {"type": "Flash", "seconds": 0.5, "unknownKey": 1},
      {"type": "Quiet"}]})",
                                       "machine.json");
  ASSERT_TRUE(machine);
  ASSERT_EQ(machine->behaviours.size(), 3u);
  std::vector<std::string> said, types;
  for (auto& b : machine->behaviours) {
    said.push_back(b->Say());
    types.push_back(b.TypeName());
  }
  EXPECT_EQ(said, (std::vector<std::string>{"run!", "flash 0.500000", "..."}));
  EXPECT_EQ(types, (std::vector<std::string>{"Shout", "Flash", "Quiet"}));
}

// Place and problem are matched separately. An error about the entry as a whole is placed at "/",
// while one about a single key names that key, as in /type or /seconds.
TEST_F(TypeRegistryTest, EachBadEntryIsOneErrorLineAndNoResult) {
  struct Case {
    const char* text;
    const char* where;
    const char* problem;
  };
  const Case cases[] = {
      {R"({"type": "Wobble"})", "bad.json: /:", "unknown type \"Wobble\""},
      {R"({"seconds": 1})", "bad.json: /:", "expected an object with a \"type\""},
      {R"({"type": 3})", "bad.json: /type", "expected a string"},
      {R"({"type": "Flash", "seconds": "long"})", "bad.json: /seconds", "expected a number"},
      {R"(["Flash"])", "bad.json: /:", "expected an object"},
  };
  for (const Case& c : cases) {
    LogCapture capture;
    // Every text is well-formed JSON, so parsing succeeds and each error comes from Make.
    auto made = TypeRegistry<Behaviour>::Instance().Make(Json::parse(c.text), "bad.json");
    EXPECT_EQ(made, nullptr) << c.text;
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_EQ(capture.Count(LogLevel::Error, c.where), 1u) << c.text << " -> " << capture.Lines()[0].text;
    EXPECT_EQ(capture.Count(LogLevel::Error, c.problem), 1u) << c.text << " -> " << capture.Lines()[0].text;
  }
  // Inside a list the place names the entry, and the whole file fails.
  LogCapture capture;
  // The valid first entry does not rescue the list; index 1 is the second entry.
  EXPECT_FALSE(ReadJsonText<Machine>(R"({"behaviours": [{"type": "Quiet"}, {"type": "Nope"}]})", "list.json"));
  EXPECT_EQ(capture.Count(LogLevel::Error, "list.json: /behaviours/1: unknown type \"Nope\""), 1u);
}

// Writing back adds the "type" key next to the described settings, so the output equals the input
// and could be read again. Shout's shouted flag stays out of it.
TEST_F(TypeRegistryTest, MakesOneFromADocumentAndWritesTypeAndSettingsBack) {
  auto made = TypeRegistry<Behaviour>::Instance().Make(Json::parse(R"({"type": "Flash", "seconds": 2})"), "one.json");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Say(), "flash 2.000000");
  auto machine = ReadJsonText<Machine>(R"({"behaviours": [{"type": "Shout", "words": "go"}]})", "m.json");
  ASSERT_TRUE(machine);
  Json out = WriteValue(*machine);
  EXPECT_EQ(out, Json::parse(R"({"behaviours": [{"type": "Shout", "words": "go"}]})"));
}

// Overrides a single tick method, which is what the tick mask in the next test is compared
// against.
struct Tagged : Component {
  int level = 1;
  template <class V> void Describe(V& v) { v("level", level); }
  void OnFrameTick() override {}
};

TEST_F(TypeRegistryTest, ComponentsShareTheSameDescription) {
  auto& registry = ComponentRegistry::Instance();
  registry.Register<Tagged>("TypeRegistryTest.Tagged");
  const auto* entry = registry.Find("TypeRegistryTest.Tagged");
  ASSERT_NE(entry, nullptr);
  // Exactly one bit is set: registration works out from the class which ticks it handles, without
  // being told.
  EXPECT_EQ(entry->tickMask, 1u << kFrameTick);
  auto c = registry.Make(*entry);
  EXPECT_EQ(c->TypeName(), "TypeRegistryTest.Tagged");
  // The cast holds because this entry was registered for Tagged. Changing level from its default
  // of 1 shows that Settings reads the live object.
  static_cast<Tagged&>(*c).level = 4;
  EXPECT_EQ(registry.Settings(*c), Json::parse(R"({"level": 4})"));
  registry.Register<Tagged>("TypeRegistryTest.Tagged");  // again: the entry stays where it was
  EXPECT_EQ(registry.Find("TypeRegistryTest.Tagged"), entry);
  EXPECT_EQ(c->TypeName(), "TypeRegistryTest.Tagged");
}

}  // namespace
