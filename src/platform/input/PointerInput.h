#pragma once
// The world's pointer: samples its device once per frame, before any frame tick reads it, so
// every reader in a frame sees the same state and a recorded run replays exactly.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/input/Pointer.h"

namespace platform {

class World;

class PointerInput {
 public:
  explicit PointerInput(World& world);
  ~PointerInput();

  /// Replaces the device (none: no pointer). Takes effect at the next sample.
  void SetDevice(std::unique_ptr<PointerDevice> device);
  PointerDevice* Device() const { return device_.get(); }

  /// Writes every sampled state to `file` in the replay format. False (and an error line)
  /// when the file cannot be opened.
  bool StartRecording(const std::filesystem::path& file);
  /// Finishes the recording file (also done when the world goes).
  void StopRecording();

  const PointerState& State() const { return state_; }
  bool ButtonDown() const { return state_.down; }
  bool ButtonHeld() const { return state_.held; }
  bool ButtonUp() const { return state_.up; }
  Vector2 Position() const { return state_.position; }

  /// Raised after each sample (the UI's click routing listens).
  Event<const PointerState&> onSampled;

  /// Takes this frame's state from the device; the loop calls it at the start of the frame.
  void Sample();

 private:
  World& world_;
  HookHandle sampleHook_;
  std::unique_ptr<PointerDevice> device_;
  PointerState state_;
  struct Recording;
  std::unique_ptr<Recording> recording_;
};

}  // namespace platform
