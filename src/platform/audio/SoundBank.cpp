#include "platform/audio/SoundBank.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/NameHash.h"

namespace platform {
namespace {

constexpr float kTau = 6.2831853f;
constexpr float kPeak = 0.8f;

// A noise source of its own: the game's random generator must not move when a sound plays.
struct Noise {
  uint32_t state = 0x9e3779b9u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
  }
};

/// `seconds` of samples from `voice(t, phase)`, where phase advances at `frequency(t)` Hz.
SoundClip Render(std::string_view name, int rate, float seconds, const std::function<float(float)>& frequency,
                 const std::function<float(float t, float phase, Noise& noise)>& voice) {
  SoundClip clip{std::string(name), {}};
  const size_t count = static_cast<size_t>(seconds * static_cast<float>(rate));
  clip.samples.resize(count);
  Noise noise;
  float phase = 0;
  for (size_t i = 0; i < count; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rate);
    phase += frequency(t) / static_cast<float>(rate);
    phase -= std::floor(phase);
    clip.samples[i] = voice(t, phase, noise);
  }
  // Every effect peaks at the same level, whatever its waveforms add up to; the mixer's gain
  // and each call's volume set how loud it is heard.
  float peak = 0;
  for (float v : clip.samples) peak = std::max(peak, std::fabs(v));
  if (peak > 0)
    for (float& v : clip.samples) v *= kPeak / peak;
  // A few milliseconds of fade at both ends, so no clip starts or stops with a click.
  const size_t fade = std::min(count / 2, static_cast<size_t>(rate / 400));
  for (size_t i = 0; i < fade; ++i) {
    float k = static_cast<float>(i) / static_cast<float>(fade);
    clip.samples[i] *= k;
    clip.samples[count - 1 - i] *= k;
  }
  return clip;
}

float Sine(float phase) { return std::sin(kTau * phase); }
float Square(float phase) { return phase < 0.5f ? 1.0f : -1.0f; }
float Saw(float phase) { return 2.0f * phase - 1.0f; }
float Triangle(float phase) { return 4.0f * std::fabs(phase - 0.5f) - 1.0f; }
/// Fast attack, exponential fall: the shape of a strike.
float Strike(float t, float attack, float fall) { return (t < attack ? t / attack : 1.0f) * std::exp(-t / fall); }

/// Notes one after another, each `step` seconds long, of the given frequencies.
std::function<float(float)> Notes(std::vector<float> hz, float step) {
  return [hz = std::move(hz), step](float t) {
    size_t n = std::min(hz.size() - 1, static_cast<size_t>(t / step));
    return hz[n];
  };
}

}  // namespace

const std::vector<std::string_view>& SoundBank::Names() {
  static const std::vector<std::string_view> names = {"shot", "bomb", "hit", "death", "heal", "win", "lose"};
  return names;
}

void SoundBank::Synthesise(int rate) {
  clips_.clear();
  byHash_.clear();
  sampleRate_ = rate;
  // A crack of noise over a falling square.
  Add(Render("shot", rate, 0.14f, [](float t) { return 900.0f * std::exp(-t * 18.0f) + 180.0f; },
             [](float t, float p, Noise& n) { return Strike(t, 0.002f, 0.035f) * (0.55f * n.Next() + 0.35f * Square(p)); }));
  // A low thump under rumbling noise, the noise darkened by a running average.
  Add(Render("bomb", rate, 0.9f, [](float t) { return 70.0f * std::exp(-t * 2.0f) + 28.0f; },
             [lp = 0.0f](float t, float p, Noise& n) mutable {
               lp += 0.08f * (n.Next() - lp);
               return Strike(t, 0.004f, 0.22f) * (0.7f * Sine(p) + 1.6f * lp);
             }));
  // A short dull knock.
  Add(Render("hit", rate, 0.09f, [](float) { return 240.0f; },
             [](float t, float p, Noise& n) { return Strike(t, 0.001f, 0.02f) * (0.6f * Triangle(p) + 0.3f * n.Next()); }));
  // A falling groan.
  Add(Render("death", rate, 0.55f, [](float t) { return 320.0f * std::exp(-t * 3.0f) + 60.0f; },
             [](float t, float p, Noise&) { return Strike(t, 0.01f, 0.2f) * 0.45f * Saw(p); }));
  // Two soft rising tones.
  Add(Render("heal", rate, 0.36f, Notes({660.0f, 990.0f}, 0.14f),
             [](float t, float p, Noise&) { return std::min(t / 0.03f, 1.0f) * std::exp(-t * 5.0f) * 0.6f * Sine(p); }));
  // A major arpeggio up to the octave, the last note held.
  Add(Render("win", rate, 1.1f, Notes({523.25f, 659.25f, 783.99f, 1046.5f}, 0.14f),
             [](float t, float p, Noise&) {
               float note = std::fmod(t, 0.14f);
               float env = t < 0.42f ? Strike(note, 0.005f, 0.12f) : Strike(t - 0.42f, 0.005f, 0.3f);
               return env * (0.35f * Square(p) * 0.5f + 0.4f * Sine(p));
             }));
  // A minor fall with a slow wobble.
  Add(Render("lose", rate, 1.2f, [](float t) { return (t < 0.3f ? 392.0f : t < 0.6f ? 311.13f : 261.63f) * (1 + 0.01f * std::sin(kTau * 5 * t)); },
             [](float t, float p, Noise&) {
               float note = t < 0.6f ? std::fmod(t, 0.3f) : t - 0.6f;
               return Strike(note, 0.01f, t < 0.6f ? 0.2f : 0.35f) * (0.5f * Triangle(p) + 0.2f * Saw(p));
             }));
}

void SoundBank::Add(SoundClip clip) {
  const uint32_t hash = NameHash(clip.name);
  if (int at = IndexOf(clip.name); at >= 0) {
    clips_[static_cast<size_t>(at)] = std::move(clip);
    return;
  }
  byHash_.emplace(hash, static_cast<int>(clips_.size()));
  clips_.push_back(std::move(clip));
}

int SoundBank::IndexOf(std::string_view name) const {
  auto [from, to] = byHash_.equal_range(NameHash(name));
  for (auto it = from; it != to; ++it)
    if (clips_[static_cast<size_t>(it->second)].name == name) return it->second;
  return -1;
}

const SoundClip* SoundBank::Find(std::string_view name) const {
  int at = IndexOf(name);
  return at < 0 ? nullptr : &clips_[static_cast<size_t>(at)];
}

}  // namespace platform
