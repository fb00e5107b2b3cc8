/*
 * Offers static calls that delay an action by game time, real time, frames or a condition, each
 * tied to an owner component. Overloads without the flag behave as if it were false.
 */
#pragma once
// Runs one action later, on a routine owned by a component so that the wait ends with it.
#include <functional>

#include "platform/core/Component.h"

namespace Kelmont::Extensions {

using Action = std::function<void()>;
using Predicate = std::function<bool()>;

class Coroutines {
 public:
  using Owner = platform::Ref<platform::Component>;
  using Handle = platform::RoutineHandle;

  static Handle WaitForSeconds(const Owner& owner, float seconds, Action callback);
  // The flag applies only when there is nothing to wait for: the callback then comes after one
  // EndOfFrame instead of at once.
  static Handle WaitForSeconds(const Owner& owner, float seconds, bool waitForEndOfFrameAnyway, Action callback);
  static Handle WaitForSecondsRealtime(const Owner& owner, float seconds, Action callback);
  static Handle WaitForSecondsRealtime(const Owner& owner, float seconds, bool waitForEndOfFrameAnyway, Action callback);
  static Handle WaitForFrames(const Owner& owner, int frames, Action callback);
  static Handle WaitUntil(const Owner& owner, Predicate predicate, Action callback);
  static Handle WaitUntil(const Owner& owner, Predicate predicate, bool waitForEndOfFrameAnyway, Action callback);

 private:
  // Null once the owner no longer exists, which the public calls turn into an empty handle.
  static platform::Component* LivingOwner(const Owner& owner);
  static platform::Routine IE_WaitForSeconds(float seconds, bool waitForEndOfFrameAnyway, Action callback);
  static platform::Routine IE_WaitForSecondsRealtime(float seconds, bool waitForEndOfFrameAnyway, Action callback);
  static platform::Routine IE_WaitForFrames(int frames, Action callback);
  static platform::Routine IE_WaitUntil(Predicate predicate, bool waitForEndOfFrameAnyway, Action callback);
};

}  // namespace Kelmont::Extensions
