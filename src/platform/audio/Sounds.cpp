#include "platform/audio/Sounds.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"

namespace platform {
namespace {
std::atomic<int> devicesOpened{0};

/// Runs `fn` with the process's stderr sent nowhere: the sound libraries under SDL print
/// their own diagnostics there when a machine has no sound card, and our one warning line
/// says all the player needs.
template <class Fn> auto Quietly(Fn&& fn) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO), null = open("/dev/null", O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  auto result = fn();
  std::fflush(stderr);
  if (saved >= 0 && null >= 0) dup2(saved, STDERR_FILENO);
  if (null >= 0) close(null);
  if (saved >= 0) close(saved);
  return result;
}

void Pull(void* user, Uint8* stream, int bytes) {
  static_cast<platform::Mixer*>(user)->Mix(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / sizeof(float));
}
}  // namespace

Sounds::Sounds(World& world) : world_(world) {}

Sounds::~Sounds() { Stop(); }

int Sounds::DevicesOpened() { return devicesOpened.load(); }

bool Sounds::OpenDevice() {
  if (device_) return true;
  if (Quietly([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) {
    Log::Warning("No sound: {}", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = Pull;
  want.userdata = &mixer_;
  // The format and channels are ours; SDL converts for the device. Only the rate may follow
  // the device, and the effects are synthesised at whatever it is.
  SDL_AudioDeviceID id =
      Quietly([&] { return SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE); });
  if (id == 0) {
    Log::Warning("No sound: {}", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  device_ = id;
  ++devicesOpened;
  Start(have.freq);
  Log::Info("Sound: {} Hz through {}", have.freq, SDL_GetCurrentAudioDriver());
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void Sounds::StartWithoutDevice(int sampleRate) {
  if (!running_) Start(sampleRate);
}

void Sounds::Start(int sampleRate) {
  bank_.Synthesise(sampleRate);
  lastStartFrame_.assign(bank_.Count(), -1);
  running_ = true;
  ReadPreference();
  frameHook_ = world_.AddHook(LoopHook::FrameStart, [this] { ReadPreference(); });
}

void Sounds::Stop() {
  if (device_) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }
  if (running_) world_.RemoveHook(frameHook_);
  frameHook_ = {};
  running_ = false;
  mixer_.StopAll();
}

void Sounds::ReadPreference() {
  const bool muted = world_.Prefs().GetInt(kPreferenceKey, 1) == 0;
  if (muted && !muted_) mixer_.StopAll();
  muted_ = muted;
}

void Sounds::Play(std::string_view name, float gain) {
  if (!running_ || muted_) return;
  const int index = bank_.IndexOf(name);
  if (index < 0) {
    if (std::find(unknown_.begin(), unknown_.end(), name) == unknown_.end()) {
      unknown_.emplace_back(name);
      Log::Warning("No sound named \"{}\"", name);
    }
    return;
  }
  const int64_t frame = world_.GetTime().frameCount;
  if (lastStartFrame_[static_cast<size_t>(index)] == frame) return;
  lastStartFrame_[static_cast<size_t>(index)] = frame;
  mixer_.Start(bank_.At(index), gain);
}

}  // namespace platform
