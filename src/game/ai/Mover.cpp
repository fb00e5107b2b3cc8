/*
 * Walks a unit toward the nearest point of its target through a navigation agent, and turns it on
 * the spot while it stands. Each fixed tick decides whether to walk, copies the agent's speed into
 * the reported figures, turns the unit, and on every tenth frame passes the destination on. The
 * interactor's view of reachability decides when a walk may end. Death disables the agent until
 * the next activation.
 */
#include "game/ai/Mover.h"

#include "game/ai/Health.h"
#include "game/ai/Interactor.h"
#include "game/ai/TargetTracker.h"
#include "game/ai/Turning.h"
#include "game/flow/GameManager.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"

namespace Kelmont::AI {
using namespace platform;

Vector3 Mover::LocalVelocity() const {
  return velocity == Vector3::Zero() ? Vector3::Zero() : GetEntity().InverseTransformDirection(velocity);
}

bool Mover::IsAlive() const { return AI::IsAlive(health.Get()); }

void Mover::OnCreate() {
  if (!navMeshAgent) navMeshAgent = RequireComponent<NavigationAgent>();
  if (!targetTracker) targetTracker = RequireComponent<TargetTracker>();
  health = GetComponent<Health>();
  interactor = GetComponent<Interactor>();
}

void Mover::OnActivate() {
  if (health) health->onDie.Subscribe(this, &Mover::OnDie);
  if (targetTracker) targetTracker->onTargetChanged.Subscribe(this, &Mover::OnTargetChanged);
  if (navMeshAgent) {
    // Needed for a reused unit, because OnDie leaves the agent disabled.
    navMeshAgent->SetEnabled(true);
    navMeshAgent->SetSpeed(MovementSpeed());
  }
  target = targetTracker ? targetTracker->GetTarget() : nullptr;
}

void Mover::OnDeactivate() {
  if (health) health->onDie.Unsubscribe(this, &Mover::OnDie);
  if (targetTracker) targetTracker->onTargetChanged.Unsubscribe(this, &Mover::OnTargetChanged);
  ClearMembers();
}

void Mover::OnDie() {
  // The agent stops at once: a dead unit does not slide on.
  if (navMeshAgent) navMeshAgent->SetEnabled(false);
  ClearMembers();
}

void Mover::ClearMembers() {
  target = nullptr;
  velocityRatio = 0;
  velocity = Vector3::Zero();
  movementInProgress = false;
  destination.reset();
}

void Mover::OnFixedTick() {
  if (!IsAlive()) return;
  ProcessMovement();
  ProcessRotation();
  // The destination is refreshed on each walking tick, but the agent hears of it just every tenth
  // frame. It comes after ProcessMovement, which empties it when the unit stands, so a stopped
  // unit is not sent off again.
  if (GameManager::FixedFrameIndex() % 10 == 0 && destination && navMeshAgent) navMeshAgent->SetDestination(*destination);
}

void Mover::ProcessMovement() {
  NavigationAgent* agent = navMeshAgent.Get();
  Target* t = target.Get();
  if (t) {
    const Vector3 position = GetEntity().Position();
    const Vector3 closest = t->ClosestPoint(position);
    Interactor* i = interactor.Get();
    // Between the two ranges the unit keeps doing what it did. With a preferred range of 3 and a
    // maximum of 5, it walks on until 3, then stays put while the target drifts to 4, and sets off
    // again once the target is out of reach. Without an interactor it keeps walking.
    if (i && i->IsTargetReachable()) {
      if (movementInProgress && Vector3::Distance(position, closest) <= i->PreferredInteractionRange())
        movementInProgress = false;
    } else if (!(i && i->IsInteractionBlockingMovement() && i->IsInteractionInProgress())) {
      movementInProgress = true;
    }
    if (movementInProgress) {
      if (agent) agent->SetUpdateRotation(true);
      destination = closest;
    }
  } else {
    movementInProgress = false;
  }
  // Handles both arrival and a lost target: the agent gives up its path and stops turning the
  // entity, which leaves rotation to ProcessRotation.
  if (!t || !movementInProgress) {
    if (agent) {
      agent->SetUpdateRotation(false);
      if (agent->HasPath()) agent->ResetPath();
    }
    destination.reset();
  }
  if (!agent) return;
  const float speed = agent->Speed();
  const Vector3 v = agent->Velocity();
  // A speed of 0 must not reach the division. Moving at 2 with a speed of 4 gives 0.5, and the
  // clamp holds anything faster at 1.
  velocityRatio = speed <= 0 ? 0.f : Clamp01(v.Magnitude() / speed);
  velocity = v;
}

void Mover::ProcessRotation() {
  Target* t = target.Get();
  // While walking, the agent turns the entity itself, and a second turn here would compete with
  // it.
  if (movementInProgress || !t || !navMeshAgent) return;
  Entity& self = GetEntity();
  TurnToward(self, FlatDirection(self.Position(), t->GetEntity().Position()), navMeshAgent->AngularSpeed(),
             GetWorld().GetTime().fixedDeltaTime);
}

}  // namespace Kelmont::AI
