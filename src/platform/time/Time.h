#pragma once
// The world's clocks. Game time follows the time scale; real time ignores it.
#include <cstdint>

namespace platform {

struct Time {
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
  static constexpr float kFixedDeltaTime = 0.02f;

  double realtime = 0;         // seconds since start, ignores the time scale
  double time = 0;             // game time
  double fixedTime = 0;        // game time of the last fixed tick
  float deltaTime = 0;         // this frame's game delta (the fixed step inside fixed ticks)
  float normalSpeedDeltaTime = 0;  // the same at the time scale alone, without the speed factor
  float unscaledDeltaTime = 0; // this frame's real delta
  float smoothDeltaTime = 0;   // game delta smoothed over recent frames
  float fixedDeltaTime = kFixedDeltaTime;
  int64_t frameCount = 0;      // frames begun so far; 1 during the first frame
  bool inFixedStep = false;

  float TimeScale() const { return timeScale_; }
  /// Negative and non-finite values are refused.
  void SetTimeScale(float scale);
  /// The player's fast-forward, applied on top of the time scale: game time advances by real
  /// delta x time scale x speed factor, while TimeScale() keeps exactly what the game set, so
  /// its ramps from and to 1 are untouched. Survives scene loads. Only finite values above 0
  /// are taken; standing still is the time scale's business.
  float SpeedFactor() const { return speedFactor_; }
  void SetSpeedFactor(float factor);
  int TargetFrameRate() const { return targetFrameRate_; }
  /// -1 or 0: no cap.
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  float DeltaTime() const { return inFixedStep ? fixedDeltaTime : deltaTime; }

 private:
  float timeScale_ = 1;
  float speedFactor_ = 1;
  int targetFrameRate_ = -1;
};

}  // namespace platform
