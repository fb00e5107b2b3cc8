/*
 * Joystick events only store a direction; the fixed tick then spends it, moving the body first and
 * turning second, because the turn uses the velocity the move produced. Activation subscribes to
 * the joystick, health and tracker and publishes this instance through the static current;
 * deactivation undoes both. Death disables the body, clears the motion state and ends the game.
 */
#include "game/player/PlayerMovementController.h"

#include "game/ai/Health.h"
#include "game/ai/Interactor.h"
#include "game/ai/TargetTracker.h"
#include "game/ai/Turning.h"
#include "game/flow/BaseScene.h"
#include "game/player/PlayerInputManager.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont::Player {
using namespace platform;

Ref<PlayerMovementController> PlayerMovementController::current;

const AI::Health* PlayerMovementController::GetHealth() const { return health.Get(); }
const AI::Interactor* PlayerMovementController::GetInteractor() const { return interactor.Get(); }

Vector3 PlayerMovementController::LocalVelocity() const {
  return velocity == Vector3::Zero() ? Vector3::Zero() : GetEntity().InverseTransformDirection(velocity);
}

// A disabled Health is never dead, so it counts as alive here too.
bool PlayerMovementController::IsAlive() const { return !health || !health->IsDead(); }

void PlayerMovementController::SetTarget(AI::Target* value) {
  AI::Target* previous = target.Get();
  target = value;
  if (value != previous) OnTargetChanged(previous);
}

void PlayerMovementController::OnCreate() {
  if (!characterController) characterController = RequireComponent<CharacterBody>();
  if (!health) health = GetComponent<AI::Health>();
  if (!targetTracker) targetTracker = GetComponent<AI::TargetTracker>();
  if (!interactor) interactor = GetComponent<AI::Interactor>();
}

void PlayerMovementController::OnStart() { mainScene = GetWorld().FindComponent<MainScene>(); }

void PlayerMovementController::OnActivate() {
  PlayerInputManager::InputDirectionChanged.Subscribe(this, &PlayerMovementController::PlayerInputManager_OnInputDirectionChanged);
  if (health) health->onDie.Subscribe(this, &PlayerMovementController::Health_onDie);
  if (targetTracker) targetTracker->onTargetChanged.Subscribe(this, &PlayerMovementController::TargetTracker_onTargetChanged);
  // Undoes the disabling done in Health_onDie when the character is activated again.
  if (characterController) characterController->SetEnabled(true);
  // Takes the target the tracker already holds instead of waiting for its next change event.
  SetTarget(targetTracker ? targetTracker->GetTarget() : nullptr);
  current = this;
}

void PlayerMovementController::OnDeactivate() {
  PlayerInputManager::InputDirectionChanged.Unsubscribe(this, &PlayerMovementController::PlayerInputManager_OnInputDirectionChanged);
  if (health) health->onDie.Unsubscribe(this, &PlayerMovementController::Health_onDie);
  if (targetTracker) targetTracker->onTargetChanged.Unsubscribe(this, &PlayerMovementController::TargetTracker_onTargetChanged);
  ClearMembers();
  // Another instance may have activated since and taken over current; its entry must survive this
  // one's deactivation.
  if (current == this) current.Reset();
}

void PlayerMovementController::ClearMembers() {
  SetTarget(nullptr);
  inputDirection.reset();
  velocityRatio = 0;
  velocity = Vector3::Zero();
}

void PlayerMovementController::Health_onDie() {
  const Time& clock = GetWorld().GetTime();
  Log::Info("The player's character fell at game time {:.3f} s, real time {:.3f} s", clock.time, clock.realtime);
  if (characterController) characterController->SetEnabled(false);
  ClearMembers();
  EndGame();
}

void PlayerMovementController::EndGame() {
  if (mainScene) mainScene->OpenLosePopup();
}

void PlayerMovementController::OnFixedTick() {
  // The joystick stays subscribed after death and can store a new direction, so this check is what
  // keeps a dead character from walking or turning.
  if (!IsAlive()) return;
  ProcessMovement();
  ProcessRotation();
}

void PlayerMovementController::ProcessMovement() {
  Vector3 moved;
  bool moving = false;
  // A direction that is not finite (a broken recording) is no direction.
  if (inputDirection && std::isfinite(inputDirection->x) && std::isfinite(inputDirection->y)) {
    const float step = MovementSpeed() * GetWorld().GetTime().DeltaTime();
    if (CharacterBody* body = characterController.Get()) {
      // A unit direction at speed 5 with a 0.02 s tick asks for a step of 0.1, whatever the drag
      // length.
      body->Move({inputDirection->x * step, 0, inputDirection->y * step});
      moved = body->Velocity();
    }
    moving = true;
  }
  movementInProgress = moving;
  // Uses the velocity the body reports, not the one requested: at speed 5, a reported 2.5 gives
  // 0.5. A speed of zero gives 0 rather than a division by zero.
  velocityRatio = MovementSpeed() > 0 ? Clamp01(moved.Magnitude() / MovementSpeed()) : 0.f;
  velocity = moved;
}

void PlayerMovementController::ProcessRotation() {
  Entity& self = GetEntity();
  const Vector3 p = self.Position();
  std::optional<Vector3> look;
  AI::Interactor* i = interactor.Get();
  // A reachable target wins over the direction of travel. If the interactor reports one but target
  // is empty, look stays unset and the heading is kept, as it is when standing still.
  if (i && i->IsTargetReachable()) {
    if (AI::Target* t = target.Get()) look = t->GetEntity().Position();
  } else if (velocity != Vector3::Zero()) {
    look = p + velocity;
  }
  if (!look) return;
  AI::TurnToward(self, AI::FlatDirection(p, *look), AngularSpeed(), GetWorld().GetTime().DeltaTime());
}

}  // namespace Kelmont::Player
