#pragma once
// Chooses what a unit goes for. Every tenth fixed tick it searches the layers its attraction
// entry names, each within that layer's radius, weighs each candidate's distance by the layer's
// modifier, lets the unit's mover and interactor veto candidates, and takes the nearest by
// weighted distance. The current target is kept unless something strictly nearer turns up; on
// its own layer the search only reaches about as far as the current target.
#include <array>
#include <utility>
#include <vector>

#include "game/ai/Target.h"
#include "game/configuration/AttractionDependencies.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/InterfaceRef.h"
#include "platform/core/Layers.h"
#include "platform/physics/PhysicsWorld.h"

namespace Kelmont::AI {

class Health;
class IMover;
class Interactor;

class TargetTracker : public platform::Component {
 public:
  using DependencyParameters = Configuration::Data::AttractionDependencies::DependencyParameters;

  /// The current target; none when there is none or it was destroyed.
  Target* GetTarget() const { return target.Get(); }
  /// Every layer the unit's attraction entry names: what its behaviour may hit.
  platform::LayerMask LayerMask() const { return layerMask; }

  /// Raised with the new target (none included) whenever the target changes.
  platform::Event<Target*> onTargetChanged;

  void OnCreate() override;
  void OnStart() override;
  void OnActivate() override;
  void OnDeactivate() override;
  void OnFixedTick() override;

 private:
  void SetTarget(Target* value);
  bool IsAlive() const;
  void BuildSearchTable();
  void Scan();
  void OnDie() { SetTarget(nullptr); }

  /// The scan's running choice.
  struct Nearest {
    Target* target = nullptr;
    float best = 0;
  };
  void CheckCandidate(Target* candidate, float distance, const DependencyParameters& parameters, Nearest& nearest) const;

  // Visited in the order layers were first named; a layer named again keeps its place.
  std::vector<std::pair<int, const DependencyParameters*>> attractionsByLayers;
  platform::LayerMask layerMask = 0;
  platform::Ref<Health> health;
  platform::InterfaceRef<IMover> mover;
  platform::Ref<Interactor> interactor;
  platform::Ref<Target> target;
  platform::PhysicsWorld* physics = nullptr;

  // Filled and used up within one scan; no scan runs another.
  static std::array<platform::PhysicsWorld::OverlapHit, 10> contacts;
};

}  // namespace Kelmont::AI
