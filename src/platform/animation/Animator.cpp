/*
 * Plays a controller asset's states on the entities below the animator. Bind resolves the asset's
 * bones and sizes the buffers, Restart puts each layer in its default state, and Step then
 * notifies, advances time, fires events, tries transitions and writes the pose. Events and
 * behaviours call out to other code, which may play another state, swap the controller or disable
 * the animator in mid-step. The runs_ counter, raised by Bind and Restart, lets the callers up the
 * stack notice this and stop.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/animation/AnimatorSystem.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/NameHash.h"
#include "platform/core/World.h"

namespace platform {
namespace {

using C = AnimatorController;

// One four-float value serves all properties: positions and scales leave w at 0, rotations hold a
// quaternion.
PoseValue operator+(PoseValue a, PoseValue b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
PoseValue operator*(PoseValue a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
float Dot(PoseValue a, PoseValue b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
PoseValue Negated(PoseValue a) { return {-a.x, -a.y, -a.z, -a.w}; }
PoseValue NormalizedRotation(PoseValue q) {
  const float len = std::sqrt(Dot(q, q));
  // Opposed rotations can sum to almost nothing; the identity then replaces a division by nearly
  // zero.
  return len > 1e-12f ? q * (1 / len) : PoseValue{0, 0, 0, 1};
}
/// Between two poses of one property; rotations the short way round, renormalised (close keys
/// and crossfades of nearby poses need no more than that).
PoseValue Mix(PoseValue a, PoseValue b, float t, AnimatedProperty property) {
  if (property != AnimatedProperty::Rotation) return a + (b + Negated(a)) * t;
  // q and -q are the same rotation, so flipping one of them when the dot product is negative picks
  // the shorter arc.
  if (Dot(a, b) < 0) b = Negated(b);
  return NormalizedRotation(a + (b + Negated(a)) * t);
}

// Interpolates a track at clip time u, running from 0 to 1, and holds the end keys outside their
// range. The track needs at least one key, and its times must be ascending. With times 0, 0.5 and
// 1, u = 0.75 gives next = 2 and f = 0.5.
PoseValue Sample(const C::Track& track, float u, AnimatedProperty property) {
  const std::vector<float>& times = track.times;
  if (u <= times.front()) return track.values.front();
  if (u >= times.back()) return track.values.back();
  const size_t next = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), u) - times.begin());
  const float t0 = times[next - 1], t1 = times[next];
  const float f = t1 > t0 ? (u - t0) / (t1 - t0) : 1.f;
  return Mix(track.values[next - 1], track.values[next], f, property);
}

PoseValue Read(const Entity& e, AnimatedProperty property) {
  switch (property) {
    case AnimatedProperty::Position: { Vector3 p = e.LocalPosition(); return {p.x, p.y, p.z, 0}; }
    case AnimatedProperty::Rotation: { Quaternion q = e.LocalRotation(); return {q.x, q.y, q.z, q.w}; }
    case AnimatedProperty::Scale: { Vector3 s = e.LocalScale(); return {s.x, s.y, s.z, 0}; }
  }
  return {};
}

/// Writes only what changed: every write walks the entity's subtree to mark it moved.
void Write(Entity& e, AnimatedProperty property, PoseValue v) {
  switch (property) {
    case AnimatedProperty::Position: {
      const Vector3 p{v.x, v.y, v.z};
      if (!(e.LocalPosition() == p)) e.SetLocalPosition(p);
      break;
    }
    case AnimatedProperty::Rotation: {
      const Quaternion q{v.x, v.y, v.z, v.w};
      const Quaternion old = e.LocalRotation();
      // Compared component by component, so q and -q count as different and cause a write.
      if (old.x != q.x || old.y != q.y || old.z != q.z || old.w != q.w) e.SetLocalRotation(q);
      break;
    }
    case AnimatedProperty::Scale: {
      const Vector3 s{v.x, v.y, v.z};
      if (!(e.LocalScale() == s)) e.SetLocalScale(s);
      break;
    }
  }
}

/// The motion that weighs most in a state at parameter value `p` (the nearest threshold).
uint32_t Heaviest(const C::State& s, float p) {
  // A strict comparison keeps the earlier motion on a tie: with thresholds 0 and 1, p = 0.5 gives
  // motion 0.
  uint32_t best = 0;
  for (uint32_t i = 1; i < s.motions.size(); ++i)
    if (std::fabs(p - s.motions[i].threshold) < std::fabs(p - s.motions[best].threshold)) best = i;
  return best;
}

}  // namespace

Animator::Animator() = default;

Animator::~Animator() {
  if (system_) system_->Remove(*this);
}

const std::vector<AnimatorParameter>& Animator::Parameters() const {
  // The empty list is static because the method returns a reference.
  static const std::vector<AnimatorParameter> none;
  return asset_ ? asset_->parameters : none;
}

int Animator::LayerCount() const { return asset_ ? static_cast<int>(asset_->layers.size()) : 0; }

// Before the first Bind only the name is stored. An inactive animator is bound but restarted only
// on activation; until then its parameter values are empty and writes to them are dropped.
void Animator::SetController(std::string name) {
  controller_ = std::move(name);
  if (!bound_) return;  // bound on creation
  Bind();
  if (IsActiveAndEnabled()) {
    Restart();
    if (asset_) GetWorld().Service<AnimatorSystem>().Add(*this);
    else if (system_) system_->Remove(*this);
  }
}

void Animator::OnCreate() {
  // The negated comparison also catches NaN, which a plain speed_ < 0 would let through.
  if (!(speed_ >= 0) || !std::isfinite(speed_)) speed_ = 1;
  Bind();
}

void Animator::OnActivate() {
  if (!bound_) Bind();
  // Each activation starts afresh: states return to their defaults and parameters lose the values
  // set before.
  Restart();
  if (asset_) GetWorld().Service<AnimatorSystem>().Add(*this);
}

void Animator::OnDeactivate() {
  if (system_) system_->Remove(*this);
}

void Animator::Bind() {
  bound_ = true;
  // Raised even when no asset loads, so that a step still on the stack stops using references into
  // the old one.
  ++runs_;
  asset_ = controller_.empty() ? nullptr : GetWorld().Service<AnimatorSystem>().Load(controller_);
  bones_.clear();
  layers_.clear();
  values_.clear();
  if (!asset_) return;
  const C& a = *asset_;
  Entity& self = GetEntity();
  for (const std::string& path : a.bonePaths) {
    // Walks the path one child at a time: "Hips/Spine" finds Hips, then Spine below it. An empty
    // path means the animator's own entity.
    Entity* e = &self;
    for (size_t start = 0; e && start < path.size();) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      e = e->FindChild(std::string_view(path).substr(start, end - start));
      start = end + 1;
    }
    if (!e) Log::Error("animation: {}: no child \"{}\" under \"{}\"; its tracks are skipped", a.file, path, self.Name());
    // A missing bone is stored as an empty reference, so that bones_ keeps the same indices as
    // bonePaths.
    bones_.emplace_back(e);
  }
  bindPose_.assign(a.channels.size(), PoseValue{});
  for (size_t i = 0; i < a.channels.size(); ++i) {
    const C::Channel& ch = a.channels[i];
    // The entity's pose at this moment becomes the fallback for whatever the states do not
    // animate. A channel without an entity gets a neutral value, which is never written.
    if (Entity* e = bones_[ch.bone].Get()) bindPose_[i] = Read(*e, ch.property);
    else if (ch.property != AnimatedProperty::Position) bindPose_[i] = ch.property == AnimatedProperty::Scale ? PoseValue{1, 1, 1, 0} : PoseValue{0, 0, 0, 1};
  }
  pose_ = bindPose_;
  sum_.assign(a.channels.size(), PoseValue{});
  sumWeight_.assign(a.channels.size(), 0.f);
  // Sized for the largest blend in the controller, so that MotionWeights can fill it without
  // allocating during a step.
  size_t motions = 1;
  for (const C::Layer& l : a.layers)
    for (const C::State& s : l.states) motions = std::max(motions, s.motions.size());
  weights_.assign(motions, 0.f);
  passed_.clear();
  passed_.reserve(16);
  layers_.resize(a.layers.size());
}

void Animator::Restart() {
  ++runs_;
  if (!asset_) return;
  values_ = asset_->defaults;
  for (size_t l = 0; l < layers_.size(); ++l) {
    layers_[l] = LayerRun{};
    layers_[l].state = asset_->layers[l].defaultState;
    // The entry into the default state is reported by the next Step, not from here.
    layers_[l].pending = true;
  }
}

// Parameters.

int32_t Animator::Index(uint32_t hash, AnimatorParameterType type) const {
  if (!asset_) return -1;
  const int32_t i = asset_->FindParameter(hash);
  // The values exist from the first activation on: a disabled animator that was never active
  // knows its parameters but holds none yet, and writes to it are dropped.
  if (i < 0 || static_cast<size_t>(i) >= values_.size()) return -1;
  return asset_->parameters[static_cast<size_t>(i)].type == type ? i : -1;
}

void Animator::SetFloat(uint32_t hash, float value) {
  // Values that are not finite are ignored, which keeps NaN out of the conditions and blend
  // weights.
  if (int32_t i = Index(hash, AnimatorParameterType::Float); i >= 0 && std::isfinite(value)) values_[static_cast<size_t>(i)] = value;
}
float Animator::GetFloat(uint32_t hash) const {
  const int32_t i = Index(hash, AnimatorParameterType::Float);
  return i >= 0 ? values_[static_cast<size_t>(i)] : 0.f;
}
void Animator::SetBool(uint32_t hash, bool value) {
  // Bools and triggers share the float array with the other parameters, as 1 or 0.
  if (int32_t i = Index(hash, AnimatorParameterType::Bool); i >= 0) values_[static_cast<size_t>(i)] = value ? 1.f : 0.f;
}
bool Animator::GetBool(uint32_t hash) const {
  const int32_t i = Index(hash, AnimatorParameterType::Bool);
  return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}
void Animator::SetTrigger(uint32_t hash) {
  // Stays set until a transition that tests it is taken, ResetTrigger clears it, or a restart
  // brings back the defaults.
  if (int32_t i = Index(hash, AnimatorParameterType::Trigger); i >= 0) values_[static_cast<size_t>(i)] = 1.f;
}
void Animator::ResetTrigger(uint32_t hash) {
  if (int32_t i = Index(hash, AnimatorParameterType::Trigger); i >= 0) values_[static_cast<size_t>(i)] = 0.f;
}

void Animator::SetSpeed(float speed) {
  if (speed >= 0 && std::isfinite(speed)) speed_ = speed;
}

// States.

float Animator::StateLength(const C::State& s) const {
  if (s.motions.empty()) return 0;
  const float p = s.blendParameter >= 0 ? values_[static_cast<size_t>(s.blendParameter)] : 0.f;
  // This is the clip's own length; the motion's speed does not shorten it.
  return asset_->clips[s.motions[Heaviest(s, p)].clip].length;
}

float Animator::NormalizedTime(const C::State& s, double time) const {
  if (s.motions.empty()) return 1;  // nothing to play: done at once
  const float p = s.blendParameter >= 0 ? values_[static_cast<size_t>(s.blendParameter)] : 0.f;
  const C::Motion& m = s.motions[Heaviest(s, p)];
  // Three seconds in a two-second clip at speed 1 give 1.5 when looping and 1 when not. The whole
  // part counts finished loops, and the clip's length must be above zero.
  const double n = time * m.speed / asset_->clips[m.clip].length;
  return static_cast<float>(s.loop ? n : std::min(n, 1.0));
}

AnimatorStateInfo Animator::InfoOf(uint32_t layer, uint32_t state, float normalizedTime) const {
  const C::State& s = asset_->layers[layer].states[state];
  AnimatorStateInfo info;
  info.shortName = s.shortName;
  info.fullPath = s.fullPath;
  info.shortNameHash = s.shortNameHash;
  info.fullPathHash = s.fullPathHash;
  info.length = StateLength(s);
  info.normalizedTime = normalizedTime;
  info.loop = s.loop;
  return info;
}

bool Animator::IsCurrentState(std::string_view nameOrPath, int layer) const {
  if (!asset_ || layer < 0 || layer >= LayerCount()) return false;
  const C::State& s = asset_->layers[static_cast<size_t>(layer)].states[layers_[static_cast<size_t>(layer)].state];
  const uint32_t hash = NameHash(nameOrPath);
  // The hash rules out most names cheaply; the text comparison settles collisions.
  return (hash == s.shortNameHash && nameOrPath == s.shortName) || (hash == s.fullPathHash && nameOrPath == s.fullPath);
}

AnimatorStateInfo Animator::CurrentStateInfo(int layer) const {
  if (!asset_ || layer < 0 || layer >= LayerCount()) return {};
  const LayerRun& L = layers_[static_cast<size_t>(layer)];
  const auto l = static_cast<uint32_t>(layer);
  return InfoOf(l, L.state, NormalizedTime(asset_->layers[l].states[L.state], L.time));
}

bool Animator::IsInTransition(int layer) const {
  return asset_ && layer >= 0 && layer < LayerCount() && layers_[static_cast<size_t>(layer)].fading >= 0;
}

// A negative layer searches the layers in order and plays the first match only. The state changes
// at once, but behaviours and events hear of it in the next Step.
bool Animator::Play(std::string_view nameOrPath, int layer, float normalizedTime) {
  if (!asset_ || layer >= LayerCount() || !std::isfinite(normalizedTime)) return false;
  const uint32_t first = layer < 0 ? 0 : static_cast<uint32_t>(layer);
  const uint32_t last = layer < 0 ? static_cast<uint32_t>(LayerCount()) : first + 1;
  for (uint32_t l = first; l < last; ++l) {
    const int32_t s = asset_->FindState(l, nameOrPath);
    if (s < 0) continue;
    const C::Layer& lay = asset_->layers[l];
    LayerRun& L = layers_[l];
    // With a change still pending, the time kept is that of the state the behaviours last heard
    // of. Two Plays in a row therefore report one exit, from the state that was really entered.
    if (!L.pending) L.exitNormalizedTime = NormalizedTime(lay.states[L.state], L.time);
    const C::State& target = lay.states[static_cast<size_t>(s)];
    L.state = static_cast<uint32_t>(s);
    L.time = 0;
    if (!target.motions.empty()) {
      const float p = target.blendParameter >= 0 ? values_[static_cast<size_t>(target.blendParameter)] : 0.f;
      const C::Motion& m = target.motions[Heaviest(target, p)];
      // The inverse of NormalizedTime: 0.5 into a two-second clip at speed 2 becomes 0.5 seconds.
      // A motion speed of 0 leaves the time at 0.
      if (m.speed > 0) L.time = std::max(0.f, normalizedTime) * asset_->clips[m.clip].length / m.speed;
    }
    // Play cuts any crossfade short, and the new state shows at full weight.
    L.fading = -1;
    L.pending = true;
    return true;
  }
  return false;
}

// The step.

void Animator::Step(float dt) {
  if (!asset_) return;
  // Checked after everything that may call out, because a changed count means asset_ and layers_
  // may have been replaced.
  const uint32_t run = runs_;
  auto live = [&] { return runs_ == run && IsActiveAndEnabled(); };
  for (uint32_t l = 0; l < layers_.size(); ++l) {
    // Done before time advances, so that events lying exactly on the start time fire; the advance
    // below excludes its starting point.
    NotifyPending(l);
    if (!live()) return;
  }
  // Advance, then fire what was passed, in time order over all layers.
  passed_.clear();
  for (uint32_t l = 0; l < layers_.size(); ++l) {
    LayerRun& L = layers_[l];
    const C::Layer& lay = asset_->layers[l];
    // The outgoing state keeps playing and firing events while it fades. Its own time follows the
    // state's speed, but the fade follows dt alone, so state speed does not change the crossfade's
    // duration.
    if (L.fading >= 0) {
      const double from = L.fadingTime;
      L.fadingTime += static_cast<double>(dt) * lay.states[static_cast<size_t>(L.fading)].speed;
      CollectEvents(l, static_cast<uint32_t>(L.fading), from, L.fadingTime, false);
      L.fadeElapsed += dt;
    }
    const double from = L.time;
    L.time += static_cast<double>(dt) * lay.states[L.state].speed;
    CollectEvents(l, L.state, from, L.time, false);
  }
  if (!FireEvents()) return;
  // The small tolerance keeps rounding from stretching a crossfade by one more step.
  for (LayerRun& L : layers_)
    if (L.fading >= 0 && L.fadeElapsed + 1e-6 >= L.fadeDuration) L.fading = -1;
  // A crossfade runs to its end before the next transition; a Play waits for the next step.
  for (uint32_t l = 0; l < layers_.size(); ++l) {
    // Each layer is tried once per step, so a chain of ready transitions takes one step for each
    // link.
    if (layers_[l].fading < 0 && !layers_[l].pending) TryTransitions(l);
    if (!live()) return;
  }
  ApplyPose();
}

void Animator::NotifyPending(uint32_t l) {
  // A behaviour may Play again from inside a notification; a few rounds settle it, and a
  // controller that keeps bouncing waits for the next step.
  const uint32_t run = runs_;
  for (int round = 0; round < 4 && layers_[l].pending; ++round) {
    LayerRun& L = layers_[l];
    // Cleared before the callbacks, so that a Play made inside one shows up as a new pending
    // change and gets another round.
    L.pending = false;
    NotifyChange(l, L.notified, L.exitNormalizedTime, L.state);
    if (runs_ != run || !IsActiveAndEnabled() || layers_[l].pending) continue;
    // An empty span with its start included picks up just the events at the starting time.
    CollectEvents(l, layers_[l].state, layers_[l].time, layers_[l].time, true);
    if (!FireEvents()) return;
  }
}

// Reports a change from the inside out, then from the outside in. Going from state x in machine
// A/B to y in A/C calls exit on x, exit on B, enter on C and enter on y; the shared A hears
// nothing. A negative from means no earlier state, so every machine collected for the target is
// entered.
void Animator::NotifyChange(uint32_t l, int32_t from, float fromNormalizedTime, uint32_t to) {
  const C::Layer& lay = asset_->layers[l];
  const uint32_t run = runs_;
  auto live = [&] { return runs_ == run && IsActiveAndEnabled(); };
  // Recorded before the callbacks, so that a Play from inside one later exits from the state being
  // entered now.
  layers_[l].notified = static_cast<int32_t>(to);
  const C::State& target = lay.states[to];
  // The sub-machines holding the new state, innermost first.
  std::array<int32_t, 64> into{};  // deeper than content may nest
  size_t depth = 0;
  for (int32_t m = target.machine; m >= 0 && depth < into.size(); m = lay.machines[static_cast<size_t>(m)].parent)
    into[depth++] = m;
  size_t common = depth;  // machines into[0..common) are entered
  if (from >= 0) {
    const C::State& source = lay.states[static_cast<size_t>(from)];
    if (!source.behaviours.empty()) {
      const AnimatorStateInfo info = InfoOf(l, static_cast<uint32_t>(from), fromNormalizedTime);
      for (StateBehaviour* b : source.behaviours) {
        b->OnStateExit(*this, info, static_cast<int>(l));
        if (!live()) return;
      }
    }
    for (int32_t m = source.machine; m >= 0; m = lay.machines[static_cast<size_t>(m)].parent) {
      const auto shared = std::find(into.begin(), into.begin() + depth, m);
      if (shared != into.begin() + depth) {
        // For a target in A/C, into holds C, A. Finding A at index 1 leaves only into[0], C, to be
        // entered.
        common = static_cast<size_t>(shared - into.begin());
        break;
      }
      for (StateBehaviour* b : lay.machines[static_cast<size_t>(m)].behaviours) {
        b->OnStateMachineExit(*this, lay.machines[static_cast<size_t>(m)].pathHash);
        if (!live()) return;
      }
    }
  }
  // Counts down because into lists the innermost machine first, and outer machines must be entered
  // before inner ones.
  for (size_t i = common; i-- > 0;) {
    const C::Machine& m = lay.machines[static_cast<size_t>(into[i])];
    for (StateBehaviour* b : m.behaviours) {
      b->OnStateMachineEnter(*this, m.pathHash);
      if (!live()) return;
    }
  }
  if (!target.behaviours.empty()) {
    // Built after the exit callbacks, so parameters they changed are reflected in the length and
    // time.
    const AnimatorStateInfo info = InfoOf(l, to, NormalizedTime(target, layers_[l].time));
    for (StateBehaviour* b : target.behaviours) {
      b->OnStateEnter(*this, info, static_cast<int>(l));
      if (!live()) return;
    }
  }
}

bool Animator::ConditionsHold(const C::Transition& t, float normalizedTime) const {
  // Looping time keeps growing, so an exit time of 0.75 also holds at 1.2 and is not limited to
  // one moment in each loop.
  if (t.exitTime && normalizedTime < *t.exitTime) return false;
  // All conditions must hold; a transition with neither conditions nor an exit time is taken at
  // once.
  for (const C::Condition& c : t.conditions) {
    const float v = values_[c.parameter];
    switch (c.mode) {
      case C::ConditionMode::Greater: if (!(v > c.threshold)) return false; break;
      case C::ConditionMode::Less: if (!(v < c.threshold)) return false; break;
      case C::ConditionMode::True:
      case C::ConditionMode::Trigger: if (v == 0) return false; break;
      case C::ConditionMode::False: if (v != 0) return false; break;
    }
  }
  return true;
}

void Animator::ConsumeTriggers(const C::Transition& t) {
  for (const C::Condition& c : t.conditions)
    if (c.mode == C::ConditionMode::Trigger) values_[c.parameter] = 0;
}

// Takes the first transition that holds, any-state ones before the current state's own, so their
// order in the asset is their priority.
bool Animator::TryTransitions(uint32_t l) {
  const C::Layer& lay = asset_->layers[l];
  LayerRun& L = layers_[l];
  const C::State& current = lay.states[L.state];
  const float n = NormalizedTime(current, L.time);
  const C::Transition* taken = nullptr;
  for (const C::Transition& t : lay.anyState)
    if ((t.target != L.state || t.canTransitionToSelf) && ConditionsHold(t, n)) { taken = &t; break; }
  if (!taken)
    for (const C::Transition& t : current.transitions)
      if (ConditionsHold(t, n)) { taken = &t; break; }
  if (!taken) return false;
  // Cleared before the callbacks, so that a behaviour setting the same trigger again on entry is
  // not undone. Triggers tested only by other transitions stay set.
  ConsumeTriggers(*taken);
  const int32_t from = static_cast<int32_t>(L.state);
  if (taken->duration > 0) {
    L.fading = from;
    // The outgoing state carries on from its current time, which avoids a jump at the start of the
    // fade.
    L.fadingTime = L.time;
    L.fadeElapsed = 0;
    L.fadeDuration = taken->duration;
  } else {
    L.fading = -1;
  }
  L.state = taken->target;
  L.time = 0;
  const uint32_t run = runs_;
  NotifyChange(l, L.notified, n, taken->target);
  if (runs_ != run || !IsActiveAndEnabled() || layers_[l].pending) return true;
  CollectEvents(l, layers_[l].state, 0, 0, true);
  FireEvents();
  return true;
}

// Weights, events and the pose.

void Animator::MotionWeights(const C::State& s) {
  // Fills weights_, a scratch buffer shared by all states, so the result must be used before the
  // next call. A state with several motions needs a valid blend parameter and ascending
  // thresholds.
  const size_t n = s.motions.size();
  if (n <= 1) {
    if (n) weights_[0] = 1;
    return;
  }
  std::fill(weights_.begin(), weights_.begin() + static_cast<std::ptrdiff_t>(n), 0.f);
  const float p = values_[static_cast<size_t>(s.blendParameter)];
  if (p <= s.motions.front().threshold) { weights_[0] = 1; return; }
  if (p >= s.motions.back().threshold) { weights_[n - 1] = 1; return; }
  size_t i = 0;
  while (p >= s.motions[i + 1].threshold) ++i;
  // With thresholds 0, 2 and 6, p = 3 gives i = 1 and f = 0.25, hence weights 0, 0.75 and 0.25.
  // The search passes equal thresholds, so the divisor is above zero.
  const float f = (p - s.motions[i].threshold) / (s.motions[i + 1].threshold - s.motions[i].threshold);
  weights_[i] = 1 - f;
  weights_[i + 1] = f;
}

// Queues events after from and up to to; fromIncluded adds those exactly at from. Adjoining steps
// thus fire an event on their shared boundary once.
void Animator::CollectEvents(uint32_t l, uint32_t state, double from, double to, bool fromIncluded) {
  const C::State& s = asset_->layers[l].states[state];
  MotionWeights(s);
  for (size_t i = 0; i < s.motions.size(); ++i) {
    const C::Motion& m = s.motions[i];
    const C::Clip& clip = asset_->clips[m.clip];
    // Motions without weight in the blend stay silent.
    if (clip.events.empty() || !(weights_[i] > 0)) continue;
    // In the clip's normalised time, loops counted: 2.25 is a quarter into the third loop.
    double a = from * m.speed / clip.length, b = to * m.speed / clip.length;
    // Once a clip that does not loop has ended, both bounds are 1 and nothing more fires.
    if (!s.loop) a = std::min(a, 1.0), b = std::min(b, 1.0);
    if (b < a || (b == a && !fromIncluded)) continue;
    const double span = b - a;
    const double lastLoop = s.loop ? std::floor(b) : 0;
    // Visits every loop touched, so a long step misses none. From 0.9 to 2.1, an event at 0.5 is
    // found once, at 1.5, and is placed at (1.5 - 0.9) / 1.2 = 0.5 of the step. That fraction
    // makes clips of different lengths comparable when sorting.
    for (double k = s.loop ? std::floor(a) : 0; k <= lastLoop; ++k)
      for (const C::Event& e : clip.events) {
        const double x = k + e.time;
        if ((x > a || (fromIncluded && x == a)) && x <= b)
          passed_.push_back({span > 0 ? static_cast<float>((x - a) / span) : 0.f, &e});
      }
  }
}

bool Animator::FireEvents() {
  if (passed_.empty()) return true;
  // Insertion sort: few entries, stable (ties keep layer, fading-before-current, clip order),
  // and no allocation.
  for (size_t i = 1; i < passed_.size(); ++i) {
    const Passed p = passed_[i];
    size_t j = i;
    for (; j > 0 && passed_[j - 1].at > p.at; --j) passed_[j] = passed_[j - 1];
    passed_[j] = p;
  }
  const uint32_t run = runs_;
  for (size_t i = 0; i < passed_.size(); ++i) {
    SendStep(GetEntity(), passed_[i].event->stepName, passed_[i].event->argument);
    // If the receiver restarted, rebound or disabled the animator, the remaining events are
    // dropped, since they belong to a run that has ended.
    if (runs_ != run || !IsActiveAndEnabled()) {
      passed_.clear();
      return false;
    }
  }
  passed_.clear();
  return true;
}

// Adds one state's weighted samples to sum_ and records in sumWeight_ how much weight each channel
// received, because not every clip animates every channel.
void Animator::AddStateToPose(uint32_t l, uint32_t state, double time, float weight) {
  const C::State& s = asset_->layers[l].states[state];
  MotionWeights(s);
  for (size_t i = 0; i < s.motions.size(); ++i) {
    const float w = weight * weights_[i];
    if (!(w > 0)) continue;
    const C::Motion& m = s.motions[i];
    const C::Clip& clip = asset_->clips[m.clip];
    double u = time * m.speed / clip.length;
    // A looping time of 2.25 samples at 0.25; one that does not loop holds its last key.
    u = s.loop ? u - std::floor(u) : std::min(u, 1.0);
    for (const C::Track& track : clip.tracks) {
      const AnimatedProperty property = asset_->channels[track.channel].property;
      PoseValue v = Sample(track, static_cast<float>(u), property);
      PoseValue& sum = sum_[track.channel];
      // Samples are brought to the same sign as the sum so far, since q and -q would otherwise
      // cancel out.
      if (property == AnimatedProperty::Rotation && Dot(sum, v) < 0) v = Negated(v);
      sum = sum + v * w;
      sumWeight_[track.channel] += w;
    }
  }
}

// Builds the whole pose in pose_ before touching an entity, so each channel is written at most
// once however many layers animate it.
void Animator::ApplyPose() {
  const C& a = *asset_;
  std::copy(bindPose_.begin(), bindPose_.end(), pose_.begin());
  for (uint32_t l = 0; l < layers_.size(); ++l) {
    const C::Layer& lay = a.layers[l];
    // The first layer always counts in full, whatever weight the asset gives it.
    const float layerWeight = l == 0 ? 1.f : lay.weight;
    if (!(layerWeight > 0) || lay.channels.empty()) continue;
    // Only this layer's channels are cleared and read, so the others may hold stale sums.
    for (uint32_t ch : lay.channels) sum_[ch] = {}, sumWeight_[ch] = 0;
    const LayerRun& L = layers_[l];
    float fade = 1;
    // At 0.1 of a 0.4 second fade the new state weighs 0.25 and the outgoing one 0.75.
    if (L.fading >= 0) fade = L.fadeDuration > 0 ? Clamp01(static_cast<float>(L.fadeElapsed / L.fadeDuration)) : 1.f;
    AddStateToPose(l, L.state, L.time, fade);
    if (L.fading >= 0) AddStateToPose(l, static_cast<uint32_t>(L.fading), L.fadingTime, 1 - fade);
    for (uint32_t ch : lay.channels) {
      const AnimatedProperty property = a.channels[ch].property;
      // What the layer's states leave unanimated keeps the pose the entity had when bound.
      PoseValue base = bindPose_[ch];
      if (property == AnimatedProperty::Rotation && Dot(sum_[ch], base) < 0) base = Negated(base);
      PoseValue v = sum_[ch];
      // Fills up missing weight: a channel animated only by an outgoing state at 0.75 takes the
      // other 0.25 from the bind pose.
      if (sumWeight_[ch] < 1) v = v + base * (1 - sumWeight_[ch]);
      if (property == AnimatedProperty::Rotation) v = NormalizedRotation(v);
      // Later layers blend over the result of the earlier ones, so layer order matters.
      pose_[ch] = l == 0 ? v : Mix(pose_[ch], v, layerWeight, property);
    }
  }
  for (size_t ch = 0; ch < a.channels.size(); ++ch)
    if (Entity* e = bones_[a.channels[ch].bone].Get()) Write(*e, a.channels[ch].property, pose_[ch]);
}

}  // namespace platform
