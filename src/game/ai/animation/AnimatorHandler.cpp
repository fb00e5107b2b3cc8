#include "game/ai/animation/AnimatorHandler.h"

#include <algorithm>
#include <iterator>

#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "game/ai/animation/StateMachineEventSender.h"
#include "game/extensions/StringExtensions.h"
#include "platform/animation/Animator.h"
#include "platform/core/Entity.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace Kelmont::AI::Animation {
using namespace platform;

namespace {
/// This entity or its nearest parent that has a T, inactive ones included; else its children.
template <class T>
T* FindNear(const Entity& e) {
  if (T* t = e.GetComponentInParent<T>()) return t;
  return e.GetComponentInChildren<T>(true);
}

InterfaceRef<IMover> FindMoverNear(const Entity& e) {
  for (const Entity* p = &e; p; p = p->Parent())
    if (auto m = FindInterface<IMover>(*p)) return m;
  for (size_t i = 0; i < e.ChildCount(); ++i)
    if (auto m = FindMoverNear(*e.Child(i))) return m;
  return {};
}
}  // namespace

Animator* AnimatorHandler::GetAnimator() const { return animator.Get(); }

bool AnimatorHandler::Has(uint32_t hash) const {
  return std::find(availableHashes.begin(), availableHashes.end(), hash) != availableHashes.end();
}

void AnimatorHandler::OnCreate() {
  if (!animator) animator = FindNear<Animator>(GetEntity());
  if (!mover) mover = FindMoverNear(GetEntity());
  if (!health) health = FindNear<Health>(GetEntity());
  if (animator)
    for (const AnimatorParameter& p : animator->Parameters()) availableHashes.push_back(p.nameHash);
  RegisterStep("OnAnimationEvent", [this](const std::string& message) { OnAnimationEvent(message); });
  // The events the behaviours wait for get their lists now, with room for one listener: a
  // unit's first strike or death in the middle of a fight then allocates nothing.
  for (std::string_view name : {ATTACK_HIT, ATTACK_END, DEATH_END})
    animationEventListeners[std::string(name)].reserve(1);
  spareListeners.reserve(1);
}

void AnimatorHandler::OnActivate() {
  StateMachineEventSender::StateEnterEvent.Subscribe(this, &AnimatorHandler::OnStateEnter);
  if (health) health->onDie.Subscribe(this, &AnimatorHandler::OnDie);
  // Drawn only when the controller has the parameter, so the random stream depends on it.
  if (animator && Has(WALK_INDEX_HASH)) animator->SetFloat(WALK_INDEX_HASH, static_cast<float>(Random::Range(0, 10)));
}

void AnimatorHandler::OnDeactivate() {
  StateMachineEventSender::StateEnterEvent.Unsubscribe(this, &AnimatorHandler::OnStateEnter);
  if (health) health->onDie.Unsubscribe(this, &AnimatorHandler::OnDie);
  // Every pending listener goes; the names and their lists' storage stay for the next life.
  for (auto& [name, listeners] : animationEventListeners) listeners.clear();
}

void AnimatorHandler::OnFrameTick() {
  Animator* a = animator.Get();
  IMover* m = mover.Get();
  if (!a || !m) return;
  const Vector3 target = m->LocalVelocity().Normalized() * m->VelocityRatio();
  Vector3 value = target;
  if (velocityDampSpeed > 0 && target != previousVelocity) {
    const float step = velocityDampSpeed * GetWorld().GetTime().deltaTime;
    // Reaching the target leaves previousVelocity where it was: the next change starts from there.
    if (step < Vector3::Distance(previousVelocity, target)) {
      value = Vector3::MoveTowards(previousVelocity, target, step);
      previousVelocity = value;
    }
  }
  if (Has(VELOCITY_X_HASH)) a->SetFloat(VELOCITY_X_HASH, value.x);
  if (Has(VELOCITY_Z_HASH)) a->SetFloat(VELOCITY_Z_HASH, value.z);
}

void AnimatorHandler::Interact() {
  if (Animator* a = animator.Get(); a && Has(INTERACT_HASH)) a->SetTrigger(INTERACT_HASH);
}

void AnimatorHandler::Interaction(bool status) {
  if (Animator* a = animator.Get(); a && Has(INTERACTION_HASH)) a->SetBool(INTERACTION_HASH, status);
}

void AnimatorHandler::OnDie() {
  if (Animator* a = animator.Get(); a && Has(DEATH_HASH)) a->SetTrigger(DEATH_HASH);
}

void AnimatorHandler::OnStateEnter(Animator* reporting, AnimatorStateInfo state) {
  Animator* own = animator.Get();
  if (!own || reporting != own) return;
  float speed = 1;
  for (const PlaybackSpeedForState& entry : playbackSpeedForStates) {
    if (!Extensions::IsNullOrWhiteSpace(entry.Name()) && state.IsName(entry.Name())) {
      speed = entry.Speed();
      break;
    }
  }
  own->SetSpeed(speed);
}

void AnimatorHandler::AddListenerToAnimationEvent(const std::string& key, std::function<void()> callback) {
  if (Extensions::IsNullOrWhiteSpace(key) || !callback) return;
  animationEventListeners[key].push_back(std::move(callback));
}

void AnimatorHandler::OnAnimationEvent(const std::string& message) {
  if (Extensions::IsNullOrWhiteSpace(message)) return;
  auto it = animationEventListeners.find(message);
  if (it == animationEventListeners.end() || it->second.empty()) return;
  // Taken out before they run: a listener that queues itself again waits for the next event.
  if (runningListeners) {  // an event raised from inside a listener of this handler
    std::vector<std::function<void()>> due;
    due.swap(it->second);
    for (auto& callback : due)
      if (callback) callback();
    return;
  }
  // Moved into the kept spare rather than swapped with it: a swap would hand its storage round
  // the lists, and whichever list got the spare's empty one would allocate on its next listener.
  runningListeners = true;
  std::vector<std::function<void()>>& listeners = it->second;
  spareListeners.assign(std::make_move_iterator(listeners.begin()), std::make_move_iterator(listeners.end()));
  listeners.clear();
  for (auto& callback : spareListeners)
    if (callback) callback();
  spareListeners.clear();
  runningListeners = false;
}

}  // namespace Kelmont::AI::Animation
