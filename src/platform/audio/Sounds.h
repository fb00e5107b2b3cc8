#pragma once
// Sound for the world: the synthesised effects, the mixer and the audio device. A world
// service; nothing plays and no device is opened until the app starts it, which only a
// windowed run does, so headless runs are silent and touch no audio at all.
//
//   Sounds::Of(world).Play("win");
//
// The player's "sound" preference mutes it: read at the start of every frame while sound
// runs, a 0 stops what plays and keeps new sounds from starting.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"
#include "platform/core/World.h"

namespace platform {

class Sounds {
 public:
  static constexpr const char* kPreferenceKey = "sound";
  static constexpr int kSampleRate = 48000;
  static constexpr size_t kVoices = 12;

  explicit Sounds(World& world);
  ~Sounds();
  Sounds(const Sounds&) = delete;
  Sounds& operator=(const Sounds&) = delete;

  static Sounds& Of(World& world) { return world.Service<Sounds>(); }

  /// Opens the default audio device and starts playing through it. Without one: one warning
  /// line, false, and the game goes on silent.
  bool OpenDevice();
  /// Starts without a device: the caller pulls the mix with Mixer().Mix (tests).
  void StartWithoutDevice(int sampleRate = kSampleRate);
  /// Stops playing and closes the device, if one is open.
  void Stop();
  bool Running() const { return running_; }
  bool DeviceOpen() const { return device_ != 0; }

  /// Starts the named effect, unless sound is not running, muted, or the same effect already
  /// started this frame (a hundred units dying on one tick are one death heard). An unknown
  /// name is one warning line, once per name.
  void Play(std::string_view name, float gain = 1);
  bool Muted() const { return muted_; }

  platform::Mixer& Mixer() { return mixer_; }
  const SoundBank& Bank() const { return bank_; }
  /// Audio devices this process has opened so far.
  static int DevicesOpened();

 private:
  void Start(int sampleRate);
  void ReadPreference();

  World& world_;
  SoundBank bank_;
  platform::Mixer mixer_{kVoices};
  uint32_t device_ = 0;
  bool running_ = false;
  bool muted_ = false;
  HookHandle frameHook_;
  std::vector<int64_t> lastStartFrame_;  // per clip
  std::vector<std::string> unknown_;     // names already reported
};

}  // namespace platform
