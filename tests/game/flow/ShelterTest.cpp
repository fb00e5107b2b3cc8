/*
 * Follows a shelter from the loss of its hit points to the end of the game: the explosion, the
 * building sinking, then the pause and the lose popup. The fixture adds a shelter to a running
 * level and steps a frame so that it is ready; the tests then damage its Health and watch the
 * building, the particle bursts and the popups. The last test stands apart and loads the shipped
 * shelter into a bare world without a level.
 */
#include "game/flow/Shelter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/Health.h"
#include "game/flow/BaseScene.h"
#include "game/flow/Popups.h"
#include "platform/content/Instantiate.h"
#include "platform/content/ResourceLoader.h"
#include "platform/effects/ParticleEffect.h"
#include "support/LevelWorld.h"

using Kelmont::LosePopup;
using Kelmont::AI::Health;
using namespace platform;

namespace {

// The shelter reaches its explosion through the id "boom". The collider is 3 high and centred at
// 1.5, so it stands on the ground and spans heights 0 to 3.
constexpr const char* kShelter = R"({"name": "Shelter", "layer": "shelter", "components": [
    {"type": "BoxCollider", "center": [0, 1.5, 0], "size": [5, 3, 5]}, {"type": "Health", "maxHealth": 100},
    {"type": "Shelter", "onDieExplosion": {"ref": "boom"}}],
  "children": [
    {"name": "Building", "components": [{"type": "Building"}, {"type": "Shape", "kind": "box"}]},
    {"name": "Explosion", "components": [{"type": "ParticleEffect", "id": "boom", "count": 30, "lifetime": 1}]}]})";

class ShelterTest : public test::LevelWorld {
 protected:
  void SetUp() override {
    // A level that keeps running: only the shelter can end it.
    WriteLevel(2, R"([{"units": [{"sourceID": "Enemy", "delayFromWaveStart": 100}]}])");
    Start(2);
    world.StepFrame(test::kFrame);
    shelter = test::InstantiateJson(world, kShelter);
    ASSERT_TRUE(shelter);
    world.StepFrame(test::kFrame);  // the shelter finds the main scene before its first frame tick
    health = shelter->GetComponent<Health>();
    building = shelter->FindChild("Building");
  }
  size_t Bursts() { return world.Service<ParticleSystem>().LiveBursts(); }

  Entity* shelter = nullptr;
  Entity* building = nullptr;
  Health* health = nullptr;
};

TEST_F(ShelterTest, ItsFallExplodesSinksTheBuildingAndThenPausesUnderTheLosePopup) {
  std::vector<std::string> order;
  std::vector<double> when;
  const double fell = world.GetTime().realtime;
  health->TakeDamage(100);
  EXPECT_EQ(Bursts(), 1u) << "the explosion plays at once";
  EXPECT_TRUE(building->GetComponent<Building>());
  // Notes an event with the real time since the fall; game time would slow down with the pause and
  // distort the later entries.
  auto at = [&](const char* what) {
    order.push_back(what);
    when.push_back(world.GetTime().realtime - fell);
  };
  bool moving = false, sunk = false, paused = false, open = false;
  // The cap only matters when the popup never comes: with frames of 1/60 s it allows 5 s, well
  // past the expected 3.25 s.
  for (int frame = 0; frame < 300 && !open; ++frame) {
    world.StepFrame(test::kFrame);
    const Vector3 p = building->Position();
    // Each flag lets its event be noted once, and the comma keeps the note and the flag under the
    // same condition. The pause is tested before the popup, so the two are listed in that order
    // even when both come in one frame.
    if (!moving && p.y < 0) at("sinking"), moving = true;
    if (!sunk && p == Shelter::SUNK_POSITION) at("sunk"), sunk = true;
    if (!paused && world.GetTime().TimeScale() == 0) at("paused"), paused = true;
    if (!open && world.FindComponent<LosePopup>()) at("lose popup"), open = true;
  }
  // Seconds after the fall at a time scale of 1: the sinking takes 2; the pause comes 3 after
  // the fall, ramped in over a quarter second, and the popup opens with it.
  ASSERT_EQ(order, (std::vector<std::string>{"sinking", "sunk", "paused", "lose popup"}));
  const double expected[] = {1.0 / 60, 2, 3.25, 3.25};
  for (size_t i = 0; i < order.size(); ++i) EXPECT_NEAR(when[i], expected[i], 0.04) << order[i];
  EXPECT_EQ(building->Position(), (Vector3{0, -1.5f, 0}));
}

TEST_F(ShelterTest, AReactivatedShelterEndsTheGameOnceAndItsBuildingGoesToAFixedPlace) {
  // Moved away from the origin so that a world position and an offset give different answers: an
  // offset would leave the building at (4, -1.5, 2) instead of (0, -1.5, 0).
  shelter->SetPosition({4, 0, 2});
  shelter->SetActive(false);
  // Going off and on again must leave the shelter answering a death once; a second burst or a
  // second popup would show it answering twice.
  shelter->SetActive(true);
  world.StepFrame(test::kFrame);
  health->TakeDamage(100);
  EXPECT_EQ(Bursts(), 1u) << "one death, one end of the game";
  test::StepSeconds(world, 3.5);
  EXPECT_EQ(world.FindComponent<Kelmont::MainScene>()->OpenPopupCount(), 1u);
  EXPECT_EQ(building->Position(), Shelter::SUNK_POSITION) << "a place in the world, not an offset";
}

TEST_F(ShelterTest, ADeactivatedShelterIgnoresADeathOfItsHitPoints) {
  // The shelter component switched off while its hit points (still active) run out.
  shelter->GetComponent<Shelter>()->SetEnabled(false);
  health->TakeDamage(100);
  // The hit points did run out, so the quiet that follows comes from the disabled component and
  // not from damage that failed to land.
  ASSERT_TRUE(health->IsDead());
  // Waits past the 3.25 s at which the pause and the popup would have come, so their absence means
  // something.
  test::StepSeconds(world, 3.5);
  EXPECT_EQ(Bursts(), 0u);
  EXPECT_EQ(building->Position(), Vector3::Zero());
  EXPECT_FALSE(world.FindComponent<LosePopup>());
  EXPECT_GT(world.GetTime().TimeScale(), 0);
}

TEST(ShippedShelter, FallsWithItsExplosionAndKeepsItsDamageStages) {
  test::GameWorld game;
  game.world.EmplaceService<ResourceLoader>(KELMONT_CONTENT_DIR);
  game.world.CreateScene("Test");
  test::RegisterAllComponents();
  auto tree = game.world.Resources().LoadTemplate("Kelmont/Sources/Shelter");
  ASSERT_TRUE(tree);
  Entity* shelter = Instantiate(game.world, *tree);
  ASSERT_TRUE(shelter);
  test::StepFrames(game.world, 1);
  ASSERT_TRUE(shelter->GetComponent<Shelter>());
  Entity* building = shelter->FindChild("Building");
  ASSERT_TRUE(building && building->GetComponent<Building>());
  // 1 << 20 is 1,048,576, meant to exceed whatever hit points the shipped content sets, so one
  // blow brings it down.
  shelter->GetComponent<Health>()->TakeDamage(1 << 20);
  auto& particles = game.world.Service<ParticleSystem>();
  EXPECT_GT(particles.LiveCount(), 0u) << "the explosion is wired to the shelter";
  EXPECT_TRUE(shelter->FindChild("DamageStages")->FindChild("Burning")->ActiveSelf());
  // The sinking takes 2 s, so the building must have arrived by 2.1 s, even though no level was
  // started here.
  test::StepSeconds(game.world, 2.1);
  EXPECT_EQ(building->Position(), Shelter::SUNK_POSITION);
}

}  // namespace
