#include "platform/time/Time.h"

#include <cmath>

namespace platform {

void Time::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0) return;
  timeScale_ = scale;
}

}  // namespace platform
