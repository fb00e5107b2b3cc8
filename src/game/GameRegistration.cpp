#include "game/GameRegistration.h"

#include "game/flow/GameManager.h"
#include "game/flow/SceneLoader.h"
#include "game/player/PlayerInputManager.h"
#include "game/ui/FPSCounter.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/WorldCanvas.h"
#include "platform/content/ComponentRegistry.h"

namespace Kelmont {

void RegisterGameComponents() {
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<GameManager>("GameManager");
  r.Register<Starter>("Starter");
  r.Register<ProgressBar>("ProgressBar");
  r.Register<WorldCanvas>("WorldCanvas");
  r.Register<FPSCounter>("FPSCounter");
  r.Register<Player::PlayerInputManager>("PlayerInputManager");
}

void ResetGameStatics() {
  GameManager::ResetStatics();
  SceneLoader::ResetStatics();
  Player::PlayerInputManager::ResetStatics();
}

}  // namespace Kelmont
