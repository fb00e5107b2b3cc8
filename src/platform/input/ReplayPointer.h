#pragma once
// Plays back a pointer recording frame by frame. A file that is cut off or malformed is
// reported once, with its file and line; its frames before the problem still play, and from
// there on (as after the end of a whole recording) there is no pointer.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Pointer.h"

namespace platform {

class ReplayPointer : public PointerDevice {
 public:
  /// Reads the whole file at once; problems are logged here.
  explicit ReplayPointer(const std::filesystem::path& file);
  ReplayPointer(const std::string& text, const std::string& label);

  bool Valid() const { return !error_; }
  const std::optional<std::string>& Error() const { return error_; }
  size_t FrameCount() const { return frames_.size(); }
  bool Finished() const { return next_ >= frames_.size(); }

  PointerState Sample() override;

 private:
  std::vector<PointerState> frames_;
  std::optional<std::string> error_;
  size_t next_ = 0;
  bool heldAtEnd_ = false;
  Vector2 lastPosition_;
};

}  // namespace platform
