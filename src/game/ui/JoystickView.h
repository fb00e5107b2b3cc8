#pragma once
// Draws the floating joystick while a steering press is held: the base where the pointer went
// down, the knob where it is, kept within `knobRange` pixels of the base. Both are elements
// of a screen overlay canvas anchored at its lower-left corner, so their anchored positions
// are screen pixels, as the pointer's are.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/ui/UiRect.h"

namespace Kelmont {

class JoystickView : public platform::Component {
 public:
  template <class V> void Describe(V& v) {
    v("baseRect", baseRect);
    v("knobRect", knobRect);
    v("knobRange", knobRange);
  }

  void OnLateTick() override;

  /// Pixels the knob may stray from the base's centre.
  float knobRange = 60;

 private:
  void SetShown(bool on);

  platform::Ref<platform::UiRect> baseRect;
  platform::Ref<platform::UiRect> knobRect;
  enum class Shown { Unknown, No, Yes };
  Shown shown = Shown::Unknown;  // the first tick puts the content's flags right either way
};

}  // namespace Kelmont
