#include "platform/input/PointerInput.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/PointerFile.h"

namespace platform {

struct PointerInput::Recording {
  std::filesystem::path file;
  std::ofstream out;
  long frames = 0;
};

PointerInput::PointerInput(World& world) : world_(world) {
  // Frame ticks read the pointer; fixed ticks never do. This hook runs once per frame, also
  // while game time stands still, before the first frame tick.
  sampleHook_ = world.AddHook(LoopHook::BeforeFrameTick, [this] { Sample(); });
}

PointerInput::~PointerInput() {
  world_.RemoveHook(sampleHook_);
  StopRecording();
}

void PointerInput::SetDevice(std::unique_ptr<PointerDevice> device) { device_ = std::move(device); }

bool PointerInput::StartRecording(const std::filesystem::path& file) {
  StopRecording();
  auto rec = std::make_unique<Recording>();
  rec->file = file;
  rec->out.open(file, std::ios::binary | std::ios::trunc);
  if (!rec->out) {
    Log::Error("{}: cannot write the pointer recording", file.string());
    return false;
  }
  rec->out << PointerFile::kHeader << '\n';
  recording_ = std::move(rec);
  return true;
}

void PointerInput::StopRecording() {
  if (!recording_) return;
  recording_->out << PointerFile::FormatEnd(recording_->frames) << '\n';
  recording_->out.close();
  if (!recording_->out) Log::Error("{}: writing the pointer recording failed", recording_->file.string());
  recording_.reset();
}

void PointerInput::Sample() {
  PointerState s = device_ ? device_->Sample() : PointerState{};
  if (!s.present || !s.position.IsFinite()) s = {};
  state_ = s;
  if (recording_) {
    recording_->out << PointerFile::FormatFrame(++recording_->frames, state_) << '\n';
    // A run that dies still leaves all but the last second or so of its input behind.
    if (recording_->frames % 60 == 0) recording_->out.flush();
  }
  onSampled.Raise(state_);
}

}  // namespace platform
