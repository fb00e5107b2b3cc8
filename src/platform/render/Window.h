#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context.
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
  /// Handles window events; `listener` sees each event first (input devices use it).
  void PollEvents();
  void SetEventListener(std::function<void(const SDL_Event&)> listener) { listener_ = std::move(listener); }
  bool QuitRequested() const { return quit_; }
  void Present();
  void SleepUntil(double deadline, Clock& clock);
  int Width() const { return width_; }
  int Height() const { return height_; }
  SDL_Window* Handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int width_ = 0, height_ = 0;
  bool quit_ = false;
  std::function<void(const SDL_Event&)> listener_;
};

}  // namespace platform
