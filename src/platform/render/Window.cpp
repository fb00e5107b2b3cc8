/*
 * Owns the SDL window and its OpenGL context, and keeps the sizes and state that decide whether a
 * frame can be drawn. Open must succeed before the other calls that touch SDL. PollEvents then
 * updates size, minimised and quit state from the event queue, CanDraw reads that state before a
 * frame, and Present shows the result. SleepUntil paces the loop, since swapping does not wait for
 * the display.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "platform/core/Log.h"

namespace platform {

// The context goes before the window it was made for, and SDL itself shuts down last.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || context_) SDL_Quit();
}

bool Window::Open(const char* title, int width, int height) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error("No window: {}", SDL_GetError());
    return false;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  if (!window_) {
    Log::Error("No window: {}", SDL_GetError());
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    Log::Error("No OpenGL 3.3 context: {}", SDL_GetError());
    return false;
  }
  SDL_GL_SetSwapInterval(0);  // the frame loop caps the rate itself
  // The requested size stands in until TakeSize finds a real one, so Width and Height are usable
  // even if the window starts with no area.
  width_ = width;
  height_ = height;
  TakeSize();
  return true;
}

// An empty window size only sets empty_ and keeps the last good one. The drawable size is stored
// as it comes, zero included, and CanDraw checks it. At double density a 1280 x 720 window gives a
// 2560 x 1440 drawable.
void Window::TakeSize() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  empty_ = w <= 0 || h <= 0;
  if (!empty_) {
    width_ = w;
    height_ = h;
  }
  SDL_GL_GetDrawableSize(window_, &w, &h);
  drawableWidth_ = w;
  drawableHeight_ = h;
}

void Window::PollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) quit_ = true;
    if (e.type == SDL_WINDOWEVENT) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: TakeSize(); break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          minimised_ = false;
          TakeSize();
          break;
        default: break;
      }
    }
    // Key repeats are ignored, so holding F11 toggles once.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F11 && !e.key.repeat) ToggleFullscreen();
    if (listener_) listener_(e);
  }
}

void Window::ToggleFullscreen() {
  const bool on = !fullscreen_;
  // fullscreen_ changes only after SDL agrees, so a failed switch leaves the flag matching the
  // window.
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("Cannot {} fullscreen: {}", on ? "go" : "leave", SDL_GetError());
    return;
  }
  fullscreen_ = on;
  TakeSize();
}

bool Window::CanDraw() {
  if (minimised_) return false;
  const char* reason = nullptr;
  if (empty_ || drawableWidth_ <= 0 || drawableHeight_ <= 0) {
    reason = "the window has no area";
  } else if (!contextLost_ && SDL_GL_GetCurrentContext() != context_ && SDL_GL_MakeCurrent(window_, context_) != 0) {
    contextLost_ = true;
  }
  if (contextLost_) reason = "the OpenGL context is lost";
  if (!reason) return true;
  if (!warned_) Log::Warning("Not drawing: {}; the game goes on", reason);
  warned_ = true;
  return false;
}

void Window::Present() { SDL_GL_SwapWindow(window_); }

void Window::SleepUntil(double deadline, Clock& clock) {
  double left = deadline - clock.Now();
  // Sleeps in whole milliseconds but wakes about one early, as SDL_Delay can overshoot; the loop
  // below spins away the rest. With 10.5 ms left it sleeps 9 and spins about 1.5. With 2 ms or
  // less it only spins, and a past deadline returns at once.
  if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
  while (clock.Now() < deadline) {
  }
}

}  // namespace platform
