/*
 * Converts between slider values and ratios and passes changes on as two events. A write through
 * SetValue can raise both: the slider's change event recolours the image and raises
 * onSliderValueChanged, and the bar then raises onBarValueChanged itself. The slider is listened
 * to only between OnActivate and OnDeactivate.
 */
#include "game/ui/ProgressBar.h"

namespace Kelmont {
using namespace platform;

float ProgressBar::Value() const { return slider ? slider->Value() : 0.f; }

void ProgressBar::SetValue(float value) {
  Slider* s = slider.Get();
  if (!s) return;
  s->SetValue(value);
  // Reads the value back from the slider, so listeners get what it holds, not what was asked for.
  Bar_OnValueChanged(s->Value());
}

float ProgressBar::Ratio() const { return slider ? ValueToRatio(Value()) : 0.f; }

void ProgressBar::SetRatio(float ratio) {
  if (!slider) return;
  SetValue(RatioToValue(ratio));
}

// An empty range gives 0 / 0 here on purpose: listeners see the NaN rather than a made-up
// ratio.
float ProgressBar::ValueToRatio(float value) const {
  return (value - slider->MinValue()) / (slider->MaxValue() - slider->MinValue());
}

// The inverse of ValueToRatio: in a range of 20 to 70, ratio 0.4 gives 40. Callers check the
// slider first.
float ProgressBar::RatioToValue(float ratio) const {
  return slider->MinValue() + (slider->MaxValue() - slider->MinValue()) * ratio;
}

void ProgressBar::Reinit(float minValue, float maxValue, float initialValue) {
  Slider* s = slider.Get();
  if (!s) return;
  s->SetWholeNumbers(false);
  s->SetMinValue(minValue);
  // A maximum below the minimum is raised to it, leaving an empty range.
  s->SetMaxValue(std::max(maxValue, s->MinValue()));
  s->SetValue(initialValue);
  onBarValueChanged.Raise(Value(), Ratio());
}

void ProgressBar::OnActivate() {
  if (Slider* s = slider.Get()) s->onValueChanged.Subscribe(this, &ProgressBar::Slider_OnValueChanged);
  ApplyGradient();
}

void ProgressBar::OnDeactivate() {
  if (Slider* s = slider.Get()) s->onValueChanged.Unsubscribe(this, &ProgressBar::Slider_OnValueChanged);
}

void ProgressBar::Slider_OnValueChanged(float) {
  ApplyGradient();
  onSliderValueChanged.Raise(Value(), Ratio());
}

void ProgressBar::Bar_OnValueChanged(float value) { onBarValueChanged.Raise(value, ValueToRatio(value)); }

void ProgressBar::ApplyGradient() {
  if (!gradient) return;
  // One colour key and one alpha key make a constant colour: the image keeps its own.
  if (gradient->colorKeys.size() <= 1 && gradient->alphaKeys.size() < 2) return;
  if (Image* image = gradientImage.Get()) image->SetColor(gradient->Evaluate(Ratio()));
}

}  // namespace Kelmont
