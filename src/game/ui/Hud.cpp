#include "game/ui/Hud.h"

#include <fmt/format.h>

#include "game/configuration/Constants.h"
#include "game/flow/BaseScene.h"
#include "game/flow/GameManager.h"
#include "game/ui/MenuPopups.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

void Hud::OnActivate() {
  World& world = GetWorld();
  // The main scene's manager was created with this scene, before any activation.
  if (!levelManager) levelManager = LevelManager::Current();
  if (levelManager) levelManager->onProgressChanged.Subscribe(this, &Hud::MarkChanged);
  // The shelter lives in the level's environment scene, which loads after the main one: look
  // at what is loaded now, then at each scene as it comes.
  if (!shelter)
    for (size_t i = 0; i < world.LoadedSceneCount() && !shelter; ++i) WatchShelterIn(*world.LoadedScene(i));
  else
    shelter->onHealthChanged.Subscribe(this, &Hud::OnShelterHealthChanged);
  world.onSceneLoaded.Subscribe(this, &Hud::OnSceneLoaded);
  world.onSceneUnloaded.Subscribe(this, &Hud::OnSceneUnloaded);
  if (pauseButton) pauseButton->onClick.Subscribe(this, &Hud::OnPauseButtonPressed);
  if (speedButton) speedButton->onClick.Subscribe(this, &Hud::OnSpeedButtonPressed);
  changed = true;
}

void Hud::OnStart() { mainScene = GetWorld().FindComponent<MainScene>(); }

void Hud::OnDeactivate() {
  World& world = GetWorld();
  if (levelManager) levelManager->onProgressChanged.Unsubscribe(this, &Hud::MarkChanged);
  if (shelter) shelter->onHealthChanged.Unsubscribe(this, &Hud::OnShelterHealthChanged);
  world.onSceneLoaded.Unsubscribe(this, &Hud::OnSceneLoaded);
  world.onSceneUnloaded.Unsubscribe(this, &Hud::OnSceneUnloaded);
  if (pauseButton) pauseButton->onClick.Unsubscribe(this, &Hud::OnPauseButtonPressed);
  if (speedButton) speedButton->onClick.Unsubscribe(this, &Hud::OnSpeedButtonPressed);
}

void Hud::OnSceneLoaded(Scene& scene) {
  if (!shelter) WatchShelterIn(scene);
  changed = true;
}

void Hud::WatchShelterIn(const Scene& scene) {
  // Roots only: the shelter is a root of its scene, and a walk of every unit is not needed.
  for (size_t i = 0; i < scene.RootCount(); ++i) {
    Entity* root = scene.Root(i);
    if (root->Layer() != Constants::Layers::shelter.number) continue;
    if (auto* health = root->GetComponent<AI::Health>()) {
      shelter = health;
      health->onHealthChanged.Subscribe(this, &Hud::OnShelterHealthChanged);
      changed = true;
      return;
    }
  }
}

void Hud::OnLateTick() {
  if (!changed) return;
  changed = false;
  Redraw();
}

namespace {
void Show(Text* label, std::string text) {
  if (label && label->GetText() != text) label->SetText(std::move(text));
}
}  // namespace

void Hud::Redraw() {
  const LevelManager* manager = levelManager.Get();
  Show(levelText.Get(), fmt::format("Level {}", manager ? manager->LevelNumber() : 0));
  Show(waveText.Get(), manager ? fmt::format("Wave {} of {}", manager->CurrentWaveNumber(), manager->WaveCount())
                               : std::string("Wave -"));
  Show(enemiesText.Get(), fmt::format("Enemies: {}", manager ? manager->EnemyCount() : 0));
  Show(shelterText.Get(), shelter ? fmt::format("Shelter: {} / {}", shelter->CurrentHealth(), shelter->MaxHealth())
                                  : std::string("Shelter: -"));
  Show(speedText.Get(), fmt::format("{}x", GetWorld().GetTime().SpeedFactor()));
}

void Hud::OnPauseButtonPressed() {
  MainScene* scene = mainScene.Get();
  if (pauseOpening || !scene || scene->OpenPopupCount() > 0) return;
  if (!GameManager::staticThis) {
    Log::Error("No GameManager: the game cannot pause");
    return;
  }
  pauseOpening = true;
  Ref<Hud> self(this);
  // The ramp starts once the panel is there, so a panel that cannot load leaves the game running.
  scene->OpenPopup<PausePopup>(PausePopup::TEMPLATE, [self](PausePopup*) {
    if (self) self->pauseOpening = false;
    if (GameManager::staticThis) GameManager::staticThis->PauseGame();
  }, true);
}

void Hud::OnSpeedButtonPressed() {
  Time& time = GetWorld().GetTime();
  size_t next = 0;  // a factor set elsewhere, not in the list, goes back to the first
  for (size_t i = 0; i < SPEED_FACTORS.size(); ++i)
    if (SPEED_FACTORS[i] == time.SpeedFactor()) next = (i + 1) % SPEED_FACTORS.size();
  time.SetSpeedFactor(SPEED_FACTORS[next]);
  changed = true;
}

}  // namespace Kelmont
