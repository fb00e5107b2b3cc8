/*
 * Checks how a character body moves through boxes: free walking, sliding, stopping, and what it
 * ignores. Some tests drive the body once per fixed tick through a small component, others call
 * Move directly and look at the position straight away, with no tick in between. Expected stops
 * come from the box face less the body's radius of 0.5.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/core/World.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/Frames.h"

using namespace platform;

namespace {

/// Walks its body by a fixed velocity on every fixed tick, as the player's controller does.
class Walker : public Component {
 public:
  Vector3 velocity;
  // Must be set before the first tick, as it is used without a check.
  CharacterBody* body = nullptr;
  void OnFixedTick() override { body->Move(velocity * GetWorld().GetTime().DeltaTime()); }
};

class CharacterBodyTest : public ::testing::Test {
 protected:
  CharacterBodyTest() {
    world.CreateScene("Test");
    // The top of the ground is at y = 0, right under the feet of every body.
    Box("ground", {0, -0.5f, 0}, {100, 1, 100});
  }
  BoxCollider* Box(const char* name, Vector3 position, Vector3 size) {
    Entity* e = world.CreateEntity(name);
    e->SetPosition(position);
    auto* b = e->AddComponent<BoxCollider>();
    b->SetSize(size);
    return b;
  }
  /// A body of radius 0.5 and height 2 standing with its feet at `feet`.
  CharacterBody* Body(Vector3 feet) {
    Entity* e = world.CreateEntity("player");
    e->SetPosition(feet);
    auto* body = e->AddComponent<CharacterBody>();
    // Half the height of 2, so the entity's position is at the feet and not in the middle of the
    // body.
    body->SetCenter({0, 1, 0});
    return body;
  }
  World world;
};

TEST_F(CharacterBodyTest, WalksFreelyOverTheGroundAndReportsItsVelocity) {
  auto* body = Body({0, 0, 0});
  auto* walker = body->GetEntity().AddComponent<Walker>();
  walker->body = body;
  walker->velocity = {3, 0, -1};
  test::StepFrames(world, 50, 0.02);  // 50 fixed ticks of 0.02 s
  Vector3 p = body->GetEntity().Position();
  // Each tick moves 3 * 0.02 = 0.06, and 50 of them make 3.
  EXPECT_NEAR(p.x, 3.f, 1e-3f);
  EXPECT_NEAR(p.y, 0.f, 1e-4f) << "the ground under the feet does not hold a walk back";
  EXPECT_NEAR(p.z, -1.f, 1e-3f);
  EXPECT_NEAR(Vector3::Distance(body->Velocity(), {3, 0, -1}), 0.f, 1e-3f);
}

TEST_F(CharacterBodyTest, SlidesAlongAWallWithoutPassingThroughIt) {
  Box("wall", {2, 1, 0}, {1, 2, 40});  // faces x = 1.5
  auto* body = Body({0, 0, 0});
  auto* walker = body->GetEntity().AddComponent<Walker>();
  walker->body = body;
  walker->velocity = {4, 0, 4};  // diagonally into the wall
  for (int tick = 0; tick < 100; ++tick) {
    test::StepFrames(world, 1, 0.02);
    // The face at 1.5 less the radius 0.5 leaves 1.0 for the centre, checked every tick so that no
    // brief push into the wall goes unseen.
    ASSERT_LE(body->GetEntity().Position().x, 1.0f + 1e-3f) << "tick " << tick;
  }
  Vector3 p = body->GetEntity().Position();
  EXPECT_GT(p.x, 0.95f) << "pressed against the wall";
  // 100 ticks are 2 s, at 4 along z.
  EXPECT_NEAR(p.z, 8.f, 0.1f) << "the part of the move along the wall is kept";
  EXPECT_NEAR(body->Velocity().x, 0.f, 0.01f);
  EXPECT_NEAR(body->Velocity().z, 4.f, 0.1f);
}

TEST_F(CharacterBodyTest, OneLongMoveStopsAtTheWall) {
  Box("wall", {2, 1, 0}, {0.2f, 2, 40});  // thin: faces x = 1.9 and 2.1
  auto* body = Body({0, 0, 0});
  // The end of the move is well past the thin wall, so testing only the end point would find
  // nothing in the way. The stop is at 1.9 - 0.5 = 1.4.
  body->Move({10, 0, 0});
  EXPECT_NEAR(body->GetEntity().Position().x, 1.4f, 0.02f);
  EXPECT_TRUE(body->Velocity().IsFinite());
}

TEST_F(CharacterBodyTest, TriggersAndDisabledCollidersDoNotBlock) {
  Box("zone", {2, 1, 0}, {1, 2, 40})->SetIsTrigger(true);
  Box("gone", {5, 1, 0}, {1, 2, 40})->SetEnabled(false);
  auto* body = Body({0, 0, 0});
  body->Move({8, 0, 0});
  EXPECT_NEAR(body->GetEntity().Position().x, 8.f, 1e-3f);
}

TEST_F(CharacterBodyTest, ADisabledBodyNeitherMovesNorIsFound) {
  auto* body = Body({0, 0, 0});
  body->Move({1, 0, 0});
  body->SetEnabled(false);
  std::array<Collider*, 4> found{};
  auto& physics = world.Service<PhysicsWorld>();
  // The probe sits in the middle of the body, now at x = 1, so only its being disabled can keep it
  // from being found.
  EXPECT_EQ(physics.OverlapSphere({1, 1, 0}, 0.2f, found), 0);
  EXPECT_EQ(body->Velocity(), Vector3::Zero());
  body->Move({1, 0, 0});
  EXPECT_NEAR(body->GetEntity().Position().x, 1.f, 1e-4f);

  // Off, it blocks nobody.
  Entity* other = world.CreateEntity("other");
  other->SetPosition({-2, 0, 0});
  auto* second = other->AddComponent<CharacterBody>();
  second->SetCenter({0, 1, 0});
  second->Move({6, 0, 0});
  EXPECT_NEAR(other->Position().x, 4.f, 1e-3f);

  body->SetEnabled(true);
  ASSERT_EQ(physics.OverlapSphere({1, 1, 0}, 0.2f, found), 1);
  EXPECT_EQ(found[0], body);
  second->Move({-6, 0, 0});
  // Coming back from x = 4 it would reach -2, but stops where the two radii meet: 1 + 0.5 + 0.5 =
  // 2.
  EXPECT_NEAR(other->Position().x, 2.f, 0.02f) << "on again, it blocks the other body";
}

TEST_F(CharacterBodyTest, NonFiniteMovesAreIgnored) {
  auto* body = Body({0, 0, 0});
  body->Move({NAN, 0, 0});
  // One bad component discards the whole move, the finite z part included.
  body->Move({INFINITY, 0, 1});
  EXPECT_EQ(body->GetEntity().Position(), Vector3::Zero());
  EXPECT_EQ(body->Velocity(), Vector3::Zero());
}

}  // namespace
