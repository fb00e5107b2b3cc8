#pragma once
// The building the player defends. When its hit points run out it throws its explosion, sinks
// the building into the ground and starts the main scene's lose sequence. `Building` marks
// the entity that shows the building, the one that sinks.
#include "game/ai/Health.h"
#include "platform/core/Component.h"
#include "platform/effects/ParticleEffect.h"

namespace Kelmont {
class MainScene;
}

/// Marks the entity that shows the shelter's building; the main scene holds one.
class Building : public platform::Component {
 public:
  template <class V> void Describe(V&) {}
};

class Shelter : public platform::Component {
 public:
  /// Where the building ends up when the shelter falls: an absolute place, so a building at
  /// the origin sinks straight down.
  static constexpr platform::Vector3 SUNK_POSITION{0, -1.5f, 0};
  /// Seconds of game time the sinking takes; less than the lose sequence's delay, so the
  /// building is down before the game stops.
  static constexpr float SINKING_SECONDS = 2;

  /// The shelter of the level being played (the one activated last while it stays active),
  /// or none: readers such as the summary line need no search for it.
  static Shelter* Current() { return current.Get(); }
  const Kelmont::AI::Health* GetHealth() const { return health.Get(); }
  static void ResetStatics() { current.Reset(); }

  template <class V> void Describe(V& v) {
    v("onDieExplosion", onDieExplosion);
    v("health", health);
  }

  void OnCreate() override;
  void OnStart() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  void EndGame();

  static platform::Ref<Shelter> current;

  platform::Ref<platform::ParticleEffect> onDieExplosion;
  platform::Ref<platform::Entity> mesh;
  platform::Ref<Kelmont::MainScene> mainScene;
  platform::Ref<Kelmont::AI::Health> health;
};
