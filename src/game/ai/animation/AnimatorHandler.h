#pragma once
// The only part of a unit that talks to its animation controller: the walk blend from the
// unit's movement every frame, a random walk variant per activation, the attack and death
// triggers and the heal flag, a playback speed per state, and one-shot listeners for the clip
// events the behaviours wait for. It only writes parameters the controller has, so one
// handler serves controllers with different parameter sets.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/InterfaceRef.h"
#include "platform/core/NameHash.h"
#include "platform/math/Vector.h"

namespace platform {
class Animator;
struct AnimatorStateInfo;
}  // namespace platform

namespace Kelmont::AI {
class Health;
class IMover;
}  // namespace Kelmont::AI

namespace Kelmont::AI::Animation {

class AnimatorHandler : public platform::Component {
 public:
  static constexpr uint32_t VELOCITY_X_HASH = platform::NameHash("VelocityX");
  static constexpr uint32_t VELOCITY_Z_HASH = platform::NameHash("VelocityZ");
  static constexpr uint32_t WALK_INDEX_HASH = platform::NameHash("WalkIndex");
  static constexpr uint32_t INTERACT_HASH = platform::NameHash("Interact");
  static constexpr uint32_t INTERACTION_HASH = platform::NameHash("Interaction");
  static constexpr uint32_t DEATH_HASH = platform::NameHash("Death");

  static constexpr std::string_view ATTACK_HIT = "AttackHit";
  static constexpr std::string_view ATTACK_END = "AttackEnd";
  static constexpr std::string_view DEATH_END = "DeathEnd";

  /// One entry of the speed table: while the named state plays, the controller plays at `speed`.
  class PlaybackSpeedForState {
   public:
    const std::string& Name() const { return name; }
    float Speed() const { return speed; }
    template <class V> void Describe(V& v) {
      v("name", name);
      v("speed", speed);
    }

   private:
    std::string name;
    float speed = 1;
  };

  /// Fires the attack or shot trigger.
  void Interact();
  /// Switches the heal animation on or off.
  void Interaction(bool status);
  /// Queues `callback` for the next animation event named `key`; blank keys and empty
  /// callbacks are ignored. Each queued copy runs once.
  void AddListenerToAnimationEvent(const std::string& key, std::function<void()> callback);

  platform::Animator* GetAnimator() const;

  template <class V> void Describe(V& v) {
    v("animator", animator);
    v("velocityDampSpeed", velocityDampSpeed);
    v("playbackSpeedForStates", playbackSpeedForStates);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFrameTick() override;

 private:
  void OnAnimationEvent(const std::string& message);
  void OnStateEnter(platform::Animator* reporting, platform::AnimatorStateInfo state);
  void OnDie();
  bool Has(uint32_t hash) const;

  platform::Ref<platform::Animator> animator;
  float velocityDampSpeed = 0;
  std::vector<PlaybackSpeedForState> playbackSpeedForStates;

  platform::InterfaceRef<IMover> mover;
  platform::Ref<Health> health;
  std::vector<uint32_t> availableHashes;
  platform::Vector3 previousVelocity;
  std::unordered_map<std::string, std::vector<std::function<void()>>> animationEventListeners;
  std::vector<std::function<void()>> spareListeners;  // the due listeners while they run
  bool runningListeners = false;
};

}  // namespace Kelmont::AI::Animation
