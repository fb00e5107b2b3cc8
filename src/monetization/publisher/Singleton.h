#pragma once
// The publisher's scene singleton: the stored instance while its object lives, else the first
// one found in the loaded scenes (kept for later). It never makes one.
#include "platform/core/Component.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"

namespace Quillon::Internal::Scripts {

template <class T>
class Singleton : public platform::Component {
 public:
  static T* instance() {
    if (T* stored = stored_.Get(); stored && !stored->GetEntity().IsBeingDestroyed()) return stored;
    platform::World* world = platform::World::Current();
    T* found = world ? world->FindComponent<T>() : nullptr;
    stored_ = found;
    return found;
  }
  static void ResetStatics() { stored_.Reset(); }

 private:
  static inline platform::Ref<T> stored_;
};

}  // namespace Quillon::Internal::Scripts
