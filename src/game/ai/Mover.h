#pragma once
// Walks an AI unit to its target over the navigation mesh. It walks while the target cannot
// be reached, stops once it is reachable and within the preferred range (and stays standing
// while it stays reachable), turns the standing unit toward its target, and publishes speed and
// velocity for the walk animation. The path is refreshed on every tenth fixed tick only;
// stopping takes effect on the tick itself.
#include <optional>

#include "game/ai/IMover.h"
#include "game/ai/Target.h"
#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/navigation/NavigationAgent.h"

namespace Kelmont::AI {

class Health;
class Interactor;
class TargetTracker;

class Mover : public platform::Component, public IMover {
 public:
  float VelocityRatio() const override { return velocityRatio; }
  platform::Vector3 LocalVelocity() const override;
  bool MovementInProgress() const override { return movementInProgress; }
  bool IsTargetSuitable(Target* target) const override { return target != nullptr; }
  platform::Vector3 Velocity() const { return velocity; }

  template <class V> void Describe(V& v) {
    v("navMeshAgent", navMeshAgent);
    v("targetTracker", targetTracker);
    v("movementSpeed", movementSpeed);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFixedTick() override;

 private:
  float MovementSpeed() const { return movementSpeed; }
  bool IsAlive() const;
  void ProcessMovement();
  void ProcessRotation();
  void ClearMembers();
  void OnTargetChanged(Target* value) { target = value; }
  void OnDie();

  platform::Ref<platform::NavigationAgent> navMeshAgent;
  platform::Ref<TargetTracker> targetTracker;
  float movementSpeed = 0;

  float velocityRatio = 0;
  platform::Vector3 velocity;
  platform::Ref<Health> health;
  platform::Ref<Interactor> interactor;
  platform::Ref<Target> target;
  bool movementInProgress = false;
  std::optional<platform::Vector3> destination;
};

}  // namespace Kelmont::AI
