#pragma once
// Plays an effect when content asks: its step "Play" plays the effect named in the call's
// argument, or its own `sound` when the call names none. Authored events (a popup opening, a
// button clicked) bind to it.
#include <string>

#include "platform/core/Component.h"

namespace platform {

class SoundPlayer : public Component {
 public:
  std::string sound;
  float volume = 1;

  template <class V> void Describe(V& v) {
    v("sound", sound);
    v("volume", volume);
  }

  void Play(const std::string& name);
  void OnCreate() override;
};

}  // namespace platform
