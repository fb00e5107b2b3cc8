#include "game/ai/animation/StateMachineEventSender.h"

namespace Kelmont::AI::Animation {

// They live for the whole run, across scene changes; listeners remove themselves.
platform::Event<platform::Animator*, platform::AnimatorStateInfo> StateMachineEventSender::StateEnterEvent;
platform::Event<platform::Animator*, int> StateMachineEventSender::StateMachineEnterEvent;
platform::Event<platform::Animator*, platform::AnimatorStateInfo> StateMachineEventSender::StateExitEvent;
platform::Event<platform::Animator*, int> StateMachineEventSender::StateMachineExitEvent;

}  // namespace Kelmont::AI::Animation
