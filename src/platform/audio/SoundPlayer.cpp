/*
 * Forwards plays to the world's sound service, and lets content trigger them through a step
 * registered on creation.
 */
#include "platform/audio/SoundPlayer.h"

#include "platform/audio/Sounds.h"

namespace platform {

void SoundPlayer::Play(const std::string& name) { Sounds::Of(GetWorld()).Play(name.empty() ? sound : name, volume); }

void SoundPlayer::OnCreate() {
  RegisterStep("Play", [this](const std::string& name) { Play(name); });
}

}  // namespace platform
