#pragma once
// Moves the player's character: walks it with a character body where the joystick points
// (screen x to world +x, screen y to world +z), faces a reachable target or else the direction
// of travel, and opens the lose popup when the character dies. To the tracker, the interactor
// and the animator glue it is the character's mover.
#include <optional>

#include "game/ai/IMover.h"
#include "game/ai/Target.h"
#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/physics/CharacterBody.h"

namespace Kelmont {
class MainScene;
}

namespace Kelmont::AI {
class Health;
class Interactor;
class TargetTracker;
}  // namespace Kelmont::AI

namespace Kelmont::Player {

class PlayerMovementController : public platform::Component, public AI::IMover {
 public:
  float VelocityRatio() const override { return velocityRatio; }
  platform::Vector3 LocalVelocity() const override;
  bool MovementInProgress() const override { return movementInProgress; }
  bool IsTargetSuitable(AI::Target* target) const override { return target != nullptr; }
  std::optional<platform::Vector2> InputDirection() const { return inputDirection; }
  platform::Vector3 Velocity() const { return velocity; }
  /// The player's character while it is active, or none; kept by activation, so readers need
  /// no search.
  static PlayerMovementController* Current() { return current.Get(); }
  const AI::Health* GetHealth() const;
  /// The character's behaviour (its weapon), when it has one.
  const AI::Interactor* GetInteractor() const;
  static void ResetStatics() { current.Reset(); }

  /// Opens the lose popup; for authored content.
  void EndGame();
  void Health_onDie();

  template <class V> void Describe(V& v) {
    v("characterController", characterController);
    v("movementSpeed", movementSpeed);
    v("angularSpeed", angularSpeed);
  }

  void OnCreate() override;
  void OnStart() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFixedTick() override;

 private:
  float MovementSpeed() const { return movementSpeed; }
  float AngularSpeed() const { return angularSpeed; }
  bool IsAlive() const;
  void SetTarget(AI::Target* value);
  void OnTargetChanged(AI::Target*) {}
  void ProcessMovement();
  void ProcessRotation();
  void ClearMembers();
  void PlayerInputManager_OnInputDirectionChanged(std::optional<platform::Vector2> direction) { inputDirection = direction; }
  void TargetTracker_onTargetChanged(AI::Target* value) { SetTarget(value); }

  static platform::Ref<PlayerMovementController> current;

  platform::Ref<platform::CharacterBody> characterController;
  float movementSpeed = 0;
  float angularSpeed = 0;

  platform::Ref<MainScene> mainScene;
  platform::Ref<AI::Health> health;
  platform::Ref<AI::TargetTracker> targetTracker;
  platform::Ref<AI::Interactor> interactor;
  platform::Ref<AI::Target> target;
  std::optional<platform::Vector2> inputDirection;
  platform::Vector3 velocity;
  float velocityRatio = 0;
  bool movementInProgress = false;
};

}  // namespace Kelmont::Player
