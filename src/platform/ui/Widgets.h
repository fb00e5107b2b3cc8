#pragma once
// The UI elements: coloured images, text labels, sliders and buttons. Each lives on an entity
// with a UiRect (added when missing) under a canvas.
#include <string>

#include "platform/core/BindableEvent.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/math/Vector.h"
#include "platform/ui/UiRect.h"

namespace platform {

/// Something drawn in the element's rectangle; with raycastTarget it also catches the pointer.
class Graphic : public Component {
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  void OnCreate() override;

 protected:
  Color color_ = Color::White();
  bool raycastTarget_ = true;
};

class Image : public Graphic {
 public:
  template <class V> void Describe(V& v) {
    v("color", color_);
    v("raycastTarget", raycastTarget_);
  }
};

class Text : public Graphic {
 public:
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size) { if (size > 0) fontSize_ = size; }
  template <class V> void Describe(V& v) {
    v("text", text_);
    v("color", color_);
    v("fontSize", fontSize_);
    v("raycastTarget", raycastTarget_);
  }

 private:
  std::string text_;
  int fontSize_ = 14;
};

/// A value in a range. Every write is clamped into the range (rounded first with wholeNumbers)
/// and raises onValueChanged, during the write, only when the stored value changes. A range
/// given the wrong way round counts as the range between its two ends. Non-finite writes are
/// refused.
class Slider : public Component {
 public:
  // What shows a slider listens to it while shown (a health bar, from each activation on):
  // the room comes with the slider, so a bar first shown in the middle of a fight allocates
  // nothing.
  Slider() { onValueChanged.Reserve(1); }

  float MinValue() const { return minValue_; }
  float MaxValue() const { return maxValue_; }
  float Value() const { return value_; }
  bool WholeNumbers() const { return wholeNumbers_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetValue(float v);
  /// Stores without notifying (used when content or a bar sets up the slider).
  void SetValueWithoutNotify(float v);
  void SetWholeNumbers(bool on);
  /// Where the value sits in the range, 0 to 1; 0 for an empty range.
  float NormalizedValue() const;
  void SetNormalizedValue(float t);
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }

  Event<float> onValueChanged;

  template <class V> void Describe(V& v) {
    v("minValue", minValue_);
    v("maxValue", maxValue_);
    v("value", value_);
    v("wholeNumbers", wholeNumbers_);
    v("interactable", interactable_);
    v("fillRect", fillRect);
  }
  void OnCreate() override;

  /// Shown filled from the left up to the value: its right anchor follows the value.
  Ref<UiRect> fillRect;

 private:
  void UpdateFill();
  float Clamped(float v) const;
  void Store(float v, bool notify);

  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
  bool interactable_ = true;
};

/// Raises onClick when the pointer goes down and up again over it while it is interactable.
/// Content binds calls to onClick beside the listeners code adds.
class Button : public Component {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  /// A click as the pointer would make it: nothing while not interactable or not active.
  void Click();

  BindableEvent onClick;

  template <class V> void Describe(V& v) {
    v("interactable", interactable_);
    v("onClick", onClick);
  }
  void OnCreate() override;

 private:
  bool interactable_ = true;
};

}  // namespace platform
