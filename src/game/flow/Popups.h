#pragma once
// Popups opened by a scene's root: the base that closes itself, and the two end-of-level
// popups whose button moves on to the next level or retries this one.
#include <limits>

#include "platform/core/BindableEvent.h"
#include "platform/core/Component.h"
#include "platform/routines/Routine.h"

namespace platform {
class Animator;
class Text;
class Button;
}  // namespace platform

namespace Kelmont {

class BaseScene;
class LevelManager;

class Popup : public platform::Component {
 public:
  /// The scene that opened this popup; set right after instantiation.
  platform::Ref<BaseScene> parentScene;
  /// Raised before the popup's first frame tick, and first thing when it closes; content binds
  /// calls to both beside the listeners code adds.
  platform::BindableEvent onOpen;
  platform::BindableEvent onClose;

  /// With an animator, plays its "Close" state and goes half a second of game time later
  /// (so not while time stands still); without one, goes at once.
  void Close();

  template <class V> void Describe(V& v) {
    v("onOpen", onOpen);
    v("onClose", onClose);
  }

  void OnCreate() override;
  void OnStart() override { onOpen.Raise(); }

 protected:
  virtual platform::Routine DestroyPopup();

 private:
  platform::Ref<platform::Animator> animator;
};

/// What the win and lose popups share: the title, the main button and the input switch.
class LevelEndPopup : public Popup {
 public:
  void OnCloseButtonPressed() { Close(); }

  /// The level-end popup opened last while it is still up (closing included), or none.
  static LevelEndPopup* Current() { return current.Get(); }
  /// When it opened, in real seconds; infinity before.
  double OpenedAt() const { return openedAt; }
  platform::Button* NextLevelButton() const { return nextLevelButton.Get(); }
  static void ResetStatics() { current.Reset(); }

  template <class V> void Describe(V& v) {
    Popup::Describe(v);
    v("titleText", titleText);
    v("nextLevelButton", nextLevelButton);
  }

  /// Offers OnCloseButtonPressed to an authored close button.
  void OnCreate() override;
  void OnActivate() override;
  void OnStart() override;
  void OnDeactivate() override;

 protected:
  virtual const char* Title() const = 0;
  virtual void OnNextLevelButtonPressed() = 0;

  platform::Ref<platform::Text> titleText;
  platform::Ref<platform::Button> nextLevelButton;
  platform::Ref<LevelManager> levelManager;

 private:
  void NextLevelButtonClicked() { OnNextLevelButtonPressed(); }

  static platform::Ref<LevelEndPopup> current;
  double openedAt = std::numeric_limits<double>::infinity();
};

class WinPopup : public LevelEndPopup {
 protected:
  const char* Title() const override { return "LEVEL COMPLETE!"; }
  void OnNextLevelButtonPressed() override;
};

class LosePopup : public LevelEndPopup {
 public:
  void OnDeactivate() override;

 protected:
  const char* Title() const override { return "LEVEL FAILED!"; }
  void OnNextLevelButtonPressed() override;
};

}  // namespace Kelmont
