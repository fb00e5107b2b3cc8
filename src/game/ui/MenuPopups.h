#pragma once
// The popups the HUD opens on the main scene: the pause panel (resume, retry, settings) and
// the settings panel (sound and vibration). Both keep the joystick off while they are up, like
// the end-of-level popups, and close at most once however often their buttons are pressed.
#include "game/flow/Popups.h"
#include "platform/routines/Routine.h"

namespace platform {
class Button;
class Text;
}  // namespace platform

namespace Kelmont {

class LevelManager;

class MenuPopup : public Popup {
 public:
  void OnActivate() override;
  void OnDeactivate() override;

  static void ResetStatics() { openMenus = 0; }

 protected:
  /// True the first time only: a popup on its way out ignores its buttons.
  bool BeginClosing();

 private:
  static inline int openMenus = 0;  // active ones: the joystick comes back with the last
  bool closing = false;
};

class PausePopup : public MenuPopup {
 public:
  static constexpr const char* TEMPLATE = "Kelmont/Popups/PausePopup";

  /// Closes the panel and ramps the time scale back up.
  void OnResumeButtonPressed();
  /// Ramps the time scale back up and, once it is 1, reloads the level: the new run does not
  /// start standing still.
  void OnRetryButtonPressed();
  /// Opens the settings panel over this one.
  void OnSettingsButtonPressed();

  template <class V> void Describe(V& v) {
    Popup::Describe(v);
    v("resumeButton", resumeButton);
    v("retryButton", retryButton);
    v("settingsButton", settingsButton);
  }

  void OnActivate() override;
  void OnStart() override;
  void OnDeactivate() override;

 private:
  platform::Routine RetryOnceRunning();

  platform::Ref<platform::Button> resumeButton;
  platform::Ref<platform::Button> retryButton;
  platform::Ref<platform::Button> settingsButton;
  platform::Ref<LevelManager> levelManager;
  bool settingsOpening = false;
};

/// The player's sound and vibration switches. Every change writes both keys, because the
/// publisher's settings treat a store holding only one of them as a first run.
class SettingsPopup : public MenuPopup {
 public:
  static constexpr const char* TEMPLATE = "Kelmont/Popups/SettingsPopup";
  // The keys, and their reading, of the publisher's settings (1 on, 0 off).
  static constexpr const char* SOUND_KEY = "sound";
  static constexpr const char* VIBRO_KEY = "vibro";

  bool SoundOn() const { return soundOn; }
  bool VibrationOn() const { return vibrationOn; }
  void OnSoundButtonPressed();
  void OnVibrationButtonPressed();
  void OnCloseButtonPressed();

  template <class V> void Describe(V& v) {
    Popup::Describe(v);
    v("soundButton", soundButton);
    v("soundText", soundText);
    v("vibrationButton", vibrationButton);
    v("vibrationText", vibrationText);
    v("closeButton", closeButton);
  }

  void OnActivate() override;
  void OnDeactivate() override;

 private:
  void Store();
  void Show();

  platform::Ref<platform::Button> soundButton;
  platform::Ref<platform::Text> soundText;
  platform::Ref<platform::Button> vibrationButton;
  platform::Ref<platform::Text> vibrationText;
  platform::Ref<platform::Button> closeButton;
  bool soundOn = true;
  bool vibrationOn = true;
};

}  // namespace Kelmont
