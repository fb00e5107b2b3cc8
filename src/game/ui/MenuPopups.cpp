/*
 * Runs the pause and settings panels on a shared base that counts active menus and switches the
 * player's input off while there are some. Resume, retry and close go through a one-way latch,
 * while opening settings leaves the pause panel in place. The settings panel reads its switches on
 * activation; each press then flips one, stores both and rewrites the labels. The derived
 * overrides must keep calling the base ones, or the menu count goes out of balance.
 */
#include "game/ui/MenuPopups.h"

#include "game/flow/BaseScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/player/PlayerInputManager.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Widgets.h"

namespace Kelmont {
using namespace platform;
using Player::PlayerInputManager;

namespace {
void SetInputEnabled(bool enabled) {
  if (PlayerInputManager* input = PlayerInputManager::staticThis.Get()) input->isInputEnabled = enabled;
}
}  // namespace

void MenuPopup::OnActivate() {
  ++openMenus;
  SetInputEnabled(false);
}

void MenuPopup::OnDeactivate() {
  // Settings closing over the pause panel leave the joystick off: the panel is still up.
  if (--openMenus <= 0) {
    // The count can pass below zero when ResetStatics ran while a menu was active: its
    // deactivation then gives -1. Clamping lets the next menu count from 1 again.
    openMenus = 0;
    SetInputEnabled(true);
  }
}

// Nothing sets the flag back, so the latch holds for the life of the popup. Resume and retry share
// it: whichever is pressed first wins.
bool MenuPopup::BeginClosing() {
  if (closing) return false;
  closing = true;
  return true;
}

// ---- Pause -------------------------------------------------------------------------------

void PausePopup::OnActivate() {
  MenuPopup::OnActivate();
  if (resumeButton) resumeButton->onClick.Subscribe(this, &PausePopup::OnResumeButtonPressed);
  if (retryButton) retryButton->onClick.Subscribe(this, &PausePopup::OnRetryButtonPressed);
  if (settingsButton) settingsButton->onClick.Subscribe(this, &PausePopup::OnSettingsButtonPressed);
}

void PausePopup::OnStart() {
  Popup::OnStart();
  levelManager = LevelManager::Current();
}

void PausePopup::OnDeactivate() {
  if (resumeButton) resumeButton->onClick.Unsubscribe(this, &PausePopup::OnResumeButtonPressed);
  if (retryButton) retryButton->onClick.Unsubscribe(this, &PausePopup::OnRetryButtonPressed);
  if (settingsButton) settingsButton->onClick.Unsubscribe(this, &PausePopup::OnSettingsButtonPressed);
  MenuPopup::OnDeactivate();
}

void PausePopup::OnResumeButtonPressed() {
  if (!BeginClosing()) return;
  if (GameManager::staticThis) GameManager::staticThis->ResumeGame();
  Close();
}

void PausePopup::OnRetryButtonPressed() {
  if (!BeginClosing()) return;
  StartRoutine(RetryOnceRunning());
}

// A routine, because the wait spans frames. Without a game manager there is no ramp to wait for
// and the level reloads at once.
Routine PausePopup::RetryOnceRunning() {
  if (GameManager::staticThis) {
    GameManager::staticThis->ResumeGame();
    World& world = GetWorld();
    // Testing for at least 1, not exactly 1, ends the wait even if the scale steps past 1 between
    // checks.
    co_await WaitUntilTrue{[&world] { return world.GetTime().TimeScale() >= 1; }};
  }
  // The panel goes with the reloaded scene.
  if (levelManager) levelManager->RetryLevel();
}

void PausePopup::OnSettingsButtonPressed() {
  // The flag stays up from the request until the callback, so a second press in between cannot ask
  // for another panel.
  if (settingsOpening || !parentScene) return;
  settingsOpening = true;
  // The callback may come after this call has returned, so it holds a Ref and tests it before
  // touching the flag.
  Ref<PausePopup> self(this);
  parentScene->OpenPopup<SettingsPopup>(SettingsPopup::TEMPLATE, [self](SettingsPopup*) {
    if (self) self->settingsOpening = false;
  }, true);
}

// ---- Settings ----------------------------------------------------------------------------

void SettingsPopup::OnActivate() {
  MenuPopup::OnActivate();
  // Read as the publisher reads them: both stored, or both on.
  const Preferences& prefs = GetWorld().Prefs();
  // One key alone counts as nothing stored: sound at 0 with no vibration key still shows both
  // switches on.
  const bool stored = prefs.HasKey(SOUND_KEY) && prefs.HasKey(VIBRO_KEY);
  soundOn = !stored || prefs.GetInt(SOUND_KEY) != 0;
  vibrationOn = !stored || prefs.GetInt(VIBRO_KEY) != 0;
  if (soundButton) soundButton->onClick.Subscribe(this, &SettingsPopup::OnSoundButtonPressed);
  if (vibrationButton) vibrationButton->onClick.Subscribe(this, &SettingsPopup::OnVibrationButtonPressed);
  if (closeButton) closeButton->onClick.Subscribe(this, &SettingsPopup::OnCloseButtonPressed);
  Show();
}

void SettingsPopup::OnDeactivate() {
  if (soundButton) soundButton->onClick.Unsubscribe(this, &SettingsPopup::OnSoundButtonPressed);
  if (vibrationButton) vibrationButton->onClick.Unsubscribe(this, &SettingsPopup::OnVibrationButtonPressed);
  if (closeButton) closeButton->onClick.Unsubscribe(this, &SettingsPopup::OnCloseButtonPressed);
  MenuPopup::OnDeactivate();
}

void SettingsPopup::OnSoundButtonPressed() {
  soundOn = !soundOn;
  Store();
  Show();
}

void SettingsPopup::OnVibrationButtonPressed() {
  vibrationOn = !vibrationOn;
  Store();
  Show();
}

void SettingsPopup::OnCloseButtonPressed() {
  if (BeginClosing()) Close();
}

void SettingsPopup::Store() {
  Preferences& prefs = GetWorld().Prefs();
  prefs.SetInt(SOUND_KEY, soundOn ? 1 : 0);
  prefs.SetInt(VIBRO_KEY, vibrationOn ? 1 : 0);
}

void SettingsPopup::Show() {
  if (soundText) soundText->SetText(soundOn ? "Sound: on" : "Sound: off");
  if (vibrationText) vibrationText->SetText(vibrationOn ? "Vibration: on" : "Vibration: off");
}

}  // namespace Kelmont
