#pragma once
// Mixes short clips into one mono float stream. The audio device's thread pulls from Mix
// while the game starts voices, so both sides take the one lock; tests call Mix on a buffer.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

/// One sound, synthesised once: mono samples in -1..1 at the mixer's rate.
struct SoundClip {
  std::string name;
  std::vector<float> samples;
};

class Mixer {
 public:
  explicit Mixer(size_t maxVoices = 8);

  /// Starts `clip` from its beginning. With every voice busy, the one that has played longest
  /// makes room: the newest sound is the one the player should hear. The clip must outlive
  /// its voice.
  void Start(const SoundClip& clip, float gain = 1);
  /// Writes the next `frames` samples of the mix into `out` (silence where nothing plays);
  /// voices that reach their clip's end stop.
  void Mix(float* out, size_t frames);
  void StopAll();

  size_t ActiveVoices() const;
  /// Voices playing `clip` now.
  size_t VoicesOf(const SoundClip& clip) const;
  size_t MaxVoices() const { return maxVoices_; }
  /// Scales the sum before it is clipped to -1..1, so a few voices at once stay clean.
  void SetMasterGain(float gain);

 private:
  struct Voice {
    const SoundClip* clip;
    size_t position;
    float gain;
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  size_t maxVoices_;
  float master_ = 0.5f;
};

}  // namespace platform
