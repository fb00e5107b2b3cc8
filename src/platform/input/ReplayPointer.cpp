#include "platform/input/ReplayPointer.h"

#include "platform/core/Log.h"
#include "platform/input/PointerFile.h"

namespace platform {
namespace {

void Adopt(PointerFile::Parsed&& parsed, std::vector<PointerState>& frames, std::optional<std::string>& error) {
  frames = std::move(parsed.frames);
  error = std::move(parsed.error);
  if (error) Log::Error("{}", *error);
}

}  // namespace

ReplayPointer::ReplayPointer(const std::filesystem::path& file) { Adopt(PointerFile::Read(file), frames_, error_); }

ReplayPointer::ReplayPointer(const std::string& text, const std::string& label) {
  Adopt(PointerFile::Parse(text, label), frames_, error_);
}

PointerState ReplayPointer::Sample() {
  if (next_ < frames_.size()) {
    PointerState s = frames_[next_++];
    heldAtEnd_ = s.held;
    lastPosition_ = s.position;
    return s;
  }
  // The last played frame may have left the button held; let go of it once so nobody is
  // stuck steering.
  PointerState s;
  if (heldAtEnd_) {
    s.present = true;
    s.up = true;
    s.position = lastPosition_;
    heldAtEnd_ = false;
  }
  return s;
}

}  // namespace platform
