/*
 * Keeps a bounded list of playing voices, each a clip pointer with a read position and gain. Start
 * adds or replaces a voice, and Mix sums them into the caller's buffer, advances them and drops
 * the finished ones. Every access to the list holds `mutex_`.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>

namespace platform {

Mixer::Mixer(size_t maxVoices) : maxVoices_(std::max<size_t>(maxVoices, 1)) { voices_.reserve(maxVoices_); }

void Mixer::Start(const SoundClip& clip, float gain) {
  if (clip.samples.empty()) return;
  std::lock_guard lock(mutex_);
  if (voices_.size() < maxVoices_) {
    voices_.push_back({&clip, 0, gain});
    return;
  }
  // Age is judged by samples already played, so a voice at 4000 gives way before one at 1000; on a
  // tie the earlier entry goes.
  auto oldest = std::max_element(voices_.begin(), voices_.end(),
                                 [](const Voice& a, const Voice& b) { return a.position < b.position; });
  *oldest = {&clip, 0, gain};
}

void Mixer::Mix(float* out, size_t frames) {
  std::fill(out, out + frames, 0.0f);
  std::lock_guard lock(mutex_);
  for (size_t v = 0; v < voices_.size();) {
    Voice& voice = voices_[v];
    const std::vector<float>& samples = voice.clip->samples;
    // With 300 samples, position 256 and 256 frames, only 44 are added; the rest of the buffer
    // keeps the other voices' sum.
    const size_t count = std::min(frames, samples.size() - voice.position);
    const float* from = samples.data() + voice.position;
    const float gain = voice.gain * master_;
    for (size_t i = 0; i < count; ++i) out[i] += from[i] * gain;
    voice.position += count;
    if (voice.position >= samples.size()) {
      // The last voice fills the gap, so `v` stays put to mix it next. Order in the list carries
      // no meaning.
      voice = voices_.back();
      voices_.pop_back();
    } else {
      ++v;
    }
  }
  for (size_t i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

size_t Mixer::ActiveVoices() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

size_t Mixer::VoicesOf(const SoundClip& clip) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.clip == &clip; }));
}

void Mixer::SetMasterGain(float gain) {
  std::lock_guard lock(mutex_);
  master_ = gain;
}

}  // namespace platform
