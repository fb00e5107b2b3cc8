/*
 * Checked setters for the two game-time multipliers: a refused value leaves the previous one in
 * force.
 */
#include "platform/time/Time.h"

#include <cmath>

namespace platform {

void Time::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0) return;
  timeScale_ = scale;
}

void Time::SetSpeedFactor(float factor) {
  if (!std::isfinite(factor) || factor <= 0) return;
  speedFactor_ = factor;
}

}  // namespace platform
