#pragma once
// The primary pointer (left mouse button or first touch), as seen once per frame.
#include <memory>

#include "platform/math/Vector.h"

namespace platform {

struct PointerState {
  bool present = false;  // false: no pointer at all; the flags below are then all false
  bool down = false;     // the button went down during this frame
  bool held = false;     // the button is held at the end of the frame (also on the down frame)
  bool up = false;       // the button went up during this frame
  Vector2 position;      // pixels, x to the right, y up, origin at the lower-left corner
  bool operator==(const PointerState&) const = default;
};

/// Where pointer states come from. Sample is called exactly once per frame.
class PointerDevice {
 public:
  virtual ~PointerDevice() = default;
  virtual PointerState Sample() = 0;
};

/// No pointer, ever (headless runs without a script).
class NoPointer : public PointerDevice {
 public:
  PointerState Sample() override { return {}; }
};

}  // namespace platform
