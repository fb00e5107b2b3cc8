#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context, resizable and high-DPI aware. Sizes
// come in two units: the window's (what mouse and touch events and the UI use) and the
// drawable's (pixels of the GL framebuffer, larger on a high-DPI screen). F11 toggles
// fullscreen on the desktop's resolution.
#include <functional>

#include "platform/time/Clock.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// False, with an error line, when no window or GL context can be had.
  bool Open(const char* title, int width, int height);
  /// Handles window events; `listener` sees each event after the window has taken its size
  /// and state from it (input devices and the app use it).
  void PollEvents();
  void SetEventListener(std::function<void(const SDL_Event&)> listener) { listener_ = std::move(listener); }
  bool QuitRequested() const { return quit_; }
  /// Whether a frame can be drawn now: not minimised, some area, and the GL context current.
  /// While it cannot, the game goes on undrawn; the first reason is one warning line (a
  /// minimised window is no reason to warn).
  bool CanDraw();
  void Present();
  void SleepUntil(double deadline, Clock& clock);
  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  /// The last size with some area, in window units.
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// The framebuffer's size in pixels.
  int DrawableWidth() const { return drawableWidth_; }
  int DrawableHeight() const { return drawableHeight_; }
  SDL_Window* Handle() const { return window_; }
  void* GLContext() const { return context_; }

 private:
  void TakeSize();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  bool empty_ = false;      // resized to no area
  bool minimised_ = false;
  bool contextLost_ = false;
  bool warned_ = false;
  bool fullscreen_ = false;
  bool quit_ = false;
  std::function<void(const SDL_Event&)> listener_;
};

}  // namespace platform
