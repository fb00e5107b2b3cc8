/*
 * Turns a periodic physics search into one choice and hands it to SetTarget, the single place
 * where the target is stored and listeners are told. The search table is built once from
 * configuration; Scan walks it and passes overlap hits to CheckCandidate. The running best carries
 * over from layer to layer, so layers compete with each other. Death and deactivation also go
 * through SetTarget, with null.
 */
#include "game/ai/TargetTracker.h"

#include <algorithm>
#include <limits>

#include "game/ai/Health.h"
#include "game/ai/IMover.h"
#include "game/ai/Interactor.h"
#include "game/configuration/DataKeeper.h"
#include "game/flow/GameManager.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"

namespace Kelmont::AI {
using namespace platform;

std::array<PhysicsWorld::OverlapHit, 10> TargetTracker::contacts;

void TargetTracker::OnCreate() {
  health = GetComponent<Health>();
  mover = FindInterface<IMover>(GetEntity());
  interactor = GetComponent<Interactor>();
  physics = &GetWorld().Service<PhysicsWorld>();
}

void TargetTracker::OnStart() { BuildSearchTable(); }

void TargetTracker::OnActivate() {
  if (health) health->onDie.Subscribe(this, &TargetTracker::OnDie);
}

void TargetTracker::OnDeactivate() {
  if (health) health->onDie.Unsubscribe(this, &TargetTracker::OnDie);
  // Drops the target with the activation, so a reused unit does not start its next life with the
  // old one.
  SetTarget(nullptr);
}

void TargetTracker::OnFixedTick() {
  // The alive test keeps a dead unit from picking a new target after its death cleared the old
  // one.
  if (IsAlive() && GameManager::FixedFrameIndex() % 10 == 0) Scan();
}

bool TargetTracker::IsAlive() const { return AI::IsAlive(health.Get()); }

void TargetTracker::SetTarget(Target* value) {
  Target* old = target.Get();
  // Stored before the event goes out, so a listener that calls GetTarget already sees the new
  // value.
  target = value;
  if (value != old) onTargetChanged.Raise(value);
}

void TargetTracker::BuildSearchTable() {
  // Once per component lifetime: a pooled unit keeps its table, whatever its layer becomes.
  const auto* table = Configuration::DataKeeper::AttractionDependencies();
  if (!table) return;
  const int ownLayer = GetEntity().Layer();
  for (const auto& attraction : table->Attractions()) {
    // The first entry for the unit's own layer decides. Without one the table stays empty, the
    // mask stays 0 and every scan ends with no target.
    if (attraction.TargetLayer() != ownLayer) continue;
    for (const auto& dependency : attraction.Dependencies()) {
      const DependencyParameters* parameters = dependency.Parameters();
      auto known = std::find_if(attractionsByLayers.begin(), attractionsByLayers.end(),
                                [&](const auto& entry) { return entry.first == dependency.TargetLayer(); });
      // For a layer named twice, the later parameters win.
      if (known != attractionsByLayers.end()) known->second = parameters;
      else attractionsByLayers.emplace_back(dependency.TargetLayer(), parameters);
    }
    layerMask = attraction.TargetMask();
    return;
  }
}

void TargetTracker::Scan() {
  Nearest nearest;
  if (!attractionsByLayers.empty()) {
    const Vector3 position = GetEntity().Position();
    Target* current = target.Get();
    const int currentLayer = current ? current->GetEntity().Layer() : -1;
    Entity* self = &GetEntity();
    for (const auto& [layer, parameters] : attractionsByLayers) {
      const bool onCurrentLayer = current && currentLayer == layer;
      float radius = parameters->MaxDetectionRange();
      float currentDistance = 0;
      if (onCurrentLayer) {
        currentDistance = Vector3::Distance(position, current->ClosestPoint(position));
        // One modifier applies to the whole layer, so nothing farther than the current target
        // could win here. With a range of 12, a target at 4 gives a radius of 4.2, one at 0.5
        // gives 1, and one at 15 gives 12.
        radius = std::min(std::max(currentDistance + 0.2f, 1.0f), parameters->MaxDetectionRange());
      }
      const int count = physics->OverlapSphere(position, radius, contacts, LayerTable::Bit(layer), QueryTriggers::Include);
      for (int i = 0; i < count; ++i) {
        const PhysicsWorld::OverlapHit& hit = contacts[i];
        if (!hit.collider || &hit.collider->GetEntity() == self) continue;
        // A target files itself as its collider's owner; a collider it does not use is looked up.
        Target* candidate = hit.owner ? hit.owner->As<Target>() : nullptr;
        if (!candidate) candidate = hit.collider->GetComponent<Target>();
        if (candidate) {
          const bool sameCollider = candidate->GetCollider() == hit.collider;
          const float distance = sameCollider ? hit.distance : Vector3::Distance(position, candidate->ClosestPoint(position));
          CheckCandidate(candidate, distance, *parameters, nearest);
        }
        // A full buffer may have left the current target out: it is looked at once more.
        if (i == count - 1 && onCurrentLayer && current != nearest.target)
          CheckCandidate(current, currentDistance, *parameters, nearest);
      }
    }
  }
  SetTarget(nearest.target);
}

void TargetTracker::CheckCandidate(Target* candidate, float distance, const DependencyParameters& parameters,
                                   Nearest& nearest) const {
  if (!candidate->IsActiveAndEnabled()) return;
  // A larger modifier makes a layer more attractive: distance 6 with modifier 2 weighs 3 and beats
  // distance 4 with modifier 1. On equal weights the candidate checked first stays.
  const float weighted = distance / parameters.AttractionModifier();
  if (nearest.target && !(weighted < nearest.best)) return;
  // The vetoes come after the distance test, so only a candidate that would take the lead is put
  // to them.
  if (IMover* m = mover.Get(); m && !m->IsTargetSuitable(candidate)) return;
  if (Interactor* i = interactor.Get(); i && !i->IsTargetSuitable(candidate)) return;
  nearest.target = candidate;
  nearest.best = weighted;
}

}  // namespace Kelmont::AI
