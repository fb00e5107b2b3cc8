/*
 * Implements the slider's value handling and the button's click. Slider writes, whether by value,
 * by fraction or through a changed range, go through Store, which clamps, moves the fill and then
 * notifies. OnCreate instead repairs loaded values directly and raises nothing.
 */
#include "platform/ui/Widgets.h"

#include <cmath>

#include "platform/core/Entity.h"
#include "platform/ui/UiRect.h"

namespace platform {

void Graphic::OnCreate() { UiRect::Of(GetEntity()); }

float Slider::Clamped(float v) const {
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  // Rounding comes before the clamp, so a fractional end still holds: in 0 to 2.5, 2.7 becomes 3,
  // then 2.5.
  if (wholeNumbers_) v = std::round(v);
  return Clamp(v, lo, hi);
}

void Slider::Store(float v, bool notify) {
  if (!std::isfinite(v)) return;
  float next = Clamped(v);
  bool changed = next != value_;
  // Stored before the event, so listeners that read the slider see the new value.
  value_ = next;
  UpdateFill();  // also after a range change that kept the value
  if (changed && notify) onValueChanged.Raise(value_);
}

void Slider::UpdateFill() {
  if (!fillRect) return;
  fillRect->SetAnchors({0, fillRect->AnchorMin().y}, {NormalizedValue(), fillRect->AnchorMax().y});
}

void Slider::SetValue(float v) { Store(v, true); }
void Slider::SetValueWithoutNotify(float v) { Store(v, false); }

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v) || v == minValue_) return;
  minValue_ = v;
  Store(value_, true);
}

void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v) || v == maxValue_) return;
  maxValue_ = v;
  // With value 8 in 0 to 10, a maximum of 5 stores 5 and notifies; 20 keeps 8 and only shrinks the
  // fill.
  Store(value_, true);
}

void Slider::SetWholeNumbers(bool on) {
  if (on == wholeNumbers_) return;
  wholeNumbers_ = on;
  Store(value_, true);
}

float Slider::NormalizedValue() const {
  float span = maxValue_ - minValue_;
  // Works for reversed ranges: from 10 to 0, 7.5 gives -2.5 / -10 = 0.25.
  return span == 0.f ? 0.f : Clamp01((value_ - minValue_) / span);
}

void Slider::SetNormalizedValue(float t) {
  if (!std::isfinite(t)) return;
  SetValue(minValue_ + (maxValue_ - minValue_) * Clamp01(t));
}

void Slider::OnCreate() {
  UiRect::Of(GetEntity());
  // Content may bring anything; from here on the stored value obeys the range.
  if (!std::isfinite(minValue_)) minValue_ = 0;
  if (!std::isfinite(maxValue_)) maxValue_ = 1;
  value_ = std::isfinite(value_) ? Clamped(value_) : Clamped(minValue_);
  UpdateFill();
}

void Button::Click() {
  if (interactable_ && IsActiveAndEnabled()) onClick.Raise();
}

void Button::OnCreate() { UiRect::Of(GetEntity()); }

}  // namespace platform
