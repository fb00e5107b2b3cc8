#include "game/ai/Target.h"

#include "game/ai/Health.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/extensions/Coroutines.h"
#include "game/flow/LevelManager.h"
#include "game/projectiles/BaseReusable.h"
#include "platform/core/Entity.h"
#include "platform/physics/Collider.h"

namespace Kelmont::AI {
using namespace platform;

namespace {
constexpr float kBodyStaysSeconds = 3;
}

bool Target::ReadyForReuse() const { return BaseReusable::IsReadyForReuse(*this); }

Vector3 Target::ClosestPoint(Vector3 position) const {
  return _collider ? _collider->ClosestPoint(position) : GetEntity().Position();
}

void Target::OnCreate() {
  // A target always has a collider: one is added when the entity has none.
  if (!_collider) _collider = GetComponent<Collider>();
  if (!_collider) _collider = GetEntity().AddComponent<BoxCollider>();
  if (!health) health = GetComponent<Health>();
  animatorHandler = GetComponentInChildren<Animation::AnimatorHandler>(true);
  // Overlaps that find the collider hand this target back with it: no lookup per candidate.
  _collider->SetOwner(this);
}

void Target::OnActivate() {
  if (health) health->onDie.Subscribe(this, &Target::OnDie);
  if (_collider) _collider->SetEnabled(true);
  LevelManager::RegisterTarget(this);
}

void Target::OnStart() {
  // A unit killed between its spawn and its first tick has already left the registry; taking
  // it back would hold its wave open until its body is gone.
  if (IsAlive(health.Get())) LevelManager::RegisterTarget(this);
}

void Target::OnDeactivate() {
  if (health) health->onDie.Unsubscribe(this, &Target::OnDie);
  LevelManager::UnregisterTarget(this);
}

void Target::OnDie() {
  if (_collider) _collider->SetEnabled(false);
  LevelManager::TargetDied(this);
  // The body stays for its death animation, then three more seconds.
  if (auto* handler = animatorHandler.Get())
    handler->AddListenerToAnimationEvent(std::string(Animation::AnimatorHandler::DEATH_END),
                                         [self = platform::Ref<Target>(this)] { if (self) self->DeathEnd(); });
  else
    DeathEnd();
}

void Target::DeathEnd() {
  // The wait belongs to this component, so it ends with the entity's deactivation.
  Extensions::Coroutines::WaitForSeconds(this, kBodyStaysSeconds, false, [this] { GetEntity().SetActive(false); });
}

}  // namespace Kelmont::AI
