#include "game/GameRegistration.h"

#include "game/configuration/Constants.h"
#include "game/configuration/DataKeeper.h"
#include "game/flow/GameManager.h"
#include "game/flow/SceneLoader.h"
#include "game/projectiles/BaseReusable.h"
#include "game/projectiles/ResourcesManager.h"
#include "game/player/PlayerInputManager.h"
#include "game/ui/FPSCounter.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/WorldCanvas.h"
#include "platform/content/ComponentRegistry.h"

namespace Kelmont {

void ConfigureGameLayers() { Configuration::ConfigureLayerTable(); }

void RegisterGameComponents() {
  // Templates name their layers, so the names must be known before any content is read.
  ConfigureGameLayers();
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<GameManager>("GameManager");
  r.Register<Starter>("Starter");
  r.Register<Configuration::DataKeeper>("DataKeeper");
  r.Register<ResourcesManager>("ResourcesManager");
  r.Register<BaseReusable>("BaseReusable");
  r.Register<ProgressBar>("ProgressBar");
  r.Register<WorldCanvas>("WorldCanvas");
  r.Register<FPSCounter>("FPSCounter");
  r.Register<Player::PlayerInputManager>("PlayerInputManager");
}

void ResetGameStatics() {
  GameManager::ResetStatics();
  SceneLoader::ResetStatics();
  Configuration::DataKeeper::ResetStatics();
  ResourcesManager::ResetStatics();
  Player::PlayerInputManager::ResetStatics();
}

}  // namespace Kelmont
