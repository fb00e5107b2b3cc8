#pragma once
// Shows the frame rate, measured over windows of 1 / updateRate seconds of the chosen clock.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Widgets.h"

namespace Kelmont {

enum class DeltaTimeType : int32_t {
  deltaTime = 0,
  fixedDeltaTime = 1,
  smoothDeltaTime = 2,
  unscaledDeltaTime = 3,
  fixedUnscaledDeltaTime = 4,
};

class FPSCounter : public platform::Component {
 public:
  static constexpr const char* DEFAULT_PREFIX = "FPS: ";

  void OnCreate() override;
  void OnLateTick() override;

  template <class V> void Describe(V& v) {
    v("counterText", counterText);
    v("updateRate", updateRate);
    v("deltaTimeType", deltaTimeType,
      {{"deltaTime", DeltaTimeType::deltaTime},
       {"fixedDeltaTime", DeltaTimeType::fixedDeltaTime},
       {"smoothDeltaTime", DeltaTimeType::smoothDeltaTime},
       {"unscaledDeltaTime", DeltaTimeType::unscaledDeltaTime},
       {"fixedUnscaledDeltaTime", DeltaTimeType::fixedUnscaledDeltaTime}});
    v("counterPrefix", counterPrefix);
  }

  platform::Ref<platform::Text> counterText;
  float updateRate = 1;  // "Сколько раз в секунду обновлять?", 1 to 10
  DeltaTimeType deltaTimeType = DeltaTimeType::deltaTime;
  std::string counterPrefix = DEFAULT_PREFIX;  // "Что написать перед числом?"

 private:
  float DeltaTime() const;

  int frameCount = 0;
  float frameDelta = 0;
  float fps = 0;
};

}  // namespace Kelmont
