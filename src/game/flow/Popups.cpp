/*
 * Closes popups and runs the end-of-level ones from opening to teardown. A level-end popup turns
 * player input off when activated, makes itself current when started, and undoes both when
 * deactivated. Its button has the level manager move on before Close tells the listeners and the
 * parent scene and then removes the entity.
 */
#include "game/flow/Popups.h"

#include "game/flow/BaseScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/player/PlayerInputManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/ui/Widgets.h"

namespace Kelmont {
using Player::PlayerInputManager;

void Popup::OnCreate() { animator = GetComponent<platform::Animator>(); }

void Popup::Close() {
  onClose.Raise();
  if (parentScene) parentScene->ClosePopup();
  if (platform::Animator* a = animator.Get()) {
    a->Play("Close");
    StartRoutine(DestroyPopup());
  } else {
    GetEntity().Destroy();
  }
}

platform::Routine Popup::DestroyPopup() {
  co_await platform::WaitGameSeconds{0.5f};
  GetEntity().Destroy();
}

namespace {
void SetInputEnabled(bool enabled) {
  if (PlayerInputManager* input = PlayerInputManager::staticThis.Get()) input->isInputEnabled = enabled;
}
}  // namespace

platform::Ref<LevelEndPopup> LevelEndPopup::current;

void LevelEndPopup::OnCreate() {
  Popup::OnCreate();
  RegisterStep("OnCloseButtonPressed", [this] { OnCloseButtonPressed(); });
}

void LevelEndPopup::OnActivate() {
  SetInputEnabled(false);
  if (nextLevelButton) nextLevelButton->onClick.Subscribe(this, &LevelEndPopup::NextLevelButtonClicked);
}

void LevelEndPopup::OnStart() {
  const platform::Time& clock = GetWorld().GetTime();
  openedAt = clock.realtime;
  platform::Log::Info("\"{}\" opened at game time {:.3f} s, real time {:.3f} s", Title(), clock.time, clock.realtime);
  // Set before the base class raises onOpen, so a listener there already finds this popup through
  // Current(); levelManager is still unset at that point.
  current = this;
  Popup::OnStart();
  if (titleText) titleText->SetText(Title());
  levelManager = GetWorld().FindComponent<LevelManager>();
}

void LevelEndPopup::OnDeactivate() {
  // A popup started later may have taken over as current; the check leaves that one's entry alone.
  if (current == this) current.Reset();
  SetInputEnabled(true);
  if (nextLevelButton) nextLevelButton->onClick.UnsubscribeAll();
}

void WinPopup::OnNextLevelButtonPressed() {
  if (levelManager) levelManager->NextLevel();
  Close();
}

void LosePopup::OnDeactivate() {
  // Done on deactivation rather than in the button handler, so resuming does not depend on which
  // call closed the popup.
  if (GameManager::staticThis) GameManager::staticThis->ResumeGame();
  LevelEndPopup::OnDeactivate();
}

void LosePopup::OnNextLevelButtonPressed() {
  if (levelManager) levelManager->RetryLevel();
  Close();
}

}  // namespace Kelmont
