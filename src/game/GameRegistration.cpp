#include "game/GameRegistration.h"

#include "game/flow/GameManager.h"
#include "game/flow/SceneLoader.h"
#include "platform/content/ComponentRegistry.h"

namespace Kelmont {

void RegisterGameComponents() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<GameManager>("GameManager");
  r.Register<Starter>("Starter");
}

void ResetGameStatics() {
  GameManager::ResetStatics();
  SceneLoader::ResetStatics();
}

}  // namespace Kelmont
