/*
 * Turns a delay, a frame count or a condition into a routine that runs an action later. Each
 * public call resolves the owner through LivingOwner first; if the owner is gone, it returns an
 * empty handle and the callback is dropped. Otherwise a private IE_ routine is started on the
 * owner, waits if there is anything to wait for, and then runs the callback.
 */
#include "game/extensions/Coroutines.h"

#include "platform/core/Entity.h"

namespace Kelmont::Extensions {
using namespace platform;

Component* Coroutines::LivingOwner(const Owner& owner) {
  // An owner whose destruction is only asked for still exists until the end of the phase, so
  // its waits start (a zero wait runs at once); the destruction then stops what still waits.
  // Once carried out, the ref reads empty.
  return owner.Get();
}

Coroutines::Handle Coroutines::WaitForSeconds(const Owner& owner, float seconds, Action callback) {
  return WaitForSeconds(owner, seconds, false, std::move(callback));
}

Coroutines::Handle Coroutines::WaitForSeconds(const Owner& owner, float seconds, bool waitForEndOfFrameAnyway, Action callback) {
  Component* c = LivingOwner(owner);
  return c ? c->StartRoutine(IE_WaitForSeconds(seconds, waitForEndOfFrameAnyway, std::move(callback))) : Handle{};
}

Coroutines::Handle Coroutines::WaitForSecondsRealtime(const Owner& owner, float seconds, Action callback) {
  return WaitForSecondsRealtime(owner, seconds, false, std::move(callback));
}

Coroutines::Handle Coroutines::WaitForSecondsRealtime(const Owner& owner, float seconds, bool waitForEndOfFrameAnyway,
                                                      Action callback) {
  Component* c = LivingOwner(owner);
  return c ? c->StartRoutine(IE_WaitForSecondsRealtime(seconds, waitForEndOfFrameAnyway, std::move(callback))) : Handle{};
}

Coroutines::Handle Coroutines::WaitForFrames(const Owner& owner, int frames, Action callback) {
  Component* c = LivingOwner(owner);
  return c ? c->StartRoutine(IE_WaitForFrames(frames, std::move(callback))) : Handle{};
}

Coroutines::Handle Coroutines::WaitUntil(const Owner& owner, Predicate predicate, Action callback) {
  return WaitUntil(owner, std::move(predicate), false, std::move(callback));
}

Coroutines::Handle Coroutines::WaitUntil(const Owner& owner, Predicate predicate, bool waitForEndOfFrameAnyway, Action callback) {
  Component* c = LivingOwner(owner);
  return c ? c->StartRoutine(IE_WaitUntil(std::move(predicate), waitForEndOfFrameAnyway, std::move(callback))) : Handle{};
}

// Parameters are taken by value because a coroutine keeps them in its frame, so the callback
// outlives the caller's stack while the routine is suspended.
Routine Coroutines::IE_WaitForSeconds(float seconds, bool waitForEndOfFrameAnyway, Action callback) {
  // A delay of zero or less never waits for time: the flag then decides between one EndOfFrame and
  // no suspension at all.
  if (seconds > 0) co_await WaitGameSeconds{seconds};
  else if (waitForEndOfFrameAnyway) co_await EndOfFrame{};
  if (callback) callback();
}

Routine Coroutines::IE_WaitForSecondsRealtime(float seconds, bool waitForEndOfFrameAnyway, Action callback) {
  if (seconds > 0) co_await WaitRealSeconds{seconds};
  else if (waitForEndOfFrameAnyway) co_await EndOfFrame{};
  if (callback) callback();
}

Routine Coroutines::IE_WaitForFrames(int frames, Action callback) {
  if (frames >= 1) {
    EndOfFrame waitForEndOfFrame;  // one wait object for every frame
    // With frames = 3 this suspends three times before the callback; 0 or a negative count skips
    // the loop, and the callback runs without suspending.
    for (int i = 0; i < frames; ++i) co_await waitForEndOfFrame;
  }
  if (callback) callback();
}

Routine Coroutines::IE_WaitUntil(Predicate predicate, bool waitForEndOfFrameAnyway, Action callback) {
  // An empty predicate counts as already met. The flag matters only when the first test passes; a
  // condition that starts out false takes the WaitUntilTrue branch and ignores it.
  if (predicate && !predicate()) co_await WaitUntilTrue{predicate};
  else if (waitForEndOfFrameAnyway) co_await EndOfFrame{};
  if (callback) callback();
}

}  // namespace Kelmont::Extensions
