#pragma once
// A bar on a UI slider: range and value live in the slider; an optional image is tinted by a
// gradient according to where the value sits in the range.
#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Gradient.h"
#include "platform/ui/Widgets.h"

namespace Kelmont {

class ProgressBar : public platform::Component {
 public:
  /// The slider changed its value, whoever changed it: (value, ratio).
  platform::Event<float, float> onSliderValueChanged;
  /// A value was written through the bar, changed or not: (value, ratio).
  platform::Event<float, float> onBarValueChanged;

  float Value() const;
  void SetValue(float value);
  float Ratio() const;
  void SetRatio(float ratio);
  void Reinit(float minValue, float maxValue, float initialValue);

  template <class V> void Describe(V& v) {
    v("slider", slider);
    v("gradientImage", gradientImage);
    v("gradient", gradient);
  }

  void OnActivate() override;
  void OnDeactivate() override;

  platform::Ref<platform::Slider> slider;
  platform::Ref<platform::Image> gradientImage;
  std::optional<platform::Gradient> gradient;

 private:
  float ValueToRatio(float value) const;
  float RatioToValue(float ratio) const;
  void Slider_OnValueChanged(float value);
  void Bar_OnValueChanged(float value);
  void ApplyGradient();
};

}  // namespace Kelmont
