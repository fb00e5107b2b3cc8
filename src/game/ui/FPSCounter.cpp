#include "game/ui/FPSCounter.h"

#include <cmath>
#include <fmt/format.h>

#include "game/extensions/StringExtensions.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

void FPSCounter::OnCreate() {
  bool blank = Extensions::IsNullOrWhiteSpace(counterPrefix);
  if (blank) counterPrefix = DEFAULT_PREFIX;
  // The editor keeps the rate between 1 and 10; content gets the same bounds, which also keep
  // the window length finite.
  updateRate = std::isfinite(updateRate) ? Clamp(updateRate, 1.f, 10.f) : 1.f;
}

float FPSCounter::DeltaTime() const {
  const Time& t = GetWorld().GetTime();
  switch (deltaTimeType) {
    case DeltaTimeType::fixedDeltaTime: return t.fixedDeltaTime;
    case DeltaTimeType::smoothDeltaTime: return t.smoothDeltaTime;
    case DeltaTimeType::unscaledDeltaTime: return t.unscaledDeltaTime;
    case DeltaTimeType::fixedUnscaledDeltaTime:
      // The fixed step in real seconds; with time stopped there is no such span, so the step
      // itself stands in.
      return t.TimeScale() > 0 ? t.fixedDeltaTime / t.TimeScale() : t.fixedDeltaTime;
    case DeltaTimeType::deltaTime:
    default: return t.deltaTime;
  }
}

void FPSCounter::OnLateTick() {
  frameCount += 1;
  frameDelta += DeltaTime();
  float window = 1.f / updateRate;
  if (!(frameDelta > window)) return;
  fps = static_cast<float>(frameCount) / frameDelta;
  frameDelta -= window;
  frameCount = 0;
  if (Text* text = counterText.Get()) text->SetText(fmt::format("{}{}", counterPrefix, static_cast<int>(fps)));
}

}  // namespace Kelmont
