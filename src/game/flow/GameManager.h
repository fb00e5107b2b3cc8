#pragma once
// The one persistent time keeper: caps the frame rate, counts fixed ticks and ramps the time
// scale over real time.
#include <functional>

#include "platform/core/Component.h"

namespace Kelmont {

class GameManager : public platform::Component {
 public:
  static platform::Ref<GameManager> staticThis;
  /// 0 until the first fixed tick of a GameManager, then 1 to 10000 and again from 1.
  static int FixedFrameIndex() { return fixedFrameIndex; }

  void PauseGame();
  void ResumeGame();
  void DelayedPauseGame(std::function<void()> callback);

  void OnCreate() override;
  void OnFixedTick() override;

  /// Puts the statics back as a fresh process has them (each test world starts anew).
  static void ResetStatics();

 private:
  static void SetFixedFrameIndex(int value) { fixedFrameIndex = value; }
  static int fixedFrameIndex;

  platform::Routine ScaleTime(float start, float end, float time);
  platform::Routine ScaleTimeWithCallback(float start, float end, float time, std::function<void()> callback);
  platform::Routine DelayedStart(std::function<void()> callback, GameManager* owner);
};

/// Waits five frames in the boot scene, then replaces it with the main scene.
class Starter : public platform::Component {
 public:
  void OnStart() override;
};

}  // namespace Kelmont
