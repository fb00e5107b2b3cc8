/*
 * Hand-made SDL events are fed to SdlPointer, and the state returned by Sample is checked. Events
 * gather between samples; a sample reports the press and release edges since the last one and
 * clears them, while held and position carry over.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/input/SdlPointer.h"

using namespace platform;

namespace {

// SDL_Event is a union, so only the member that belongs to the event type may be filled in.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}

// SDL gives finger positions as shares of the window from 0 to 1, not in pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(SdlPointer, MouseGivesPixelsWithYUpAndPerFrameEdges) {
  SdlPointer p;
  p.SetWindowSize(800, 600);
  EXPECT_FALSE(p.Sample().present);  // nothing seen yet
  p.HandleEvent(Mouse(SDL_MOUSEMOTION, 10, 0));
  PointerState s = p.Sample();
  EXPECT_TRUE(s.present);
  // Rows are counted from the bottom: 600 - 1 - 0 = 599.
  EXPECT_EQ(s.position, Vector2(10, 599));  // top row of the window
  p.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 20, 599));
  s = p.Sample();
  EXPECT_TRUE(s.down && s.held && !s.up);
  EXPECT_EQ(s.position, Vector2(20, 0));
  p.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 30, 300, SDL_BUTTON_RIGHT));  // not the primary button
  s = p.Sample();
  // The left button is still down from the event before, so held stays set.
  EXPECT_TRUE(!s.down && s.held);
  p.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 40, 300));
  s = p.Sample();
  EXPECT_TRUE(s.up && !s.held);
  EXPECT_FALSE(p.Sample().up);
}

TEST(SdlPointer, APressAndReleaseBetweenFramesShowsBothEdges) {
  SdlPointer p;
  p.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
  p.HandleEvent(Mouse(SDL_MOUSEBUTTONUP, 5, 5));
  PointerState s = p.Sample();
  EXPECT_TRUE(s.down && s.up && !s.held);
}

TEST(SdlPointer, TheFirstFingerOwnsThePointerAndEmulatedMouseEventsAreIgnored) {
  SdlPointer p;
  p.SetWindowSize(1000, 500);
  p.HandleEvent(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.2f));
  // SDL marks mouse events it makes from touches with this id. Taken as real, this one would move
  // the pointer to column 1.
  p.HandleEvent(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  PointerState s = p.Sample();
  EXPECT_TRUE(s.down && s.held);
  // x is 0.25 of 1000; y is 500 - 1 - 0.2 * 500 = 399.
  EXPECT_EQ(s.position, Vector2(250, 399));
  p.HandleEvent(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger is not the pointer
  p.HandleEvent(Finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f));
  p.HandleEvent(Finger(SDL_FINGERUP, 8, 0.8f, 0.8f));
  s = p.Sample();
  EXPECT_TRUE(s.held && !s.up);
  EXPECT_EQ(s.position, Vector2(250, 399));
  p.HandleEvent(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
  s = p.Sample();
  EXPECT_TRUE(s.up);
  // The release carries its own position, and the pointer moves there in the same sample.
  EXPECT_EQ(s.position, Vector2(500, 249));
}

}  // namespace
