/*
 * Folds window events into a single pointer that Sample hands out frame by frame. HandleEvent
 * converts mouse and touch positions and passes them to Press, Move and Release, which share one
 * position and one held flag. The went-down and went-up flags stay set until Sample clears them,
 * so a click that begins and ends between two samples still shows up, as down and up in the same
 * frame.
 */
#include "platform/input/SdlPointer.h"

#include <SDL.h>

#include <algorithm>

namespace platform {

void SdlPointer::SetWindowSize(int width, int height) {
  // A size of zero or less keeps the old one; otherwise FromWindow would clamp with an upper bound
  // below 0.
  if (width > 0 && height > 0) { width_ = width; height_ = height; }
}

Vector2 SdlPointer::FromWindow(float x, float y) const {
  // The last pixel is size - 1: at height 720, y 0 becomes 719, and y 900 is clamped to 719 and
  // becomes 0.
  const float w = static_cast<float>(width_) - 1.f, h = static_cast<float>(height_) - 1.f;
  return {std::clamp(x, 0.f, w), h - std::clamp(y, 0.f, h)};
}

void SdlPointer::Press(Vector2 p) {
  position_ = p;
  seen_ = true;
  // A press while already held, such as a mouse click during a touch, moves the pointer but gives
  // no second down.
  if (!held_) wentDown_ = true;
  held_ = true;
}

void SdlPointer::Release(Vector2 p) {
  position_ = p;
  if (held_) wentUp_ = true;
  held_ = false;
}

void SdlPointer::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) Press(FromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) Release(FromWindow(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        seen_ = true;
        Move(FromWindow(e.motion.x, e.motion.y));
      }
      break;
    // Touch positions come normalised to the window; SDL's own mouse emulation of touches is
    // skipped above so a tap is not seen twice.
    case SDL_FINGERDOWN:
      // Further fingers are ignored until the owning one lifts.
      if (finger_ < 0) {
        finger_ = e.tfinger.fingerId;
        Press(FromWindow(e.tfinger.x * width_, e.tfinger.y * height_));
      }
      break;
    case SDL_FINGERMOTION:
      if (e.tfinger.fingerId == finger_) Move(FromWindow(e.tfinger.x * width_, e.tfinger.y * height_));
      break;
    case SDL_FINGERUP:
      if (e.tfinger.fingerId == finger_) {
        finger_ = -1;
        Release(FromWindow(e.tfinger.x * width_, e.tfinger.y * height_));
      }
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SetWindowSize(e.window.data1, e.window.data2);
      break;
    default:
      break;
  }
}

PointerState SdlPointer::Sample() {
  PointerState s;
  // Until the first motion or press there is no real position to report.
  s.present = seen_;
  if (seen_) {
    s.position = position_;
    s.down = wentDown_;
    s.up = wentUp_;
    s.held = held_;
  }
  wentDown_ = wentUp_ = false;
  return s;
}

}  // namespace platform
