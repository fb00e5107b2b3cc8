/*
 * Tests how a component's described fields become editable setting rows, how an edit addressed by
 * JSON pointer is written back, and how units are counted per layer. A probe component with known
 * defaults is created from JSON in a fresh world for each test. Tests then compare the rows, or
 * the probe's own fields after a write, with those defaults.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/debug/SettingRows.h"
#include "game/ai/Health.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/math/Vector.h"
#include "support/Content.h"
#include "support/Frames.h"

using namespace platform;
using app::debug::SettingRow;
using Kind = SettingRow::Kind;

namespace {

// A component with one setting of each shape content has.
struct Probe : Component {
  // The tests compare against these defaults directly, so changing one means changing the
  // expectations below.
  float speed = 1.5f;
  int count = 3;
  bool loud = false;
  std::string title = "probe";
  Vector3 offset{1, 2, 3};
  std::vector<int> steps{4, 5, 6, 7, 8};
  Ref<Entity> other;
  template <class V> void Describe(V& v) {
    // These names become the row pointers: "speed" is reached as "/speed", and the members of
    // "steps" as "/steps/0" to "/steps/4".
    v("speed", speed);
    v("count", count);
    v("loud", loud);
    v("title", title);
    v("offset", offset);
    v("steps", steps);
    v("other", other);
  }
};

class SettingRowsTest : public ::testing::Test {
 protected:
  SettingRowsTest() {
    // The type must be registered before the JSON below names it.
    ComponentRegistry::Instance().Register<Probe>("SettingsProbe");
    world.CreateScene("Test");
    entity = test::InstantiateJson(world, R"({"name": "Probe", "components": [{"type": "SettingsProbe"}]})");
    probe = entity->GetComponent<Probe>();
  }
  // Reads the component anew on each call, so rows taken after an edit show the edited values.
  std::vector<SettingRow> Rows() { return app::debug::SettingRows(ComponentRegistry::Instance().Settings(*probe)); }
  // The result points into `rows`, so it is valid only as long as that vector is.
  const SettingRow* Row(const std::vector<SettingRow>& rows, const std::string& pointer) {
    for (const SettingRow& r : rows)
      if (r.pointer == pointer) return &r;
    return nullptr;
  }

  // Declared before `world`, which refers into it; members are initialised in this order.
  test::GameWorld game;
  World& world = game.world;
  Entity* entity = nullptr;
  Probe* probe = nullptr;
};

TEST_F(SettingRowsTest, EverySettingIsARowOfItsKindAndOnlyReferencesAreFixed) {
  auto rows = Rows();
  struct Expected { const char* pointer; Kind kind; int depth; bool editable; };
  for (auto e : {Expected{"/speed", Kind::Number, 0, true}, {"/count", Kind::Integer, 0, true}, {"/loud", Kind::Bool, 0, true},
                 {"/title", Kind::Text, 0, true}, {"/offset", Kind::Vector, 0, true}, {"/steps", Kind::Group, 0, true},
                 {"/steps/4", Kind::Integer, 1, true}, {"/other", Kind::Fixed, 0, false}}) {
    SCOPED_TRACE(e.pointer);
    const SettingRow* row = Row(rows, e.pointer);
    // Stops the test on a missing row, which the checks below would otherwise dereference.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kind, e.kind);
    EXPECT_EQ(row->depth, e.depth);
    EXPECT_EQ(row->editable, e.editable);
  }
  EXPECT_EQ(Row(rows, "/steps/4")->label, "[4]");
  // Indices count from zero, so "/steps/4" is the fifth member, 8.
  EXPECT_EQ(Row(rows, "/steps/4")->value, 8);
  EXPECT_EQ(Row(rows, "/offset")->value, Json::parse("[1, 2, 3]"));
  // The list's own row is one of the seven, so its five members bring the total to twelve.
  EXPECT_EQ(rows.size(), 7u + 5u) << "seven fields and the five members of the list";
  // A group is followed by its members before the next field.
  size_t steps = 0;
  while (rows[steps].pointer != "/steps") ++steps;
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(rows[steps + i].depth, 1);
}

TEST_F(SettingRowsTest, AnEditIsWrittenBackIntoTheComponentThroughItsReader) {
  EXPECT_TRUE(app::debug::WriteSetting(*probe, "/speed", 4.25));
  EXPECT_TRUE(app::debug::WriteSetting(*probe, "/loud", true));
  EXPECT_TRUE(app::debug::WriteSetting(*probe, "/title", "renamed"));
  EXPECT_TRUE(app::debug::WriteSetting(*probe, "/offset", Json::parse("[0, -1, 9.5]")));
  // Replaces the second member, 5, and must leave its neighbours alone.
  EXPECT_TRUE(app::debug::WriteSetting(*probe, "/steps/1", 50));
  EXPECT_FLOAT_EQ(probe->speed, 4.25f);
  EXPECT_TRUE(probe->loud);
  EXPECT_EQ(probe->title, "renamed");
  EXPECT_EQ(probe->offset, Vector3(0, -1, 9.5f));
  EXPECT_EQ(probe->steps, (std::vector<int>{4, 50, 6, 7, 8})) << "one member edited, the others kept";
  EXPECT_EQ(probe->count, 3) << "fields not edited are left alone";
  // And the rows show the new values.
  EXPECT_EQ(Row(Rows(), "/steps/1")->value, 50);
}

TEST_F(SettingRowsTest, AValueTheReaderRefusesLeavesTheComponentAsItWasWithOneErrorLine) {
  struct Case { const char* pointer; Json value; };
  // In turn: text for an integer, a fraction for an integer, text for a list member, an unknown
  // field, a reference, which is not editable, and a string that is no JSON pointer.
  for (const Case& c : {Case{"/count", "many"}, {"/count", 2.5}, {"/steps/2", "x"}, {"/nothing", 1}, {"/other", nullptr},
                        {"not a pointer", 1}}) {
    SCOPED_TRACE(std::string(c.pointer) + " = " + c.value.dump());
    // A new capture for each case, so every refusal is held to its own single error line.
    LogCapture log;
    EXPECT_FALSE(app::debug::WriteSetting(*probe, c.pointer, c.value));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
  // Checked after all the cases, so a partial write by any of them to these two fields would show
  // here.
  EXPECT_EQ(probe->count, 3);
  EXPECT_EQ(probe->steps, (std::vector<int>{4, 5, 6, 7, 8}));
}

TEST_F(SettingRowsTest, AGameComponentsEditTakesEffect) {
  Entity* unit = test::InstantiateJson(world, R"({"name": "Unit", "components": [{"type": "Health", "maxHealth": 10}]})");
  auto* health = unit->GetComponent<Kelmont::AI::Health>();
  ASSERT_TRUE(app::debug::WriteSetting(*health, "/maxHealth", 500));
  // Healing far beyond both limits tells them apart: health ends at 500 only if the component
  // works with the edited maximum and not the 10 it was created with.
  health->TakeHeal(1000);
  EXPECT_EQ(health->CurrentHealth(), 500);
}

TEST_F(SettingRowsTest, UnitsAreCountedPerLayerWhileActive) {
  for (const char* layer : {"soldier", "soldier", "zombie"})
    test::InstantiateJson(world, std::string(R"({"name": "U", "layer": ")") + layer +
                                     R"(", "components": [{"type": "Health", "maxHealth": 5}, {"type": "Target"}]})");
  Entity* hidden = test::InstantiateJson(world, R"({"name": "U", "layer": "zombie", "components": [{"type": "Target"}]})");
  // Has the layer but no components, so it must not count as a unit.
  test::InstantiateJson(world, R"({"name": "Scenery", "layer": "zombie"})");
  // Of the three entities on the zombie layer, this one is now inactive and the scenery is no
  // unit, which leaves the one expected below.
  hidden->SetActive(false);
  auto counts = app::debug::UnitsPerLayer(world);
  EXPECT_EQ(counts[13], 2);
  EXPECT_EQ(counts[18], 1);
}

}  // namespace
