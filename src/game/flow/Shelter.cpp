/*
 * Keeps track of the shelter in play and runs its fall. While active, the shelter listens for its
 * health's onDie, which leads to EndGame: explosion, sinking building, then the lose popup.
 */
#include "game/flow/Shelter.h"

#include "game/flow/BaseScene.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/effects/Tween.h"

using namespace platform;

platform::Ref<Shelter> Shelter::current;

void Shelter::OnCreate() {
  // A health set in content wins; the one on this entity is a fallback, needed before OnActivate
  // subscribes to it.
  if (!health) health = GetComponent<Kelmont::AI::Health>();
}

void Shelter::OnStart() { mainScene = GetWorld().FindComponent<Kelmont::MainScene>(); }

void Shelter::OnActivate() {
  if (health) health->onDie.Subscribe(this, &Shelter::EndGame);
  current = this;
}

void Shelter::OnDeactivate() {
  if (health) health->onDie.Unsubscribe(this, &Shelter::EndGame);
  if (current == this) current.Reset();
}

void Shelter::EndGame() {
  const Time& clock = GetWorld().GetTime();
  Log::Info("The shelter fell at game time {:.3f} s, real time {:.3f} s", clock.time, clock.realtime);
  // Looked up only at the fall; without a building, the explosion and lose popup still go ahead.
  Building* building = GetWorld().FindComponent<Building>();
  mesh = building ? &building->GetEntity() : nullptr;
  if (ParticleEffect* explosion = onDieExplosion.Get()) explosion->Play();
  if (Entity* m = mesh.Get()) GetWorld().Service<TweenSystem>().MoveTo(*m, SUNK_POSITION, SINKING_SECONDS);
  if (Kelmont::MainScene* scene = mainScene.Get()) scene->OpenLosePopup();
}
