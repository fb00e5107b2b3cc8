#pragma once
// Attached by controllers to their states and sub-state machines: turns the animator's four
// notifications into scene-wide events, so ordinary components hear of state changes. Every
// listener gets the reporting animator and checks that it is its own.
#include "platform/animation/Animator.h"
#include "platform/core/Event.h"

namespace Kelmont::AI::Animation {

class StateMachineEventSender : public platform::StateBehaviour {
 public:
  static platform::Event<platform::Animator*, platform::AnimatorStateInfo> StateEnterEvent;
  static platform::Event<platform::Animator*, int> StateMachineEnterEvent;
  static platform::Event<platform::Animator*, platform::AnimatorStateInfo> StateExitEvent;
  static platform::Event<platform::Animator*, int> StateMachineExitEvent;

  void OnStateEnter(platform::Animator& animator, const platform::AnimatorStateInfo& state, int) override {
    StateEnterEvent.Raise(&animator, state);
  }
  void OnStateMachineEnter(platform::Animator& animator, int stateMachinePathHash) override {
    StateMachineEnterEvent.Raise(&animator, stateMachinePathHash);
  }
  void OnStateExit(platform::Animator& animator, const platform::AnimatorStateInfo& state, int) override {
    StateExitEvent.Raise(&animator, state);
  }
  void OnStateMachineExit(platform::Animator& animator, int stateMachinePathHash) override {
    StateMachineExitEvent.Raise(&animator, stateMachinePathHash);
  }
};

}  // namespace Kelmont::AI::Animation
