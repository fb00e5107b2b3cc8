/*
 * Follows content from JSON text to live entities: text is parsed, read into plain structs through
 * their Describe methods and, for entity templates, loaded by name and instantiated into a world.
 * The small types near the top record when their AfterRead and OnCreate steps ran, which lets the
 * tests check order as well as values. Tests of bad input typically open a fresh LogCapture per
 * case, then expect an empty result and a single error naming the place. Template tests share a
 * fixture that registers the component type and sets up the loader and scene before loading
 * anything.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include <fstream>

#include "platform/content/ComponentRegistry.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/content/JsonRead.h"
#include "platform/content/JsonRefs.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// Has a plain value, a single reference, a list of references and an optional one, so each form
// can be set from a template. The names passed in Describe are the JSON keys. createdWithPartner
// is left out of Describe, so content cannot set it; it turns true only if partner already
// resolves when OnCreate runs.
struct Probe : Component {
  float speed = 1;
  int count = 0;
  std::string label = "default";
  Ref<Probe> partner;
  std::vector<Ref<Probe>> crew;
  std::optional<Ref<Probe>> backup;
  bool createdWithPartner = false;
  template <class V> void Describe(V& v) {
    v("speed", speed);
    v("count", count);
    v("label", label);
    v("partner", partner);
    v("crew", crew);
    v("backup", backup);
  }
  // References are resolved before any creation step runs.
  void OnCreate() override { createdWithPartner = static_cast<bool>(partner); }
};

// Data classes: after-read steps run children first, and may drop entries.
std::vector<std::string> g_afterRead;
// The default of -1 matters: an entry written as {} keeps it, and Tree then treats the negative
// value as one to drop.
struct Leaf {
  int value = -1;
  template <class V> void Describe(V& v) { v("value", value); }
  void AfterRead() { g_afterRead.push_back("leaf" + std::to_string(value)); }
};
struct Tree {
  std::string name = "none";
  float weight = 1.5f;
  std::vector<Leaf> leaves;
  template <class V> void Describe(V& v) {
    v("name", name);
    v("weight", weight);
    v("leaves", leaves);
  }
  // By this point every leaf has already logged itself, so a leaf erased here still shows up in
  // g_afterRead.
  void AfterRead() {
    g_afterRead.push_back("tree");
    std::erase_if(leaves, [](const Leaf& l) { return l.value < 0; });
  }
};

class ContentTest : public ::testing::Test {
 protected:
  // Runs anew for each test, so Probe is registered under the same name many times in one process;
  // the registry has to accept that. The scene is needed because the tests read ActiveScene() and
  // instantiate into it.
  ContentTest() {
    ComponentRegistry::Instance().Register<Probe>("Probe");
    world.EmplaceService<ResourceLoader>(KELMONT_TEST_FIXTURES "/content");
    world.CreateScene("Test");
  }
  World world;
};

TEST(JsonReading, FillsByExactNameKeepsDefaultsAndRunsAfterReadBottomUp) {
  // The log is global and would otherwise carry entries over from an earlier read.
  g_afterRead.clear();
  auto tree = ReadJsonText<Tree>(R"({"name": "oak", "Weight": 9, "extra": [1],
                                     "leaves": [{"value": 1}, {"value": -5}, {}]})", "tree.json");
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->name, "oak");
  EXPECT_FLOAT_EQ(tree->weight, 1.5f) << "keys are case-sensitive";
  // Three leaves are read with values 1, -5 and the default -1; the tree's own step erases the two
  // negative ones.
  ASSERT_EQ(tree->leaves.size(), 1u);
  EXPECT_EQ(g_afterRead, (std::vector<std::string>{"leaf1", "leaf-5", "leaf-1", "tree"}));
}

// Places are written as slash-separated paths with zero-based list indices when the JSON is well
// formed but of the wrong kind, and as line:column when it cannot be parsed. In the third case
// "oops" follows two spaces on the third line, hence 3:3.
TEST(JsonReading, ErrorsNameFileAndPlaceAndGiveNothing) {
  struct Case { const char* text; const char* fragment; };
  for (Case c : {Case{R"({"leaves": [{"value": "x"}]})", "tree.json: /leaves/0/value: expected a whole number"},
                 Case{R"({"name": 5})", "tree.json: /name: expected a string"},
                 Case{"{\n  \"name\": \"a\",\n  oops\n}", "tree.json:3:3: malformed JSON"},
                 Case{R"({"leaves": {"value": 1}})", "/leaves: expected a list"}}) {
    LogCapture capture;
    EXPECT_FALSE(ReadJsonText<Tree>(c.text, "tree.json")) << c.text;
    // Checked with ASSERT because the next line indexes Lines()[0], which needs at least one
    // captured line.
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_NE(capture.Lines()[0].text.find(c.fragment), std::string::npos) << capture.Lines()[0].text;
  }
}

// Each numeric field has its own bounds, so a check written for one type cannot pass for all of
// them. Vector3 and Color are read from lists, and their errors name the element's index.
struct Ranges {
  int count = 0;
  int64_t big = 0;
  uint8_t small = 0;
  float weight = 0;
  Vector3 at;
  Color tint;
  LayerMaskField mask;
  template <class V> void Describe(V& v) {
    v("count", count);
    v("big", big);
    v("small", small);
    v("weight", weight);
    v("at", at);
    v("tint", tint);
    v("mask", mask);
  }
};

// Most integers here lie just one past a bound, such as 256 for a uint8_t. 1099511627776 is 2^40,
// whose low 32 bits are zero, so plain truncation would quietly give 0. 1e39 fits a double but not
// a float and is caught at the field; 1e400 does not even fit a double, so the parser rejects it
// and the error carries line and column instead of a path.
TEST(JsonReading, ANumberOutsideItsFieldsRangeFailsTheReadInsteadOfWrapping) {
  struct Case { const char* text; const char* fragment; };
  for (Case c : {Case{R"({"count": 2147483648})", "r.json: /count: value 2147483648 out of range"},
                 Case{R"({"count": -2147483649})", "/count: value -2147483649 out of range"},
                 Case{R"({"count": 1099511627776})", "/count: value 1099511627776 out of range"},
                 Case{R"({"big": 9223372036854775808})", "/big: value 9223372036854775808 out of range"},
                 Case{R"({"small": 256})", "/small: value 256 out of range"},
                 Case{R"({"small": -1})", "/small: value -1 out of range"},
                 Case{R"({"weight": 1e39})", "/weight: value 1e+39 out of range"},
                 Case{R"({"at": [0, -3.5e38, 0]})", "/at/1: value -3.5e+38 out of range"},
                 Case{R"({"tint": [1, 1, 1e300]})", "/tint/2: value 1e+300 out of range"},
                 Case{R"({"mask": 4294967296})", "/mask: value 4294967296 out of range"},
                 Case{R"({"weight": 1e400})", "r.json:1:12: malformed JSON (number overflow parsing '1e400')"}}) {
    LogCapture capture;
    EXPECT_FALSE(ReadJsonText<Ranges>(c.text, "r.json")) << c.text;
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_NE(capture.Lines()[0].text.find(c.fragment), std::string::npos) << capture.Lines()[0].text;
  }
  // The extremes themselves read exactly.
  auto edges = ReadJsonText<Ranges>(R"({"count": -2147483648, "big": -9223372036854775808, "small": 255,
                                        "weight": 3.4e38, "mask": -1})", "r.json");
  ASSERT_TRUE(edges);
  EXPECT_EQ(edges->count, std::numeric_limits<int>::min());
  EXPECT_EQ(edges->big, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(edges->small, 255);
  EXPECT_FLOAT_EQ(edges->weight, 3.4e38f);
  // A mask accepts -1 as shorthand for all 32 bits set, although the uint8_t field above refuses
  // the same number.
  EXPECT_EQ(edges->mask.value, 0xFFFFFFFFu);
  auto top = ReadJsonText<Ranges>(R"({"count": 2147483647})", "r.json");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->count, std::numeric_limits<int>::max());
}

/// `depth` objects, each holding the next under `key` in a one-entry list.
std::string NestedText(const char* key, int depth) {
  std::string text;
  // Depth 2 with key "kids" gives {"kids": [{"kids": [{}]}]}: the innermost {} makes one object
  // more than depth.
  for (int i = 0; i < depth; ++i) text += std::string("{\"") + key + "\": [";
  text += "{}";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

// Holds a list of itself, so reading it recurses once per level of the text.
struct Node {
  std::vector<Node> kids;
  template <class V> void Describe(V& v) { v("kids", kids); }
};

// The depth of 20000 stands for input that would exhaust the stack if reading recursed without a
// bound. The path in the error is shortened in the middle, so the message stays short however deep
// the data goes.
TEST(JsonReading, DataNestedBeyondTheLimitIsOneErrorNotAStackOverflow) {
  LogCapture capture;
  EXPECT_FALSE(ReadJsonText<Node>(NestedText("kids", 20000), "deep.json"));
  ASSERT_EQ(capture.Count(LogLevel::Error), 1u);
  EXPECT_EQ(capture.Count(LogLevel::Error, "deep.json: /kids/0/kids/0/kids/0/.../kids/0/kids/0/kids/0: nested more than 64 deep"), 1u)
      << capture.Lines()[0].text;
  // A list and an object per level: 32 levels are the most the limit lets through.
  EXPECT_TRUE(ReadJsonText<Node>(NestedText("kids", kMaxNestingDepth / 2 - 1), "deep.json"));
  // Lists and objects both count here. With a limit of 64, 31 wraps make 31 lists and 32 objects,
  // 63 levels in all, and pass; 32 wraps make 65 and fail.
  EXPECT_FALSE(ReadJsonText<Node>(NestedText("kids", kMaxNestingDepth / 2), "deep.json"));
}

TEST_F(ContentTest, EntityChildrenNestedBeyondTheLimitAreOneErrorAndNothingHalfMade) {
  // Dereferences the parsed document directly, so it relies on ParseJson accepting even 20000
  // levels. The limit is therefore met in Instantiate, not in parsing.
  auto deep = [](int depth) {
    auto doc = ParseJson(NestedText("children", depth), "deep.entity.json");
    return EntityTemplate{"Deep", "deep.entity.json", std::move(*doc)};
  };
  size_t roots = world.ActiveScene()->RootCount();
  {
    LogCapture capture;
    EXPECT_EQ(Instantiate(world, deep(20000)), nullptr);
    // Destruction is deferred until a flush, so the root count is compared only after anything
    // marked for removal is gone.
    world.FlushDestroyed();
    EXPECT_EQ(world.ActiveScene()->RootCount(), roots);
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u);
    EXPECT_EQ(capture.Count(LogLevel::Error, "deep.entity.json: /children/0/children/0/children/0/"), 1u);
    EXPECT_EQ(capture.Count(LogLevel::Error, "nested more than 64 deep"), 1u) << capture.Lines()[0].text;
  }
  LogCapture capture;
  // Only entities count towards this limit, not the lists between them: 63 nested children below
  // the root make 64 entities, exactly the limit.
  Entity* e = Instantiate(world, deep(kMaxNestingDepth - 1));
  ASSERT_TRUE(e) << "a tree as deep as the limit builds";
  int depth = 0;
  // Walks down the only child at each level until an entity without one is reached, counting the
  // steps.
  for (; e->ChildCount() == 1; e = e->Child(0)) ++depth;
  EXPECT_EQ(depth, kMaxNestingDepth - 1);
  EXPECT_EQ(capture.Count(LogLevel::Error), 0u);
}

// Pair holds two probes that refer to each other, so whichever is built first needs a reference to
// something not yet built. Resolving therefore has to wait until the whole tree exists, yet still
// come before OnCreate.
TEST_F(ContentTest, TemplatesInstantiateWithSettingsAndLocalReferences) {
  auto tree = world.Resources().LoadTemplate("Kelmont/Sources/Pair");
  ASSERT_TRUE(tree);
  Entity* root = Instantiate(world, *tree);
  ASSERT_TRUE(root);
  auto* first = root->GetComponent<Probe>();
  Entity* child = root->FindChild("Child");
  ASSERT_TRUE(first && child);
  auto* second = child->GetComponent<Probe>();
  EXPECT_FLOAT_EQ(first->speed, 2.5f);
  EXPECT_EQ(first->count, 4);
  EXPECT_EQ(first->label, "one");
  EXPECT_EQ(second->label, "default");
  EXPECT_EQ(first->partner.Get(), second);
  EXPECT_EQ(second->partner.Get(), first) << "an entity id resolves to its component of the field's kind";
  EXPECT_TRUE(first->createdWithPartner);
  ASSERT_EQ(first->crew.size(), 2u);
  EXPECT_EQ(first->crew[0].Get(), second) << "references inside lists resolve too";
  EXPECT_EQ(first->crew[1].Get(), first);
  ASSERT_TRUE(first->backup.has_value());
  EXPECT_EQ(first->backup->Get(), second);
  EXPECT_FALSE(child->ActiveSelf());
  EXPECT_EQ(root->Position(), Vector3(1, 2, 3));
  // Loading the same name again gives back the same template, not an equal copy read afresh.
  EXPECT_EQ(world.Resources().LoadTemplate("Kelmont/Sources/Pair"), tree) << "cached";

  Entity* holder = Instantiate(world, *world.Resources().LoadTemplate("Kelmont/Sources/Nested"));
  ASSERT_TRUE(holder);
  Entity* inner = holder->FindChild("Inner");
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->LocalPosition(), Vector3(5, 0, 0));
  // A template nested inside another keeps its local references working, while its position comes
  // out as the holder's placement.
  EXPECT_TRUE(inner->GetComponent<Probe>()->partner);
}

// Guards against resolved references being stored back into the shared template: the second and
// third instances would then point at the parts of the first. All three are built before any is
// checked, so a later build that disturbed an earlier one would show too.
TEST_F(ContentTest, EveryInstanceOfAKeptTemplateRefersToItsOwnParts) {
  auto holder = world.Resources().LoadTemplate("Kelmont/Sources/Nested");
  ASSERT_TRUE(holder);
  std::vector<Entity*> instances;
  for (int i = 0; i < 3; ++i) instances.push_back(Instantiate(world, *holder, Vector3(float(i), 0, 0), Quaternion()));
  for (Entity* h : instances) {
    ASSERT_TRUE(h);
    Entity* inner = h->FindChild("Inner");
    ASSERT_TRUE(inner);
    Entity* child = inner->FindChild("Child");
    auto* first = inner->GetComponent<Probe>();
    auto* second = child->GetComponent<Probe>();
    EXPECT_EQ(first->partner.Get(), second);
    EXPECT_EQ(second->partner.Get(), first);
    ASSERT_EQ(first->crew.size(), 2u);
    EXPECT_EQ(first->crew[0].Get(), second);
    EXPECT_EQ(first->crew[1].Get(), first);
    EXPECT_EQ(first->backup->Get(), second);
    EXPECT_EQ(inner->LocalPosition(), Vector3(5, 0, 0)) << "the holder's placement of its nested template";
    EXPECT_FALSE(child->ActiveSelf());
  }
  EXPECT_EQ(instances[2]->Position(), Vector3(2, 0, 0));

  // A template that fails while its settings are read fails again, with its line, each time.
  auto wrong = world.Resources().LoadTemplate("Kelmont/Sources/WrongType");
  // The template itself loads, since the wrong type is noticed only when the settings are read
  // into a component. The second pass shows that a first failure is not remembered in a way that
  // hides the error.
  for (int i = 0; i < 2; ++i) {
    LogCapture capture;
    EXPECT_EQ(Instantiate(world, *wrong), nullptr);
    EXPECT_EQ(capture.Count(LogLevel::Error, "expected a number"), 1u);
  }
}

// Bad content can be noticed at loading or at instantiation; WrongType, for one, loads and then
// fails to build. Each case runs both stages under one capture, so a stage that repeated the
// other's error would break the count of one.
TEST_F(ContentTest, BadContentGivesOneErrorLineAndNothingHalfMade) {
  struct Case { const char* name; const char* fragment; };
  for (Case c : {Case{"WrongType", "/components/0/speed: expected a number"},
                 Case{"UnknownType", "unknown component type \"NoSuchThing\""},
                 Case{"BadRef", "no entity or component with id \"nobody\""},
                 Case{"Malformed", "Malformed.entity.json:3:38: malformed JSON"},
                 Case{"Overflow", "Overflow.entity.json:3:47: malformed JSON (number overflow parsing '1e400')"},
                 Case{"SelfNested", "nest too deeply"},
                 Case{"Absent", "not found"}}) {
    LogCapture capture;
    size_t roots = world.ActiveScene()->RootCount();
    auto tree = world.Resources().LoadTemplate(std::string("Kelmont/Sources/") + c.name);
    // Skips building when loading has already failed, so both kinds of failure end in a null
    // entity.
    Entity* e = tree ? Instantiate(world, *tree) : nullptr;
    world.FlushDestroyed();
    EXPECT_EQ(e, nullptr) << c.name;
    EXPECT_EQ(world.ActiveScene()->RootCount(), roots) << c.name;
    ASSERT_EQ(capture.Count(LogLevel::Error), 1u) << c.name;
    EXPECT_NE(capture.Lines()[0].text.find(c.fragment), std::string::npos) << capture.Lines()[0].text;
  }
}

// Refusal depends on the form of the name, not on where it ends up: "Kelmont/../../content/build"
// leads back to a file inside the root and is still refused.
TEST_F(ContentTest, NamesThatLeaveTheContentRootAreRefused) {
  auto& loader = world.Resources();
  for (const char* name : {"../build", "Kelmont/../../content/build", "/etc/passwd", "", "Kelmont\\..\\x"}) {
    LogCapture capture;
    EXPECT_FALSE(loader.LoadText(name)) << name;
    EXPECT_EQ(capture.Count(LogLevel::Error, "refused"), 1u) << name;
  }
  // The plain name does load, so the refusals above are not just a file that could not be found.
  EXPECT_TRUE(loader.LoadText("build"));
}

// Completion is delivered from StepFrame, so a caller can still finish its own setup after asking
// for the load. The callback writes to a local by reference, which is sound here because the frame
// is stepped before the test returns.
TEST_F(ContentTest, AsynchronousTemplateLoadsCompleteOnALaterFrame) {
  int completions = 0;
  auto request = world.Resources().LoadTemplateAsync("Kelmont/Sources/Pair", [&](const TemplateRequest& r) {
    ++completions;
    EXPECT_TRUE(r.asset);
  });
  EXPECT_FALSE(request->isDone);
  world.StepFrame(test::kFrame);
  EXPECT_TRUE(request->isDone);
  EXPECT_EQ(completions, 1);
  LogCapture capture;
  auto missing = world.Resources().LoadTemplateAsync("Kelmont/Sources/Absent");
  world.StepFrame(test::kFrame);
  // A failed load also finishes; callers have to look at asset, since isDone alone does not mean
  // success.
  EXPECT_TRUE(missing->isDone);
  EXPECT_FALSE(missing->asset);
}

TEST(ParseJsonTest, ProblemsAreReportedAtTheirLineAndColumn) {
  struct Case { const char* text; const char* where; };
  for (Case c : {Case{"{\n  \"a\": 1,\n  \"b\": ]\n}\n", "t:3:8:"}, Case{"{\n  \"a\": 1,\n", "t:3:1:"},
                 Case{"", "t:1:1:"}}) {
    std::string problem;
    EXPECT_FALSE(ParseJson(c.text, "t", &problem));
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(problem.rfind(c.where, 0), 0u) << c.text << " gave " << problem;
  }
}

}  // namespace
