/*
 * Keeps a single persistent manager that ramps the time scale and counts fixed ticks, and lets
 * Starter load the next scene. Pausing, resuming and the delayed pause all end up in
 * ScaleTimeWithCallback.
 */
#include "game/flow/GameManager.h"

#include "game/extensions/Coroutines.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

Ref<GameManager> GameManager::staticThis;
int GameManager::fixedFrameIndex = 0;

void GameManager::ResetStatics() {
  staticThis.Reset();
  fixedFrameIndex = 0;
}

void GameManager::OnCreate() {
  // A manager already marked for destruction does not block its successor; otherwise the newcomer
  // removes itself before registering anything.
  if (staticThis && !staticThis->GetEntity().IsBeingDestroyed()) {
    GetEntity().Destroy();
    return;
  }
  staticThis = this;
  RegisterStep("PauseGame", [this] { PauseGame(); });
  GetEntity().MarkPersistent();
  GetWorld().GetTime().SetTargetFrameRate(60);
}

void GameManager::OnFixedTick() {
  if (FixedFrameIndex() >= 10000) SetFixedFrameIndex(0);
  SetFixedFrameIndex(FixedFrameIndex() + 1);
}

void GameManager::PauseGame() { StartRoutine(ScaleTime(1, 0, 0.25f)); }
void GameManager::ResumeGame() { StartRoutine(ScaleTime(0, 1, 0.25f)); }
void GameManager::DelayedPauseGame(std::function<void()> callback) { StartRoutine(DelayedStart(std::move(callback), this)); }

Routine GameManager::ScaleTime(float start, float end, float time) {
  return ScaleTimeWithCallback(start, end, time, nullptr);
}

Routine GameManager::ScaleTimeWithCallback(float start, float end, float time, std::function<void()> callback) {
  Time& clock = GetWorld().GetTime();
  // The ramp is measured in real time, because game time slows down with the very scale being
  // changed.
  float lastTime = static_cast<float>(clock.realtime);
  float timer = 0;
  while (timer < time) {
    // Halfway through a pause, at timer 0.125 of 0.25, this gives 1 + 0.5 * (0 - 1) = 0.5.
    clock.SetTimeScale(start + Clamp01(timer / time) * (end - start));
    timer += static_cast<float>(clock.realtime) - lastTime;
    lastTime = static_cast<float>(clock.realtime);
    co_await NextFrame{};
  }
  // The loop stops before writing the final value, so it is set exactly here, ahead of the
  // callback.
  clock.SetTimeScale(end);
  if (callback) callback();
}

Routine GameManager::DelayedStart(std::function<void()> callback, GameManager* owner) {
  co_await WaitGameSeconds{3};
  owner->StartRoutine(owner->ScaleTimeWithCallback(1, 0, 0.25f, std::move(callback)));
}

void Starter::OnStart() {
  // Capturing `this` relies on the routine being owned by this component.
  Extensions::Coroutines::WaitForFrames(this, 5, [this] {
    World& world = GetWorld();
    Log::Info("Loading scene \"{}\" at the end of frame {}", world.BuildSceneName(1), world.GetTime().frameCount);
    world.LoadScene(1, SceneLoadMode::Single);
  });
}

}  // namespace Kelmont
