/*
 * Feeds joystick drags to a player and checks where its body goes, how fast, and which way it
 * faces. Control runs from the scripted pointer through the input manager's direction event to the
 * movement controller, whose effect shows over fixed ticks. Drag presses, pulls and keeps holding
 * for a number of ticks, and Release lets go. The component type, the device and the input manager
 * are set up before a player is built from JSON. Without a target in reach the player faces where
 * it walks; with one it keeps facing the target.
 */
#include "game/player/PlayerMovementController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../ai/UnitWorld.h"
#include "game/ai/Health.h"
#include "game/ai/Interactor.h"
#include "game/player/PlayerInputManager.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/input/PointerInput.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/CharacterBody.h"

using Kelmont::Player::PlayerMovementController;
using platform::Entity;
using platform::Vector2;
using platform::Vector3;

namespace {

constexpr const char* kAttractions = R"({"attractions": [
  {"targetType": "player", "dependencies": [
    {"targetType": "zombie", "parameters": {"attractionModifier": 1, "maxDetectionRange": 20}}]}]})";

// Adds nothing to its base; it gives the JSON below a component type that can be registered under
// a name.
class ReachingInteractor : public Kelmont::AI::Interactor {};

class PlayerMovementTest : public ::testing::Test {
 protected:
  PlayerMovementTest() {
    platform::ComponentRegistry::Instance().Register<ReachingInteractor>("ReachingInteractor");
    auto device = std::make_unique<platform::ScriptedPointer>();
    pointer = device.get();
    units.world.Service<platform::PointerInput>().SetDevice(std::move(device));
    units.world.CreateEntity("Input")->AddComponent<Kelmont::Player::PlayerInputManager>();
  }
  // The extra text is pasted straight after the last component, so it has to begin with a comma
  // unless it is empty.
  PlayerMovementController* Player(const std::string& extra = "", float speed = 5) {
    Entity* e = units.Make(R"({"name": "Player", "layer": "player", "components": [
        {"type": "Health", "maxHealth": 10}, {"type": "Target"},
        {"type": "PlayerMovementController", "movementSpeed": )" + std::to_string(speed) +
                           R"(, "angularSpeed": 360}, {"type": "TargetTracker"})" + extra + "]}");
    player = e->GetComponent<PlayerMovementController>();
    return player;
  }
  /// Holds the pointer dragged by `offset` from a press point for `ticks` fixed ticks.
  void Drag(Vector2 offset, int ticks) {
    // Press and pull are separate steps with a frame each: the first fixes the centre, the second
    // gives the direction. The loop then pushes one more held step per tick.
    pointer->Push(true, {400, 300});
    pointer->Push(true, Vector2{400, 300} + offset);
    units.world.StepFrame(test::kFrame);
    units.world.StepFrame(test::kFrame);
    for (int i = 0; i < ticks; ++i) {
      pointer->Push(true, Vector2{400, 300} + offset);
      units.FixedTicks(1);
    }
  }
  void Release() {
    pointer->Release({400, 300}, 3);
    units.FixedTicks(2);
  }

  test::UnitWorld units{kAttractions};
  platform::ScriptedPointer* pointer = nullptr;
  PlayerMovementController* player = nullptr;
};

TEST_F(PlayerMovementTest, TheJoysticksScreenAxesAreTheWorldsXAndZ) {
  struct Case {
    Vector2 drag;
    Vector3 direction;
  };
  for (Case c : {Case{{100, 0}, {1, 0, 0}}, Case{{0, 100}, {0, 0, 1}}, Case{{-100, 0}, {-1, 0, 0}}}) {
    Player();
    const Vector3 start = player->GetEntity().Position();
    Drag(c.drag, 50);
    const Vector3 moved = player->GetEntity().Position() - start;
    EXPECT_NEAR(Vector3::Dot(moved.Normalized(), c.direction), 1, 1e-3f);
    EXPECT_NEAR(player->VelocityRatio(), 1, 1e-3f);
    EXPECT_TRUE(player->MovementInProgress());
    EXPECT_LT(Vector3::Angle(player->GetEntity().Forward(), c.direction), 0.01f) << "faces where it goes";
    Release();
    EXPECT_FALSE(player->MovementInProgress());
    EXPECT_EQ(player->Velocity(), Vector3::Zero());
    // The next case builds its own player at the same starting point, so this one is removed
    // first.
    player->GetEntity().Destroy();
  }
}

TEST_F(PlayerMovementTest, HoldingStillIsMovementWithoutSpeed) {
  Player();
  // A zero offset still gives the direction (0, 0), which is a value, unlike the empty one of a
  // release. Movement therefore counts as going on while the speed is zero.
  Drag({0, 0}, 5);
  EXPECT_TRUE(player->MovementInProgress());
  EXPECT_EQ(player->Velocity(), Vector3::Zero());
  EXPECT_EQ(player->VelocityRatio(), 0);
}

TEST_F(PlayerMovementTest, ASpeedOfZeroMovesNothing) {
  Player("", 0);
  Drag({100, 0}, 5);
  EXPECT_EQ(player->GetEntity().Position(), Vector3::Zero());
  // Dividing a zero velocity by a zero speed would give NaN, so this also pins the ratio to 0 in
  // that case.
  EXPECT_EQ(player->VelocityRatio(), 0);
}

TEST_F(PlayerMovementTest, TurnsAtItsRateAndKeepsFacingAReachableTargetWhileWalkingAway) {
  Player(R"(, {"type": "ReachingInteractor", "maxInteractionRange": 15})");
  units.Make(test::UnitJson("Zombie", "zombie", 0, -6));  // behind
  // Targets are picked up by a periodic scan, so the world runs on to the next one before the turn
  // is measured.
  units.ToNextScan();
  const Vector3 before = player->GetEntity().Forward();
  units.FixedTicks(1);
  // 360 degrees per second over a tick of 0.02 s is 7.2 degrees, so the half turn to the zombie is
  // spread over 25 ticks.
  EXPECT_NEAR(Vector3::Angle(before, player->GetEntity().Forward()), 360 * 0.02f, 0.01f);
  Drag({100, 0}, 60);  // walks along +x, away from the zombie's side
  // Sixty ticks at 5 m/s cover about 6 m, which leaves the zombie some 8.5 m away and within the
  // reach of 15. It is taken to be still where it was made.
  const Vector3 toZombie = (Vector3{0, 0, -6} - player->GetEntity().Position()).Normalized();
  EXPECT_LT(Vector3::Angle(player->GetEntity().Forward(), Vector3{toZombie.x, 0, toZombie.z}.Normalized()), 1.f);
  // Facing about (-0.7, -0.7) in x and z while moving along +x gives a forward part near -3.5, far
  // below the limit of 2.5.
  EXPECT_LT(player->LocalVelocity().z, 0.5f * player->Velocity().Magnitude()) << "walking sideways to its facing";
}

TEST_F(PlayerMovementTest, WalkingIntoAWallSlidesAndSlowsDown) {
  Entity* wall = units.Make(R"({"name": "Wall", "layer": "obstacle", "position": [1.5, 1, 0], "rotation": [0, 45, 0],
                 "components": [{"type": "BoxCollider", "size": [0.5, 2, 20]}]})");
  Player();
  Drag({100, 0}, 60);
  // Still on the near side of the wall's plane, having slid along it.
  EXPECT_LT(Vector3::Dot(player->GetEntity().Position() - wall->Position(), wall->Right()), -0.2f);
  EXPECT_GT(player->GetEntity().Position().x, 1.f);
  // Sliding along a wall at 45 degrees keeps about cos 45 = 0.71 of the speed. The limits around
  // it are wide, so they rule out a full stop and an unhindered walk.
  EXPECT_GT(player->VelocityRatio(), 0.2f);
  EXPECT_LT(player->VelocityRatio(), 0.95f);
}

TEST_F(PlayerMovementTest, DeathSwitchesTheBodyOffAndLaterInputMovesNothing) {
  Player();
  // The damage exceeds the health of 10. The body is checked at once, with no tick between, so
  // death has to switch it off within this call.
  player->GetEntity().GetComponent<Kelmont::AI::Health>()->TakeDamage(100);
  EXPECT_FALSE(player->GetEntity().GetComponent<platform::CharacterBody>()->Enabled());
  Drag({100, 0}, 10);
  EXPECT_EQ(player->GetEntity().Position(), Vector3::Zero());
  EXPECT_FALSE(player->MovementInProgress());
}

}  // namespace
