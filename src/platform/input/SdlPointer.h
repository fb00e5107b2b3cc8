#pragma once
// The window's pointer: the left mouse button, or the first finger on a touch screen. Fed
// with the window's events (Window::SetEventListener); SDL counts y downwards, so positions
// are flipped to y up here, and kept inside the window.
#include <cstdint>

#include "platform/input/Pointer.h"

union SDL_Event;

namespace platform {

class SdlPointer : public PointerDevice {
 public:
  /// The window's size in the same units as its mouse events.
  void SetWindowSize(int width, int height);
  int WindowWidth() const { return width_; }
  int WindowHeight() const { return height_; }
  void HandleEvent(const SDL_Event& event);
  PointerState Sample() override;

 private:
  void Press(Vector2 p);
  void Move(Vector2 p) { position_ = p; }
  void Release(Vector2 p);
  /// A pointer dragged out of the window (the mouse is captured while a button is held) stays
  /// on its edge.
  Vector2 FromWindow(float x, float y) const;

  int width_ = 1280, height_ = 720;
  Vector2 position_;
  bool held_ = false;
  bool wentDown_ = false;
  bool wentUp_ = false;
  bool seen_ = false;
  int64_t finger_ = -1;  // the touch that owns the pointer, -1: none
};

}  // namespace platform
