/*
 * Ties the game's classes to the names content uses for them, and clears the static state they
 * keep. Registration sets up the layer table first and then fills the shared component registry,
 * the one the settings editor searches by type name. A state-machine behaviour goes into a
 * registry of its own. Resetting is a separate step that calls each listed class's own reset and
 * registers nothing.
 */
#include "game/GameRegistration.h"

#include "game/ai/Health.h"
#include "game/ai/HealthDependentActivator.h"
#include "game/ai/HealthSounds.h"
#include "game/ai/Target.h"
#include "game/ai/animation/AnimatorHandler.h"
#include "game/ai/animation/StateMachineEventSender.h"
#include "game/ai/behaviours/Bomber.h"
#include "game/ai/behaviours/Fighter.h"
#include "game/ai/behaviours/Healer.h"
#include "game/ai/behaviours/Shooter.h"
#include "game/ai/Mover.h"
#include "game/ai/TargetTracker.h"
#include "game/configuration/Constants.h"
#include "game/configuration/DataKeeper.h"
#include "game/flow/BaseScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/Popups.h"
#include "game/flow/SceneLoader.h"
#include "game/flow/Shelter.h"
#include "game/player/PlayerInputManager.h"
#include "game/player/PlayerMovementController.h"
#include "game/ui/FPSCounter.h"
#include "game/ui/Hud.h"
#include "game/ui/JoystickView.h"
#include "game/ui/MenuPopups.h"
#include "game/ui/ProgressBar.h"
#include "game/ui/WorldCanvas.h"
#include "game/projectiles/BaseReusable.h"
#include "game/projectiles/CurvilinearMover.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/TypeRegistry.h"

namespace Kelmont {

// Callable without registering components, for code that needs just the layers;
// RegisterGameComponents calls it by itself.
void ConfigureGameLayers() { Configuration::ConfigureLayerTable(); }

void RegisterGameComponents() {
  // Templates name their layers, so the names must be known before any content is read.
  ConfigureGameLayers();
  // The string is the key under which a class is found, and it need not match the C++ name:
  // SceneLoaderSteps goes in as "SceneLoader". Changing a string breaks content that uses the old
  // one.
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<GameManager>("GameManager");
  r.Register<Starter>("Starter");
  r.Register<LevelManager>("LevelManager");
  r.Register<MainScene>("MainScene");
  r.Register<WinPopup>("WinPopup");
  r.Register<LosePopup>("LosePopup");
  // The leading :: takes Shelter and Building from the global scope, without looking in Kelmont
  // first.
  r.Register<::Shelter>("Shelter");
  r.Register<::Building>("Building");
  r.Register<AI::Health>("Health");
  r.Register<AI::HealthSounds>("HealthSounds");
  r.Register<AI::Target>("Target");
  r.Register<AI::TargetTracker>("TargetTracker");
  r.Register<AI::Mover>("Mover");
  r.Register<AI::Behaviours::Fighter>("Fighter");
  r.Register<AI::Behaviours::Healer>("Healer");
  r.Register<AI::Behaviours::Shooter>("Shooter");
  r.Register<AI::Behaviours::Bomber>("Bomber");
  r.Register<AI::Animation::AnimatorHandler>("AnimatorHandler");
  // Registered as a StateBehaviour, not as a component, so it goes into the type registry for that
  // base.
  platform::TypeRegistry<platform::StateBehaviour>::Instance().Register<AI::Animation::StateMachineEventSender>(
      "StateMachineEventSender");
  r.Register<AI::Behaviours::HealthDependentActivator>("HealthDependentActivator");
  r.Register<ProgressBar>("ProgressBar");
  r.Register<WorldCanvas>("WorldCanvas");
  r.Register<FPSCounter>("FPSCounter");
  r.Register<Hud>("Hud");
  r.Register<JoystickView>("JoystickView");
  r.Register<PausePopup>("PausePopup");
  r.Register<SettingsPopup>("SettingsPopup");
  r.Register<Player::PlayerInputManager>("PlayerInputManager");
  r.Register<Player::PlayerMovementController>("PlayerMovementController");
  r.Register<Configuration::DataKeeper>("DataKeeper");
  r.Register<ResourcesManager>("ResourcesManager");
  r.Register<BaseReusable>("BaseReusable");
  // The static helpers, under their own names, for authored controls.
  r.Register<SceneLoaderSteps>("SceneLoader");
  r.Register<PlayerPrefsHelperSteps>("PlayerPrefsHelper");
  r.Register<CurvilinearMover>("CurvilinearMover");
  r.Register<Projectile>("Projectile");
  r.Register<Bullet>("Bullet");
  r.Register<Rocket>("Rocket");
}

// Static state outlives a world, so values from the last one would carry over into the next unless
// cleared here. A class that gains such state needs its own line, because the list is written by
// hand.
void ResetGameStatics() {
  GameManager::ResetStatics();
  SceneLoader::ResetStatics();
  LevelManager::ResetStatics();
  Shelter::ResetStatics();
  // Not among the names registered above, yet it has static state to reset; the same holds for
  // MenuPopup below.
  LevelEndPopup::ResetStatics();
  Player::PlayerMovementController::ResetStatics();
  Player::PlayerInputManager::ResetStatics();
  Configuration::DataKeeper::ResetStatics();
  ResourcesManager::ResetStatics();
  MenuPopup::ResetStatics();
}

}  // namespace Kelmont
