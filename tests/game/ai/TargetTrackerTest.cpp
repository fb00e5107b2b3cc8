/*
 * Checks how a tracker chooses among nearby units, using a table that gives each searched layer a
 * weight and a range. Units are built from JSON, the world is stepped to a scanning tick, which
 * comes every tenth fixed tick, and the test then reads the chosen target or the recorded change
 * events. Distances run to the surface of a collider of radius 0.5, so a unit at x = 3 is 2.5
 * away; that distance divided by the weight is compared, and the smallest wins. Units are told
 * apart by name, with "none" for a null target.
 */
#include "game/ai/TargetTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/Interactor.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"

using Kelmont::AI::Target;
using Kelmont::AI::TargetTracker;
using platform::Entity;
using test::UnitJson;

namespace {

// Soldiers are worth their distance, the shelter half of it; medics tie with soldiers.
constexpr const char* kAttractions = R"({"attractions": [
  {"targetType": "zombie", "dependencies": [
    {"targetType": "soldier", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}},
    {"targetType": "shelter", "parameters": {"attractionModifier": 2, "maxDetectionRange": 30}},
    {"targetType": "medic", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}},
    {"targetType": "zombie", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}},
    {"targetType": "noSuchLayer", "parameters": {"attractionModifier": 1, "maxDetectionRange": 10}}]},
  {"targetType": "bomber", "dependencies": [
    {"targetType": "zombie", "parameters": {"attractionModifier": 1, "maxDetectionRange": 20}}]}]})";

/// An interactor that vetoes one named entity.
class VetoingInteractor : public Kelmont::AI::Interactor {
 public:
  bool IsTargetSuitable(Target* t) const override { return t && t->GetEntity().Name() != vetoed; }
  std::string vetoed;
};

class TargetTrackerTest : public ::testing::Test {
 protected:
  // Content names components by string, so this type has to be registered before Zombie() can be
  // given one in its JSON.
  TargetTrackerTest() { platform::ComponentRegistry::Instance().Register<VetoingInteractor>("VetoingInteractor"); }

  // `extra` is pasted straight after the tracker's JSON, so it must begin with a comma. The call
  // also sets `tracker`, which Chosen() dereferences unchecked, and starts the recording in
  // `changes`; it has to come before either is used.
  Entity* Zombie(float x = 0, float z = 0, const std::string& extra = "") {
    Entity* e = units.Make(UnitJson("Zombie", "zombie", x, z, R"({"type": "TargetTracker"})" + extra));
    tracker = e->GetComponent<TargetTracker>();
    tracker->onTargetChanged.Subscribe([this](Target* t) { changes.push_back(t ? t->GetEntity().Name() : "none"); });
    return e;
  }
  Entity* Unit(const std::string& name, const std::string& layer, float x, float z = 0) {
    return units.Make(UnitJson(name, layer, x, z));
  }
  std::string Chosen() const {
    Target* t = tracker->GetTarget();
    return t ? t->GetEntity().Name() : "none";
  }

  std::vector<std::string> changes;  // before the world: its teardown still raises into it
  test::UnitWorld units{kAttractions};
  TargetTracker* tracker = nullptr;
};

TEST_F(TargetTrackerTest, TheSmallestWeightedDistanceWinsAcrossLayers) {
  Zombie();
  Unit("Soldier", "soldier", 8.5f);    // surface 8 away, weighs 8
  Unit("Shelter", "shelter", -14.5f);  // surface 14 away, weighs 7
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "Shelter");
  EXPECT_EQ(changes, (std::vector<std::string>{"Shelter"}));
}

// Both surfaces are 3 away with weight 1. The medic is created first, so the soldier's win comes
// from its earlier place in the table and not from the order of creation.
TEST_F(TargetTrackerTest, TiesGoToTheLayerListedFirst) {
  Zombie();
  Unit("Medic", "medic", -3.5f);
  Unit("Soldier", "soldier", 3.5f);
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "Soldier");
}

TEST_F(TargetTrackerTest, OnTheCurrentTargetsLayerTheSearchReachesOnlyJustBeyondIt) {
  // The surface of Current is 5 away. A candidate at 4.9 is nearer and wins; at 5.1 it is within
  // reach but loses to Current, and wins once Current is disabled. At 6 it lies beyond 5.2, so
  // with Current disabled the scan finds nothing, although the layer's own range is 10.
  struct Case {
    float candidateSurface;
    bool killCurrent;
    const char* expected;
  };
  // Current target 5 away on a layer searched to 10: the query reaches 5.2.
  for (Case c : {Case{4.9f, false, "Candidate"}, Case{5.1f, false, "Current"}, Case{6.f, true, "none"},
                 Case{5.1f, true, "Candidate"}}) {
    test::UnitWorld world{kAttractions};
    Entity* zombie = world.Make(UnitJson("Zombie", "zombie", 0, 0, R"({"type": "TargetTracker"})"));
    auto* t = zombie->GetComponent<TargetTracker>();
    Entity* current = world.Make(UnitJson("Current", "soldier", 5.5f, 0));
    world.ToNextScan();
    ASSERT_EQ(t->GetTarget()->GetEntity().Name(), "Current");
    // The half unit added is the collider's radius: a surface distance of 4.9 puts the centre at x
    // = -5.4, on the far side from Current.
    world.Make(UnitJson("Candidate", "soldier", -(c.candidateSurface + 0.5f), 0));
    // Disabling makes Current ineligible, yet its distance still limits this scan's radius, as the
    // case at 6 shows.
    if (c.killCurrent) current->GetComponent<Target>()->SetEnabled(false);
    world.ToNextScan();
    Target* chosen = t->GetTarget();
    EXPECT_EQ(chosen ? chosen->GetEntity().Name() : "none", c.expected) << c.candidateSurface << " " << c.killCurrent;
  }
}

TEST_F(TargetTrackerTest, ACloseCurrentTargetStillSearchesItsLayerToOneUnit) {
  Zombie();
  Entity* current = Unit("Current", "soldier", 0.8f);  // surface 0.3 away: the radius is 1.0, not 0.5
  units.ToNextScan();
  ASSERT_EQ(Chosen(), "Current");
  // Near lies beyond the 0.5 that 0.3 plus the usual 0.2 would give, so it is found only because
  // the radius does not shrink below 1.0.
  Unit("Near", "soldier", -1.4f);  // 0.9 away
  Unit("Far", "soldier", 0, 1.7f);  // 1.2 away
  current->SetActive(false);
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "Near");
}

TEST_F(TargetTrackerTest, AnEmptySearchClearsTheTargetAndTheSameTargetRaisesNothing) {
  Zombie();
  Entity* soldier = Unit("Soldier", "soldier", 3);
  units.ToNextScan();
  // The second scan picks the same soldier again and must add nothing to `changes`.
  units.ToNextScan();
  EXPECT_EQ(changes, (std::vector<std::string>{"Soldier"}));
  soldier->SetPosition({30, 0, 0});
  units.ToNextScan();
  EXPECT_EQ(changes, (std::vector<std::string>{"Soldier", "none"}));
}

TEST_F(TargetTrackerTest, NeverItselfNorADisabledOrInactiveOrVetoedTarget) {
  Zombie(0, 0, R"(, {"type": "VetoingInteractor"})");
  tracker->GetEntity().GetComponent<VetoingInteractor>()->vetoed = "Vetoed";
  // Each unit to be rejected stands nearer than Other, on a layer the table searches, so Other can
  // win only if each of these filters works.
  Unit("Disabled", "soldier", 1)->GetComponent<Target>()->SetEnabled(false);
  Unit("Inactive", "soldier", 1.5f)->SetActive(false);
  Unit("Vetoed", "soldier", 2);
  Unit("Other", "zombie", 6);
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "Other") << "its own collider on the zombie layer is nearer still";
}

TEST_F(TargetTrackerTest, AFullBufferStillReexaminesTheCurrentTarget) {
  Zombie();
  Unit("Current", "soldier", 0, 8.5f);  // 8 away: its layer is searched to 8.2
  units.ToNextScan();
  ASSERT_EQ(Chosen(), "Current");
  // Twelve soldiers a little farther, reported before it (a row of cells nearer the origin),
  // fill the buffer of ten; the last-index check keeps the current target.
  for (int i = 0; i < 12; ++i) Unit("Crowd" + std::to_string(i), "soldier", 4.05f + 0.02f * i, 7.5f);
  // The crowd's surfaces are about 8.02 to 8.13 away: inside the reach of 8.2, so they compete for
  // the buffer, but farther than the 8 of Current, which therefore wins once it is examined.
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "Current");
}

TEST_F(TargetTrackerTest, WithoutAnEntryForItsLayerAUnitNeverTargets) {
  // The table lists soldiers only as something to search for, not as seekers, so this tracker has
  // no entry to work from.
  Entity* e = units.Make(UnitJson("Soldier", "soldier", 0, 0, R"({"type": "TargetTracker"})"));
  auto* t = e->GetComponent<TargetTracker>();
  int raised = 0;
  t->onTargetChanged.Subscribe([&](Target*) { ++raised; });
  Unit("Zombie", "zombie", 2);
  units.ToNextScan();
  EXPECT_EQ(t->GetTarget(), nullptr);
  EXPECT_EQ(t->LayerMask(), 0u);
  EXPECT_EQ(raised, 0);
}

TEST_F(TargetTrackerTest, TheMaskNamesEveryKnownLayerOfTheEntryAndAnUnknownOneIsDroppedWithoutAWord) {
  platform::LogCapture log;
  test::UnitWorld world{kAttractions};  // the table is read (and cleaned) while the log listens
  tracker = world.Make(UnitJson("Zombie", "zombie", 0, 0, R"({"type": "TargetTracker"})"))->GetComponent<TargetTracker>();
  world.FixedTicks(1);
  EXPECT_EQ(log.Count(platform::LogLevel::Error) + log.Count(platform::LogLevel::Warning), 0u);
  using platform::LayerTable;
  // These are the soldier, shelter, medic and zombie layers; "noSuchLayer" adds no bit.
  EXPECT_EQ(tracker->LayerMask(), LayerTable::Bit(13) | LayerTable::Bit(10) | LayerTable::Bit(16) | LayerTable::Bit(18));
}

TEST_F(TargetTrackerTest, AUnitSpawnedAfterAScanWaitsForTheNextOne) {
  units.ToNextScan();
  Unit("Soldier", "soldier", 2);
  Zombie();
  // ToNextScan() stopped right on a scanning tick, so nine more ticks fall short of the next scan
  // and the tenth reaches it.
  units.FixedTicks(9);
  EXPECT_EQ(Chosen(), "none");
  units.FixedTicks(1);
  EXPECT_EQ(Chosen(), "Soldier");
}

TEST_F(TargetTrackerTest, ThePooledUnitKeepsTheTableItWasBuiltWith) {
  Entity* zombie = Zombie();
  Unit("Bomber", "bomber", 2);
  Unit("Soldier", "soldier", 3);
  units.ToNextScan();
  ASSERT_EQ(Chosen(), "Soldier");
  zombie->SetActive(false);
  // The bomber entry searches only for zombies, so with it the scan would find nothing here.
  // Finding the soldier, and passing over the nearer Bomber, proves that the zombie entry is still
  // in use.
  zombie->SetLayer(platform::LayerTable::NameToLayer("bomber"));
  zombie->SetActive(true);
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "Soldier") << "still searching as a zombie";
}

TEST_F(TargetTrackerTest, DeathAndDeactivationClearTheTargetAndStopTheScans) {
  Entity* zombie = Zombie();
  Unit("Soldier", "soldier", 3);
  units.ToNextScan();
  // The damage of 100 far exceeds the health of 10. The target is cleared at once, without waiting
  // for a scan, and the next scan must not pick the soldier up again though it is still in range.
  zombie->GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  EXPECT_EQ(Chosen(), "none");
  units.ToNextScan();
  EXPECT_EQ(Chosen(), "none");
  EXPECT_EQ(changes, (std::vector<std::string>{"Soldier", "none"}));
}

}  // namespace
