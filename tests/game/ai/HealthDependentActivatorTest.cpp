/*
 * Checks which child entities a HealthDependentActivator switches on as the share of hit points
 * left on a Health changes. A table of cases builds a unit from JSON, walks its hit points through
 * a list of steps and compares the children shown with a string of ones and zeros, then turns the
 * activator off and on again. Further tests cover a Health given by reference, a target destroyed
 * midway, and the shipped Shelter template, whose visible effects are read from the shapes below
 * its DamageStages.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/ai/Health.h"
#include "game/ai/HealthDependentActivator.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/visuals/Shape.h"
#include "support/Content.h"
#include "support/Frames.h"

using Kelmont::AI::Health;
using Kelmont::AI::Behaviours::HealthDependentActivator;
using namespace platform;

namespace {

// A unit whose children S0, S1, ... are the entries' targets, listed in the given order; a
// null entry and one without a target are listed too, and must be dropped.
std::string UnitJson(const std::vector<float>& ratios, bool onlyTheLast, const char* healthJson) {
  std::string entries, children;
  for (size_t i = 0; i < ratios.size(); ++i) {
    const std::string id = "s" + std::to_string(i);
    // Each entry ends in a comma because the null entry follows in every case. The children have
    // nothing fixed after them, so they put the comma in front from the second one on.
    entries += R"({"requiredRatio": )" + std::to_string(ratios[i]) + R"(, "target": {"ref": ")" + id + R"("}}, )";
    children += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) + R"(", "id": ")" + id + R"("})";
  }
  // healthJson is pasted straight in front of the activator, so it must be empty or bring its own
  // trailing comma. The entry without a target has ratio 0.3 for a reason: at 49 of 100 it would
  // be the highest one reached, and if it weren't dropped, "only the last" would show no child
  // instead of the one with ratio 0.
  return std::string(R"({"name": "Unit", "components": [)") + healthJson +
         R"({"type": "HealthDependentActivator", "onlyTheLast": )" + (onlyTheLast ? "true" : "false") +
         R"(, "activables": [)" + entries + R"(null, {"requiredRatio": 0.3}]}], "children": [)" + children + "]}";
}

// Which children are shown, in authored order: "010" is the second alone.
std::string Shown(const Entity& unit) {
  std::string s;
  // Reads each child's own flag and not its state in the hierarchy, so the result doesn't depend
  // on whether the unit itself is active.
  for (size_t i = 0; i < unit.ChildCount(); ++i) s += unit.Child(i)->ActiveSelf() ? '1' : '0';
  return s;
}

// Goes through TakeDamage and TakeHeal so that listeners hear of the change as they would in play.
// An equal value becomes a heal of 0, which raises no change.
void SetHitPoints(Health& h, int value) {
  if (value < h.CurrentHealth()) h.TakeDamage(h.CurrentHealth() - value);
  else h.TakeHeal(value - h.CurrentHealth());
}

struct Step {
  int hitPoints;
  const char* shown;
};
// health is the JSON of the unit's Health, or empty for none. atStart and each step's shown have
// one character per ratio, in the order the ratios are listed.
struct Case {
  const char* what;
  std::vector<float> ratios;
  bool onlyTheLast;
  const char* health;
  const char* atStart;
  std::vector<Step> steps;
};

constexpr const char* kHundred = R"({"type": "Health", "maxHealth": 100}, )";

TEST(HealthDependentActivator, ShowsTheEntriesWhoseRatioTheShareOfHitPointsReaches) {
  // An entry is reached when the share is at least its ratio. With ratios 1, 0.5 and 0 at 50 of
  // 100, the second and third are reached: "011" when all are shown, "010" when only the highest
  // is. At 49 just the entry with ratio 0 is left.
  const Case cases[] = {
      {"only the last: the highest reached entry alone", {1, 0.5f, 0}, true, kHundred, "100",
       {{60, "010"}, {50, "010"}, {49, "001"}, {10, "001"}, {0, "001"}, {100, "100"}}},
      {"every reached entry", {1, 0.5f, 0}, false, kHundred, "111",
       {{99, "011"}, {60, "011"}, {50, "011"}, {49, "001"}, {0, "001"}, {75, "011"}}},
      {"ratios outside 0..1 are clamped", {1.5f, -0.2f}, false, kHundred, "11",
       {{99, "01"}, {0, "01"}, {100, "11"}}},
      {"the authored order does not matter", {0, 1, 0.5f}, true, kHundred, "010",
       {{60, "001"}, {50, "001"}, {10, "100"}, {100, "010"}}},
      {"no Health: one is added, with no maximum, so nothing is ever shown", {1, 0.5f, 0}, true, "", "000", {}},
      {"a maximum of 0 hides every entry", {1, 0}, false, R"({"type": "Health", "maxHealth": 0}, )", "00", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::GameWorld game;
    game.world.CreateScene("Test");
    Entity* unit = test::InstantiateJson(game.world, UnitJson(c.ratios, c.onlyTheLast, c.health));
    ASSERT_TRUE(unit);
    Health* health = unit->GetComponent<Health>();
    ASSERT_TRUE(health) << "the activator's entity always carries a Health";
    EXPECT_EQ(Shown(*unit), c.atStart) << "at full hit points";
    for (const Step& s : c.steps) {
      SetHitPoints(*health, s.hitPoints);
      ASSERT_EQ(health->CurrentHealth(), s.hitPoints);
      EXPECT_EQ(Shown(*unit), s.shown) << "at " << s.hitPoints;
    }
    auto* activator = unit->GetComponent<HealthDependentActivator>();
    activator->SetEnabled(false);
    EXPECT_EQ(Shown(*unit), std::string(c.ratios.size(), '0')) << "deactivating the activator hides all";
    // Refilled while the activator is off, for two reasons: the children must stay hidden through
    // the change, and the check after switching it on again expects the full state of atStart.
    SetHitPoints(*health, health->MaxHealth());
    EXPECT_EQ(Shown(*unit), std::string(c.ratios.size(), '0')) << "and it no longer follows the hit points";
    activator->SetEnabled(true);
    EXPECT_EQ(Shown(*unit), c.atStart) << "reactivated: checked again";
  }
}

TEST(HealthDependentActivator, FollowsTheHealthItIsGivenAndSkipsTargetsDestroyedLater) {
  test::GameWorld game;
  game.world.CreateScene("Test");
  Entity* building = test::InstantiateJson(game.world, R"({"name": "Building", "components": [
      {"type": "Health", "maxHealth": 10},
      {"type": "HealthDependentActivator", "onlyTheLast": false, "health": {"ref": "core"},
       "activables": [{"requiredRatio": 0.5, "target": {"ref": "a"}}, {"requiredRatio": 0, "target": {"ref": "b"}}]}],
    "children": [{"name": "A", "id": "a"}, {"name": "B", "id": "b"},
                 {"name": "Core", "components": [{"type": "Health", "id": "core", "maxHealth": 4}]}]})");
  ASSERT_TRUE(building);
  // Children keep their authored order, so index 2 is Core. Its Health of 4 is the one the
  // activator refers to.
  Health* core = building->Child(2)->GetComponent<Health>();
  auto shown = [&] { return std::string{building->Child(0)->ActiveSelf() ? '1' : '0', building->Child(1)->ActiveSelf() ? '1' : '0'}; };
  EXPECT_EQ(shown(), "11");
  // Leaves 1 of 10, a share of 0.1. If this Health counted, A with its ratio of 0.5 would be
  // hidden.
  building->GetComponent<Health>()->TakeDamage(9);
  EXPECT_EQ(shown(), "11") << "the entity's own Health is not the one that counts";
  // Leaves 1 of 4, a share of 0.25: below A's 0.5, but still enough for B's 0.
  core->TakeDamage(3);
  EXPECT_EQ(shown(), "01");
  building->Child(1)->Destroy();
  // The entity is gone only after this flush, so it has to come before the heal that makes the
  // activator go through its entries again.
  game.world.FlushDestroyed();
  core->TakeHeal(3);
  ASSERT_EQ(building->ChildCount(), 2u);
  EXPECT_TRUE(building->Child(0)->ActiveSelf()) << "the destroyed entry is skipped, the other still follows";
}

}  // namespace

namespace {

// The names of the effects that can be seen: entities with a Shape, active in the hierarchy.
std::string VisibleEffects(Entity& stages) {
  std::vector<platform::Shape*> shapes;
  // Inactive children are gathered too; the loop then keeps the shapes whose whole chain of
  // parents is active.
  stages.GetComponentsInChildren<platform::Shape>(shapes, true);
  // A set merges several shapes of one name and sorts the names, so "Cracks Fire Smoke" is
  // alphabetical and says nothing about the order in the tree.
  std::set<std::string> names;
  for (platform::Shape* s : shapes)
    if (s->GetEntity().ActiveInHierarchy()) names.insert(s->GetEntity().Name());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

TEST(HealthDependentActivator, TheShippedShelterShowsItsDamageStagesAsItLosesHitPoints) {
  test::GameWorld game;
  game.world.EmplaceService<ResourceLoader>(KELMONT_CONTENT_DIR);
  game.world.CreateScene("Test");
  // The template's component types must be known before it is loaded.
  test::RegisterAllComponents();
  auto tree = game.world.Resources().LoadTemplate("Kelmont/Sources/Shelter");
  ASSERT_TRUE(tree);
  struct Step { int hitPoints; const char* effects; };
  // The values sit on both sides of each change: nothing at 751 but Smoke at 750, Cracks added
  // between 501 and 500, Fire between 251 and 250. Effects add up, and all three are still there
  // at 0.
  const Step steps[] = {{1000, ""},          {751, ""},
                        {750, "Smoke"},      {501, "Smoke"},
                        {500, "Cracks Smoke"}, {251, "Cracks Smoke"},
                        {250, "Cracks Fire Smoke"}, {1, "Cracks Fire Smoke"}, {0, "Cracks Fire Smoke"}};
  // The second instance comes from the template's prepared form: its references are its own.
  for (int instance = 0; instance < 2; ++instance) {
    SCOPED_TRACE(instance);
    Entity* shelter = Instantiate(game.world, *tree);
    ASSERT_TRUE(shelter);
    Entity* stages = shelter->FindChild("DamageStages");
    ASSERT_TRUE(stages);
    Health* health = shelter->GetComponent<Health>();
    ASSERT_EQ(health->MaxHealth(), 1000);
    for (const Step& s : steps) {
      SetHitPoints(*health, s.hitPoints);
      ASSERT_EQ(health->CurrentHealth(), s.hitPoints);
      EXPECT_EQ(VisibleEffects(*stages), s.effects) << "at " << s.hitPoints << " of 1000";
    }
    // The last step left the shelter at 0. Coming back into play refills its Health, so every
    // damage effect has to be gone again.
    shelter->SetActive(false);
    shelter->SetActive(true);
    EXPECT_EQ(VisibleEffects(*stages), "") << "back whole when it comes back";
  }
}

}  // namespace
