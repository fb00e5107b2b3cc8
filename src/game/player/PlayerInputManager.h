#pragma once
// A floating virtual joystick on the primary pointer: its centre is where the pointer went
// down, its direction the unit vector from there to the pointer. A press that lands on a UI
// control (a HUD button) is the control's and never steers. Drawn by JoystickView.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Vector.h"

namespace Kelmont::Player {

class PlayerInputManager : public platform::Component {
 public:
  static platform::Ref<PlayerInputManager> staticThis;

  /// Raised when the direction changes, with the new one: none once the pointer is released,
  /// else a unit vector in screen axes (x right, y up) or exactly (0, 0).
  class DirectionEvent {
   public:
    template <class T> static void Subscribe(T* instance, void (T::*method)(std::optional<platform::Vector2>)) {
      event.Subscribe(instance, method);
    }
    template <class T> static void Unsubscribe(T* instance, void (T::*method)(std::optional<platform::Vector2>)) {
      event.Unsubscribe(instance, method);
    }
    using Id = platform::Event<std::optional<platform::Vector2>>::Id;
    static Id Subscribe(std::function<void(std::optional<platform::Vector2>)> fn) { return event.Subscribe(std::move(fn)); }
    static void Unsubscribe(Id id) { event.Unsubscribe(id); }

   private:
    friend class PlayerInputManager;
    static platform::Event<std::optional<platform::Vector2>> event;
  };
  static DirectionEvent InputDirectionChanged;

  /// While false the pointer is not read; popups switch it off while they are open.
  bool isInputEnabled = true;

  /// True while a press that steers is held: from the press to its release.
  bool IsHeld() const { return held; }
  /// Where that press went down, and where the pointer was on the last frame read.
  platform::Vector2 StartInputPosition() const { return startInputPosition; }
  platform::Vector2 PointerPosition() const { return pointerPosition; }

  void OnCreate() override;
  void OnFrameTick() override;

  /// Puts the statics back as a fresh process has them.
  static void ResetStatics();

 private:
  std::optional<platform::Vector2> InputDirection() const { return inputDirection; }
  void SetInputDirection(std::optional<platform::Vector2> value);
  void ProcessInput();
  void InputBegan(platform::Vector3 screenPosition);
  void InputMoved(platform::Vector3 screenPosition);
  void InputEnded();

  bool PressLandsOnControl(platform::Vector2 screenPosition);

  std::optional<platform::Vector2> inputDirection;
  platform::Vector2 startInputPosition;
  platform::Vector2 pointerPosition;
  bool held = false;
  bool pressOnControl = false;  // the press being held went to a UI control
};

}  // namespace Kelmont::Player
