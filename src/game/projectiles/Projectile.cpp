#include "game/projectiles/Projectile.h"

#include <cmath>

#include "platform/core/FreeList.h"

namespace Kelmont {

using platform::Entity;
using platform::Vector3;

void Projectile::OnCreate() {
  if (!curvilinearMover) curvilinearMover = GetComponent<CurvilinearMover>();
}

void Projectile::OnActivate() {
  if (CurvilinearMover* mover = curvilinearMover.Get())
    mover->onBeforeChangingPosition.Subscribe(this, &Projectile::OnBeforeChangingPosition);
}

void Projectile::OnDeactivate() {
  if (CurvilinearMover* mover = curvilinearMover.Get())
    mover->onBeforeChangingPosition.Unsubscribe(this, &Projectile::OnBeforeChangingPosition);
  explosionRoutine.Stop();
  exploding = false;
  launchData.reset();
}

std::shared_ptr<Projectile::LaunchData> Projectile::NewLaunchData() {
  return std::allocate_shared<LaunchData>(platform::RecyclingAllocator<LaunchData>{});
}

bool Projectile::IsFinite(const LaunchData& data) {
  if (!data.position.IsFinite() || !data.destination.IsFinite()) return false;
  const Entity* followed = data.target.Get();
  return !followed || followed->Position().IsFinite();
}

Vector3 Projectile::AimPoint() const {
  if (const Entity* followed = launchData->target.Get()) return followed->Position();
  return launchData->destination;
}

float Projectile::FlightDistance() const {
  return launchData ? Vector3::Distance(launchData->position, AimPoint()) : 0.f;
}

void Projectile::Launch(std::shared_ptr<LaunchData> data) {
  // Whatever the last shot was doing, its explosion is over.
  explosionRoutine.Stop();
  exploding = false;
  ShowExplosion(false);
  launchData = std::move(data);
  if (!launchData || !IsFinite(*launchData)) {
    launchData.reset();
    Deactivate();
    return;
  }
  // Held here: a callback that ends the shot clears the member, not this record.
  const std::shared_ptr<LaunchData> shot = launchData;
  Entity& entity = GetEntity();
  entity.SetPosition(shot->position);
  entity.SetActive(true);

  const Vector3 aim = AimPoint();
  CurvilinearMover* mover = curvilinearMover.Get();
  if (!mover) {
    // Nothing to fly it: one jump to where the shot is aimed, reported like a flight's only
    // step. The aim follows the target, so a shot that names only a target lands on it.
    if (shot->onBeforeChangingPosition) shot->onBeforeChangingPosition(this, *shot, shot->position, aim);
    if (launchData != shot || exploding) return;
    entity.SetPosition(aim);
    if (shot->onDestinationReached) shot->onDestinationReached(this, *shot);
    return;
  }
  const float distance = Vector3::Distance(shot->position, aim);
  // A speed that is not positive and finite cannot time a flight: the shot lands at once.
  const float seconds = movementSpeed > 0.f && std::isfinite(movementSpeed) ? distance / movementSpeed : 0.f;
  const std::optional<float> multiplierX = CurveMultiplierX();
  const std::optional<float> multiplierY = CurveMultiplierY();
  auto arrival = [this] { OnDestinationReached(); };
  if (Entity* followed = shot->target.Get()) mover->Move(*followed, seconds, arrival, multiplierX, multiplierY);
  else mover->Move(shot->destination, seconds, arrival, multiplierX, multiplierY);
}

void Projectile::OnBeforeChangingPosition(Vector3 currentPosition, Vector3 nextPosition) {
  if (!launchData || exploding || !launchData->onBeforeChangingPosition) return;
  const std::shared_ptr<LaunchData> shot = launchData;
  shot->onBeforeChangingPosition(this, *shot, currentPosition, nextPosition);
}

void Projectile::OnDestinationReached() {
  if (!launchData || exploding || !launchData->onDestinationReached) return;
  const std::shared_ptr<LaunchData> shot = launchData;
  shot->onDestinationReached(this, *shot);
}

void Projectile::Deactivate() {
  if (exploding) return;  // this shot has already ended
  Entity& entity = GetEntity();
  if (explosion && entity.ActiveInHierarchy()) {
    exploding = true;
    // It stays where the shot ended while the explosion shows.
    if (CurvilinearMover* mover = curvilinearMover.Get()) mover->Stop();
    explosionRoutine = StartRoutine(ExplodeAndDeactivate());
    return;
  }
  entity.SetActive(false);
}

platform::Routine Projectile::ExplodeAndDeactivate() {
  ShowExplosion(true);
  co_await platform::WaitGameSeconds{kExplosionSeconds};
  ShowExplosion(false);
  GetEntity().SetActive(false);
}

void Projectile::ShowExplosion(bool shown) {
  Entity* effect = explosion.Get();
  if (!effect || effect->ActiveSelf() == shown) return;
  effect->SetActive(shown);
  if (shown) platform::SendStep(*effect, "Play");
}

std::optional<float> Bullet::CurveMultiplierX() const { return std::nullopt; }
std::optional<float> Bullet::CurveMultiplierY() const {
  if (!launchData) return std::nullopt;
  return FlightDistance() * 0.03f;
}

std::optional<float> Rocket::CurveMultiplierX() const {
  if (!launchData) return std::nullopt;
  return FlightDistance() * 0.03f;
}
std::optional<float> Rocket::CurveMultiplierY() const {
  if (!launchData) return std::nullopt;
  return FlightDistance() * 0.15f;
}

}  // namespace Kelmont
