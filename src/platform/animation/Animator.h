#pragma once
// The animator: plays an animation controller asset on its entity and the child entities its
// clips name, advanced by the AnimatorSystem in the frame's animation hook by game time x its
// speed (frozen at time scale 0).
//
// Rules a caller can rely on (docs/ANIMATION.md has the whole picture):
// - On activation it starts afresh: each layer at its default state, parameters at their
//   defaults. The default state's enter notifications and its events at time 0 come in the
//   first animation step after that.
// - A state is current from the moment it is chosen: Play() makes it current at once; a
//   transition makes its target current when its crossfade begins. IsCurrentState and
//   CurrentStateInfo report that state, never the one fading out.
// - Notifications of one change, in this order: OnStateExit of the state left, then
//   OnStateMachineExit of each sub-state machine left (innermost first), OnStateMachineEnter
//   of each one entered (outermost first), OnStateEnter of the new state. They all run when
//   the new state becomes current (so the state left hears its exit when its crossfade
//   begins; it keeps fading out, and its clip events keep firing, until the crossfade ends).
//   A Play() is notified in the next animation step, before anything advances.
// - Clip events run SendStep(entity, step, argument) on the animator's entity, each passed
//   event once, in time order within a frame (also when one frame passes several, and again
//   on each loop); an event at the time a state is entered fires on entering.
// - Without a controller (none named, or the asset failed to load) every call does nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace platform {

class Entity;

/// What state behaviours hear about a state (by value; views point into the controller asset,
/// which lives at least as long as any animator using it).
struct AnimatorStateInfo {
  std::string_view shortName;   // "Walk"
  std::string_view fullPath;    // "Base Layer.Locomotion.Walk" (layer name, sub-machines, state)
  uint32_t shortNameHash = 0, fullPathHash = 0;   // NameHash of the two
  float length = 0;             // clip seconds (0 without a clip)
  float normalizedTime = 0;     // 0..1 per loop, grows past 1 for looping states
  bool loop = false;
  /// True when `name` is the short name or the full path.
  bool IsName(std::string_view name) const { return name == shortName || name == fullPath; }
};

class Animator;
/// Attached to states and sub-state machines in a controller; content names it by type
/// (TypeRegistry<StateBehaviour>); game code derives and registers its own. One instance per
/// controller asset, shared by every animator playing it: keep per-animator state elsewhere.
class StateBehaviour {
 public:
  virtual ~StateBehaviour() = default;
  virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
  virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
  virtual void OnStateMachineEnter(Animator&, int /*stateMachinePathHash*/) {}
  virtual void OnStateMachineExit(Animator&, int /*stateMachinePathHash*/) {}
};

class AnimatorSystem;

class Animator : public Component {
 public:
  Animator();
  ~Animator() override;

  bool HasController() const { return asset_ != nullptr; }
  /// The content name; the asset is bound on creation.
  const std::string& ControllerName() const { return controller_; }
  /// Names another controller and binds it now (on an active animator: restarted on it).
  void SetController(std::string name);
  const AnimatorController* Controller() const { return asset_.get(); }

  const std::vector<AnimatorParameter>& Parameters() const;   // empty without a controller
  void SetFloat(uint32_t hash, float value);   float GetFloat(uint32_t hash) const;
  void SetBool(uint32_t hash, bool value);     bool GetBool(uint32_t hash) const;
  void SetTrigger(uint32_t hash);              void ResetTrigger(uint32_t hash);
  /// Playback speed, 1 = normal; negative or non-finite speeds are refused.
  float Speed() const { return speed_; }
  void SetSpeed(float speed);
  int LayerCount() const;
  /// Current state test on a layer by short name or full path (see the rules above: a
  /// transition's target is current from the start of its crossfade).
  bool IsCurrentState(std::string_view nameOrPath, int layer = 0) const;
  AnimatorStateInfo CurrentStateInfo(int layer = 0) const;
  /// True while a crossfade into the current state of `layer` runs.
  bool IsInTransition(int layer = 0) const;
  /// Jumps to a state by short name or full path (layer -1: the first layer that has it),
  /// without a crossfade. False when no layer has it.
  bool Play(std::string_view nameOrPath, int layer = -1, float normalizedTime = 0);

  template <class V> void Describe(V& v) { v("controller", controller_); v("speed", speed_); }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class AnimatorSystem;

  struct LayerRun {
    uint32_t state = 0;
    double time = 0;  // seconds in the state, already scaled by the state's speed
    int32_t fading = -1;  // the state fading out, -1 none
    double fadingTime = 0;
    double fadeElapsed = 0, fadeDuration = 0;
    int32_t notified = -1;  // the state whose enter was last notified
    float exitNormalizedTime = 0;  // of `notified`, for its exit notification after a Play
    bool pending = false;   // `state` became current by Play or activation; not yet notified
  };
  /// An event passed in this step, with where in the step it lies, for the time ordering.
  struct Passed {
    float at;  // 0..1 through the step
    const AnimatorController::Event* event;
  };

  void Bind();
  void Restart();
  /// One animation step by `dt` animator seconds (game delta x speed).
  void Step(float dt);
  void NotifyPending(uint32_t layer);
  void NotifyChange(uint32_t layer, int32_t from, float fromNormalizedTime, uint32_t to);
  bool TryTransitions(uint32_t layer);
  bool ConditionsHold(const AnimatorController::Transition& t, float normalizedTime) const;
  void ConsumeTriggers(const AnimatorController::Transition& t);
  /// Blend weight of each motion of `state`, into weights_.
  void MotionWeights(const AnimatorController::State& state);
  float NormalizedTime(const AnimatorController::State& state, double time) const;
  float StateLength(const AnimatorController::State& state) const;
  /// Gathers the events of `state` passed from `from` to `to` (state seconds) into passed_.
  void CollectEvents(uint32_t layer, uint32_t state, double from, double to, bool fromIncluded);
  /// Fires what CollectEvents gathered; false when the animator stopped (deactivated or
  /// rebound) under an event's step.
  bool FireEvents();
  void ApplyPose();
  void AddStateToPose(uint32_t layer, uint32_t state, double time, float weight);
  AnimatorStateInfo InfoOf(uint32_t layer, uint32_t state, float normalizedTime) const;
  int32_t Index(uint32_t hash, AnimatorParameterType type) const;

  std::string controller_;  // content name, e.g. "Kelmont/Animation/Zombie"
  float speed_ = 1;

  std::shared_ptr<const AnimatorController> asset_;
  bool bound_ = false;
  uint32_t runs_ = 0;  // counts restarts and rebinds, so a step sees one under its events
  int32_t systemIndex_ = -1;
  AnimatorSystem* system_ = nullptr;
  std::vector<float> values_;
  std::vector<LayerRun> layers_;
  std::vector<Ref<Entity>> bones_;  // per bone path; empty where the child is missing
  std::vector<PoseValue> bindPose_, pose_, sum_;
  std::vector<float> sumWeight_;
  std::vector<float> weights_;  // scratch: motion weights
  std::vector<Passed> passed_;  // scratch: events of one step
};

}  // namespace platform
