/*
 * Turns the pointer's press, hold and release into one steering direction, polled on the frame
 * tick while input is enabled. A press fixes the origin, holding recomputes the direction from it,
 * and release clears it. Both results go through SetInputDirection, which raises the shared static
 * event only when the value really changed.
 */
#include "game/player/PlayerInputManager.h"

#include <cmath>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/UiSystem.h"

namespace Kelmont::Player {
using namespace platform;

Ref<PlayerInputManager> PlayerInputManager::staticThis;
Event<std::optional<Vector2>> PlayerInputManager::DirectionEvent::event;
PlayerInputManager::DirectionEvent PlayerInputManager::InputDirectionChanged;

void PlayerInputManager::ResetStatics() {
  staticThis.Reset();
  DirectionEvent::event.UnsubscribeAll();
}

void PlayerInputManager::OnCreate() {
  // An instance already being destroyed does not block its successor; otherwise the newcomer
  // destroys its own entity and leaves staticThis alone.
  if (staticThis && !staticThis->GetEntity().IsBeingDestroyed()) {
    Log::Error("На сцене уже имеется один PlayerInputManager!");
    GetEntity().Destroy();
    return;
  }
  staticThis = this;
  // Made now so the pointer is sampled from the next frame on.
  GetWorld().Service<PointerInput>();
}

void PlayerInputManager::OnFrameTick() {
  if (isInputEnabled) ProcessInput();
}

void PlayerInputManager::ProcessInput() {
  const PointerInput& pointer = GetWorld().Service<PointerInput>();
  Vector3 position{pointer.Position().x, pointer.Position().y, 0};
  if (pointer.ButtonDown()) {
    // Asked once per press, not per frame: the whole hold belongs to whoever got its start.
    pressOnControl = PressLandsOnControl(pointer.Position());
    if (!pressOnControl) InputBegan(position);
  }
  if (pointer.ButtonHeld() && !pressOnControl) InputMoved(position);
  // Checked last, so a press and release read in one frame still end with no direction.
  if (pointer.ButtonUp()) {
    pressOnControl = false;
    InputEnded();
  }
}

bool PlayerInputManager::PressLandsOnControl(Vector2 screenPosition) {
  UiSystem* ui = GetWorld().FindService<UiSystem>();  // none made yet: no canvas, no control
  return ui && ui->IsControlAt(screenPosition);
}

void PlayerInputManager::InputBegan(Vector3 screenPosition) {
  startInputPosition = {screenPosition.x, screenPosition.y};
  held = true;
}

void PlayerInputManager::InputMoved(Vector3 screenPosition) {
  pointerPosition = {screenPosition.x, screenPosition.y};
  float dx = screenPosition.x - startInputPosition.x;
  float dy = screenPosition.y - startInputPosition.y;
  float len = std::sqrt(dx * dx + dy * dy);
  // Distance does not scale the result: a drag of (3, 4) has length 5 and gives (0.6, 0.8). The
  // threshold avoids dividing by zero while the pointer is still at its origin.
  SetInputDirection(len > 0.00001f ? Vector2{dx / len, dy / len} : Vector2{0, 0});
}

void PlayerInputManager::InputEnded() {
  held = false;
  SetInputDirection(std::nullopt);
}

void PlayerInputManager::SetInputDirection(std::optional<Vector2> value) {
  std::optional<Vector2> old = inputDirection;
  inputDirection = value;
  bool differ = old.has_value() != value.has_value();
  if (old && value) {
    float ex = old->x - value->x, ey = old->y - value->y;
    // 1e-10 is a squared distance, so shifts under about 0.00001 raise nothing; the negated test
    // makes a NaN count as a change.
    differ = !(ex * ex + ey * ey < 1e-10f);
  }
  if (differ && DirectionEvent::event.Count() > 0) DirectionEvent::event.Raise(value);
}

}  // namespace Kelmont::Player
