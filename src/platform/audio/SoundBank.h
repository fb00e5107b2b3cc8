#pragma once
// The game's sound effects, synthesised from waveforms and envelopes when the sound starts
// up, so there are no sample files to ship or load. Found by name hash.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <deque>
#include <vector>

#include "platform/audio/Mixer.h"

namespace platform {

class SoundBank {
 public:
  /// The effects every run has: "shot", "bomb", "hit", "death", "heal", "win", "lose".
  static const std::vector<std::string_view>& Names();

  /// Synthesises every effect at `sampleRate` samples per second, replacing what was there.
  void Synthesise(int sampleRate);
  /// Adds (or replaces) a clip of the caller's own. Replacing or synthesising again is for a
  /// bank nothing is playing from.
  void Add(SoundClip clip);

  /// The clip named `name`; none when there is no such sound.
  const SoundClip* Find(std::string_view name) const;
  /// The clip's place in the bank, or -1; stable until the bank is synthesised again.
  int IndexOf(std::string_view name) const;
  const SoundClip& At(int index) const { return clips_[static_cast<size_t>(index)]; }
  size_t Count() const { return clips_.size(); }
  int SampleRate() const { return sampleRate_; }

 private:
  std::deque<SoundClip> clips_;  // a deque: a clip stays where it is while voices play it
  std::unordered_multimap<uint32_t, int> byHash_;
  int sampleRate_ = 0;
};

}  // namespace platform
