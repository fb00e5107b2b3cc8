/*
 * Turns queued steps, the script's answer or the repeated last step into one frame's state,
 * finding the button's edges by comparing held with the frame before.
 */
#include "platform/input/ScriptedPointer.h"

namespace platform {

PointerState ScriptedPointer::Sample() {
  // Queued frames count too: after three queued steps the script is first called with 4.
  ++frame_;
  std::optional<PointerStep> step;
  if (!queue_.empty()) {
    step = queue_.front();
    queue_.pop_front();
  } else if (script_) {
    step = script_(frame_);
  } else {
    step = last_;
  }
  last_ = step;
  PointerState s;
  if (step) {
    s.present = true;
    s.position = step->position;
    s.held = step->held;
    s.down = step->held && !wasHeld_;
    s.up = !step->held && wasHeld_;
  }
  // A pointer that vanishes while held counts as released.
  else if (wasHeld_) {
    s.present = true;
    s.up = true;
    s.position = lastPosition_;
  }
  if (s.present) lastPosition_ = s.position;
  // A vanished pointer leaves held false here, so its release is reported only once.
  wasHeld_ = s.held;
  return s;
}

}  // namespace platform
