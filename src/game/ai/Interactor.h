#pragma once
// The base of every interaction behaviour (shooting, bombing, striking, healing). It keeps the
// unit's target in step with the tracker, knows whether that target can be reached (in range,
// nothing in the way), and answers the one question its behaviours ask before acting:
// IsInteractionAvailable. Attached only through a behaviour; a tracker comes with it.
#include <limits>

#include "game/ai/Target.h"
#include "game/ai/TargetTracker.h"
#include "platform/core/Component.h"
#include "platform/core/InterfaceRef.h"
#include "platform/core/Layers.h"

namespace Kelmont::AI {

class Health;
class IMover;

namespace Animation {
class AnimatorHandler;
}

class Interactor : public platform::Component {
 public:
  /// The tracker's veto on a candidate: the base takes any existing target.
  virtual bool IsTargetSuitable(Target* target) const { return target != nullptr; }

  /// The distance at which a walking unit stops.
  float PreferredInteractionRange() const;
  bool IsInteractionBlockingMovement() const { return isInteractionBlockingMovement; }
  bool IsTargetReachable() const { return target && isTargetReachable; }
  bool IsInteractionInProgress() const { return isInteractionInProgress; }

  template <class V> void Describe(V& v) {
    v("targetTracker", targetTracker);
    v("maxInteractionRange", maxInteractionRange);
    v("preferredInteractionRange", preferredInteractionRange);
    v("maxInteractionRatePerSecond", maxInteractionRatePerSecond);
    v("isInteractionBlockingMovement", isInteractionBlockingMovement);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  /// The periodic reachability check; behaviours run it first, then their own step.
  void OnFixedTick() override;

 protected:
  Interactor() = default;

  Target* GetTarget() const { return target.Get(); }
  Animation::AnimatorHandler* AnimatorHandler() const;
  bool IsAlive() const;
  platform::LayerMask InteractionLayerMask() const;
  float MaxInteractionRange() const { return maxInteractionRange > 0 ? maxInteractionRange : 1.f; }
  bool IsInteractionAvailable() const;
  void SetIsInteractionInProgress(bool value) { isInteractionInProgress = value; }

  /// When the last interaction started, in fixed-step game time.
  double LastInteractionFixedTime = -std::numeric_limits<double>::infinity();
  /// What blocks reachability; behaviours may replace it on creation.
  platform::LayerMask InteractionBlockersLayerMask = 0;

 private:
  void SetTarget(Target* value);
  void CheckReachability();
  void ClearMembers();
  void OnTargetChanged(Target* value) { SetTarget(value); }
  void OnDie() { ClearMembers(); }
  double DelayBetweenInteractions() const;
  bool IsBlockedByMovement() const;

  platform::Ref<TargetTracker> targetTracker;
  float maxInteractionRange = 0;
  float preferredInteractionRange = 0;
  float maxInteractionRatePerSecond = 0;
  bool isInteractionBlockingMovement = false;

  platform::Ref<Health> health;
  platform::InterfaceRef<IMover> mover;
  platform::Ref<Animation::AnimatorHandler> animatorHandler;
  platform::Ref<Target> target;
  bool isTargetReachable = false;
  bool isInteractionInProgress = false;
};

}  // namespace Kelmont::AI
