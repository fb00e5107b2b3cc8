#pragma once
// Pointer input from code: tests and the autoplay script. Each frame the script gives where
// the pointer is and whether the button is held; went-down and went-up follow from the
// previous frame.
#include <deque>
#include <functional>
#include <optional>

#include "platform/input/Pointer.h"

namespace platform {

struct PointerStep {
  bool held = false;
  Vector2 position;
};

class ScriptedPointer : public PointerDevice {
 public:
  /// Called with the frame number (1 for the first sample); none: no pointer this frame.
  using Script = std::function<std::optional<PointerStep>(long frame)>;
  ScriptedPointer() = default;
  explicit ScriptedPointer(Script script) : script_(std::move(script)) {}

  /// Queued steps are used first, one per frame; after them the script (if any), else the
  /// last step stays.
  void Push(PointerStep step) { queue_.push_back(step); }
  void Push(bool held, Vector2 position) { queue_.push_back({held, position}); }
  /// `frames` frames of the same step.
  void Hold(Vector2 position, int frames) { for (int i = 0; i < frames; ++i) Push(true, position); }
  void Release(Vector2 position, int frames = 1) { for (int i = 0; i < frames; ++i) Push(false, position); }
  size_t Pending() const { return queue_.size(); }

  PointerState Sample() override;

 private:
  Script script_;
  std::deque<PointerStep> queue_;
  std::optional<PointerStep> last_;
  bool wasHeld_ = false;
  Vector2 lastPosition_;
  long frame_ = 0;
};

}  // namespace platform
