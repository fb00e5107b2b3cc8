/*
 * Turns the JSON text of an animation controller into the indexed, run-time AnimatorController
 * that animators share. Parse reads the text into plain description structs that mirror the
 * document, then Builder checks them and replaces names with indices into parameters, clips,
 * channels, states and machines. Parameters come first, then clips, then layers, since each stage
 * looks up what the earlier ones stored. Within a layer, states and machines are gathered before
 * defaults and transitions are resolved, so these may point forward. The ReadContext carries the
 * current place and the failed flag through every step; after a failure the half-built controller
 * is dropped and Parse returns null.
 */
#include "platform/animation/AnimatorController.h"

#include <algorithm>
#include <map>

#include "platform/animation/Animator.h"
#include "platform/content/JsonRead.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Log.h"
#include "platform/core/NameHash.h"

namespace platform {
namespace {

// The file as written; turned into AnimatorController's indices by Build below.

struct ParameterDesc {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  bool defaultBool = false;
  template <class V> void Describe(V& v) {
    v("name", name);
    v("type", type, {{"Float", AnimatorParameterType::Float}, {"Bool", AnimatorParameterType::Bool},
                     {"Trigger", AnimatorParameterType::Trigger}});
    // The type has to be read before this line, as it decides whether "default" is read as a
    // number or as a boolean. A Trigger takes a boolean, like a Bool.
    if (type == AnimatorParameterType::Float) v("default", defaultFloat);
    else v("default", defaultBool);
  }
};

struct KeyDesc {
  float time = 0;
  Vector3 value;
  template <class V> void Describe(V& v) { v("time", time); v("value", value); }
};

struct TrackDesc {
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<KeyDesc> keys;
  template <class V> void Describe(V& v) {
    v("path", path);
    v("property", property, {{"position", AnimatedProperty::Position}, {"rotation", AnimatedProperty::Rotation},
                             {"scale", AnimatedProperty::Scale}});
    v("keys", keys);
  }
};

struct EventDesc {
  float time = 0;
  std::string step;
  std::string argument;
  template <class V> void Describe(V& v) { v("time", time); v("step", step); v("argument", argument); }
};

struct ClipDesc {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<TrackDesc> tracks;
  std::vector<EventDesc> events;
  template <class V> void Describe(V& v) {
    v("name", name); v("length", length); v("loop", loop); v("tracks", tracks); v("events", events);
  }
};

struct ConditionDesc {
  std::string parameter;
  AnimatorController::ConditionMode mode = AnimatorController::ConditionMode::Trigger;
  float threshold = 0;
  template <class V> void Describe(V& v) {
    using M = AnimatorController::ConditionMode;
    v("parameter", parameter);
    v("mode", mode, {{"Greater", M::Greater}, {"Less", M::Less}, {"True", M::True}, {"False", M::False},
                     {"Trigger", M::Trigger}});
    v("threshold", threshold);
  }
};

struct TransitionDesc {
  std::string to;
  std::vector<ConditionDesc> conditions;
  // Optional so that no exit time differs from an exit time of 0. A transition without one must
  // have at least one condition.
  std::optional<float> exitTime;
  float duration = 0;
  bool canTransitionToSelf = false;
  template <class V> void Describe(V& v) {
    v("to", to); v("conditions", conditions); v("exitTime", exitTime); v("duration", duration);
    v("canTransitionToSelf", canTransitionToSelf);
  }
};

struct BlendChildDesc {
  std::string clip;
  float threshold = 0;
  float speed = 1;
  template <class V> void Describe(V& v) { v("clip", clip); v("threshold", threshold); v("speed", speed); }
};

struct BlendTreeDesc {
  std::string parameter;
  std::vector<BlendChildDesc> children;
  template <class V> void Describe(V& v) { v("parameter", parameter); v("children", children); }
};

struct StateDesc {
  std::string name;
  std::string clip;
  std::optional<BlendTreeDesc> blendTree;
  float speed = 1;
  // When absent, the state takes the loop flag of its first clip; when present, it overrides that
  // flag either way.
  std::optional<bool> loop;
  std::vector<Typed<StateBehaviour>> behaviours;
  std::vector<TransitionDesc> transitions;
  template <class V> void Describe(V& v) {
    v("name", name); v("clip", clip); v("blendTree", blendTree); v("speed", speed); v("loop", loop);
    v("behaviours", behaviours); v("transitions", transitions);
  }
};

struct MachineDesc {
  std::string name;
  std::string defaultState;
  std::vector<StateDesc> states;
  // Machines nest to any depth; Builder::Machine and Builder::DefaultOf recurse along this list.
  std::vector<MachineDesc> stateMachines;
  std::vector<Typed<StateBehaviour>> behaviours;
  template <class V> void Describe(V& v) {
    v("name", name); v("defaultState", defaultState); v("states", states); v("stateMachines", stateMachines);
    v("behaviours", behaviours);
  }
};

// A layer is read as the root machine of its own tree, with a weight and any-state transitions
// added. It also inherits the behaviours field, which Builder::Layer refuses to see filled.
struct LayerDesc : MachineDesc {
  float weight = 1;
  std::vector<TransitionDesc> anyStateTransitions;
  template <class V> void Describe(V& v) {
    MachineDesc::Describe(v);
    v("weight", weight);
    v("anyStateTransitions", anyStateTransitions);
  }
};

struct ControllerDesc {
  std::vector<ParameterDesc> parameters;
  std::vector<ClipDesc> clips;
  std::vector<LayerDesc> layers;
  template <class V> void Describe(V& v) { v("parameters", parameters); v("clips", clips); v("layers", layers); }
};

using C = AnimatorController;

/// Turns the read file into the run-time form; the first problem fails it with the place.
class Builder {
 public:
  // The description is taken by mutable reference because building changes it: unnamed layers get
  // a name and behaviours are released out of it. It must outlive the Builder, which keeps
  // pointers into it.
  Builder(ControllerDesc& d, C& out, ReadContext& ctx) : d_(d), c_(out), ctx_(ctx) {}

  // The order matters: blend trees and conditions look up parameters, and states look up clips.
  // Each stage is skipped once the context has failed, so the first problem is the one that stops
  // the build.
  bool Run() {
    Parameters();
    if (!ctx_.failed) Clips();
    if (!ctx_.failed && d_.layers.empty()) Fail("layers", "a controller needs at least one layer");
    for (size_t i = 0; i < d_.layers.size() && !ctx_.failed; ++i) Layer(i);
    return !ctx_.failed;
  }

 private:
  // Every place names the path from the document's root, as the reader's own errors do.
  struct Scope {
    Scope(ReadContext& c, std::string_view key) : ctx(c) { ctx.Push(key); }
    Scope(ReadContext& c, size_t index) : ctx(c) { ctx.Push(index); }
    // Popping in the destructor keeps the path balanced on the many early returns. Code that
    // assigns ctx_.path directly must put back a path of the right depth before an enclosing Scope
    // ends.
    ~Scope() { ctx.Pop(); }
    ReadContext& ctx;
  };
  // Adds the key to the current place just for the report, so a caller inside clips, 2 reports a
  // bad name at clips, 2, name. Callers still have to return by themselves.
  void Fail(std::string_view key, std::string_view problem) {
    Scope s(ctx_, key);
    ctx_.Fail(problem);
  }

  void Parameters() {
    Scope s(ctx_, "parameters");
    for (size_t i = 0; i < d_.parameters.size() && !ctx_.failed; ++i) {
      Scope at(ctx_, i);
      const ParameterDesc& p = d_.parameters[i];
      if (p.name.empty()) return Fail("name", "a parameter needs a name");
      // Parameters are set and read by hash alone at run time, so two different names with the
      // same hash could not be told apart. Such a pair is refused just like a repeated name.
      const uint32_t hash = NameHash(p.name);
      for (const AnimatorParameter& q : c_.parameters)
        if (q.nameHash == hash)
          return Fail("name", q.name == p.name ? "parameter \"" + p.name + "\" is listed twice"
                                               : "parameters \"" + q.name + "\" and \"" + p.name + "\" share a name hash");
      c_.parameters.push_back({p.name, hash, p.type});
      // Every default is stored as a float whatever the type: a Bool or Trigger that defaults to
      // true becomes 1, otherwise 0. The entry has the same index as its parameter.
      c_.defaults.push_back(p.type == AnimatorParameterType::Float ? p.defaultFloat
                                                                   : (p.defaultBool ? 1.f : 0.f));
      c_.parameterByHash.emplace_back(hash, static_cast<uint32_t>(i));
    }
    // FindParameter does a binary search on this list, so it must be sorted before any blend tree
    // or condition is built.
    std::sort(c_.parameterByHash.begin(), c_.parameterByHash.end());
  }

  // Returns the index of the path, adding it on first use, so all clips that move the same child
  // share one bone entry.
  uint32_t Bone(const std::string& path) {
    for (size_t i = 0; i < c_.bonePaths.size(); ++i)
      if (c_.bonePaths[i] == path) return static_cast<uint32_t>(i);
    c_.bonePaths.push_back(path);
    return static_cast<uint32_t>(c_.bonePaths.size() - 1);
  }
  // A channel is one property of one bone, shared by every clip that animates it. Two clips that
  // rotate the same bone get the same channel index, while its position is a separate channel.
  uint32_t Channel(uint32_t bone, AnimatedProperty property) {
    for (size_t i = 0; i < c_.channels.size(); ++i)
      if (c_.channels[i].bone == bone && c_.channels[i].property == property) return static_cast<uint32_t>(i);
    c_.channels.push_back({bone, property});
    return static_cast<uint32_t>(c_.channels.size() - 1);
  }

  void Clips() {
    Scope s(ctx_, "clips");
    for (size_t i = 0; i < d_.clips.size() && !ctx_.failed; ++i) {
      Scope at(ctx_, i);
      ClipDesc& cd = d_.clips[i];
      if (cd.name.empty()) return Fail("name", "a clip needs a name");
      if (clipByName_.count(cd.name)) return Fail("name", "clip \"" + cd.name + "\" is listed twice");
      // A clip shorter than a millisecond would loop thousands of times in one frame.
      if (!(cd.length >= 0.001f)) return Fail("length", "a clip lasts at least 0.001 s");
      C::Clip clip;
      clip.name = cd.name;
      clip.length = cd.length;
      clip.loop = cd.loop;
      {
        Scope tracks(ctx_, "tracks");
        for (size_t t = 0; t < cd.tracks.size() && !ctx_.failed; ++t) {
          Scope tat(ctx_, t);
          const TrackDesc& td = cd.tracks[t];
          if (td.keys.empty()) return Fail("keys", "a track needs at least one key");
          C::Track track;
          // The channel index stands for both bone and property, so comparing it below is enough
          // to find two tracks that would write the same value.
          track.channel = Channel(Bone(td.path), td.property);
          for (const C::Track& other : clip.tracks)
            if (other.channel == track.channel) return Fail("path", "two tracks of one clip move the same property");
          Scope keys(ctx_, "keys");
          for (size_t k = 0; k < td.keys.size(); ++k) {
            const KeyDesc& key = td.keys[k];
            Scope kat(ctx_, k);
            if (key.time < 0 || key.time > 1) return Fail("time", "key times are normalised, from 0 to 1");
            // Equal times are accepted, so two keys at 0.5 can make a sudden jump; only a step
            // back in time, such as 0.5 then 0.4, is refused.
            if (k && key.time < td.keys[k - 1].time) return Fail("time", "keys go in time order");
            track.times.push_back(key.time);
            // Position and scale use three of the four components and leave the last at 0.
            // Rotation keys are written as Euler angles and converted here, so rotation tracks
            // hold quaternions at run time.
            PoseValue v{key.value.x, key.value.y, key.value.z, 0};
            if (td.property == AnimatedProperty::Rotation) {
              Quaternion q = Quaternion::Euler(key.value);
              v = {q.x, q.y, q.z, q.w};
            }
            track.values.push_back(v);
          }
          clip.tracks.push_back(std::move(track));
        }
      }
      {
        Scope events(ctx_, "events");
        for (size_t e = 0; e < cd.events.size() && !ctx_.failed; ++e) {
          Scope eat(ctx_, e);
          const EventDesc& ed = cd.events[e];
          if (ed.time < 0 || ed.time > 1) return Fail("time", "event times are normalised, from 0 to 1");
          if (ed.step.empty()) return Fail("step", "an event needs the name of a step");
          // The stepName of the event is not set yet: it views the step string, and the sort and
          // moves that follow can still relocate short strings. Parse sets it once building is
          // over.
          clip.events.push_back({ed.time, ed.step, ed.argument});
        }
        // Events may be written in any order. The stable sort keeps the written order for equal
        // times: a at 0.5, b at 0.2, c at 0.5 becomes b, a, c.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const C::Event& a, const C::Event& b) { return a.time < b.time; });
      }
      // The size before the push is the index the clip is about to get, so this line must stay
      // ahead of the push.
      clipByName_[cd.name] = static_cast<uint32_t>(c_.clips.size());
      c_.clips.push_back(std::move(clip));
    }
  }

  // A state or sub-machine as a transition or default may name it.
  struct Node {
    bool machine;
    uint32_t index;  // state, or machine of the layer
  };

  // Builds one layer in two passes: Machine collects the whole tree of states and machines, then
  // the default state and the queued transitions are resolved against the finished name tables.
  // The layer is appended only when both passes succeed.
  void Layer(size_t li) {
    Scope s(ctx_, "layers");
    Scope at(ctx_, li);
    LayerDesc& ld = d_.layers[li];
    // An unnamed layer gets a name because every full path starts with it: the first becomes "Base
    // Layer", the one at index 2 becomes "Layer 2".
    if (ld.name.empty()) ld.name = li == 0 ? "Base Layer" : "Layer " + std::to_string(li);
    C::Layer layer;
    layer.name = ld.name;
    layer.weight = Clamp01(ld.weight);
    // The layer root has no C::Machine entry of its own, only the index -1, so there is nowhere to
    // attach behaviours.
    if (!ld.behaviours.empty()) return Fail("behaviours", "a layer carries no behaviours; give them to its states or sub-state machines");
    // These tables hold names and indices of a single layer. Left over entries would let a
    // transition resolve to an index that belongs to the previous layer.
    nodes_.clear();
    shortNames_.clear();
    descs_.clear();
    machinePaths_.clear();
    pendingTransitions_.clear();
    Machine(ld, -1, "", layer);
    if (ctx_.failed) return;
    // Defaults and transitions name any state of the layer, so they are resolved once all exist.
    layer.defaultState = DefaultOf(-1, layer);
    if (ctx_.failed) return;
    for (Pending& p : pendingTransitions_) {
      // The scopes that led to this transition closed when Machine returned, so its recorded place
      // is put back to make errors name the right spot.
      ctx_.path = p.path;
      C::Transition t;
      if (!Transition(*p.desc, t, layer)) return;
      if (p.state < 0) layer.anyState.push_back(std::move(t));
      else layer.states[static_cast<size_t>(p.state)].transitions.push_back(std::move(t));
    }
    // DefaultOf and the loop above have replaced the path. The two scopes of this method still
    // have to pop their own entries, so the path must be the layer's again.
    ctx_.path = layerPath_;
    // The channels the layer animates; an upper layer overrides only those.
    std::vector<bool> used(c_.channels.size(), false);
    for (const C::State& st : layer.states)
      for (const C::Motion& m : st.motions)
        for (const C::Track& tr : c_.clips[m.clip].tracks) used[tr.channel] = true;
    for (size_t ch = 0; ch < used.size(); ++ch)
      if (used[ch]) layer.channels.push_back(static_cast<uint32_t>(ch));
    // Each state is listed twice, under its short name and its full path, so FindState can search
    // for either in one list.
    for (size_t i = 0; i < layer.states.size(); ++i) {
      layer.stateByHash.emplace_back(layer.states[i].shortNameHash, static_cast<uint32_t>(i));
      layer.stateByHash.emplace_back(layer.states[i].fullPathHash, static_cast<uint32_t>(i));
    }
    // Stability makes the first state win when a short name occurs in several machines: entries
    // with equal hashes keep layer order, in which a machine's own states precede those of its
    // sub-machines.
    std::stable_sort(layer.stateByHash.begin(), layer.stateByHash.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
    c_.layers.push_back(std::move(layer));
  }

  /// Reads one machine's states and sub-machines; `machine` is its index (-1 the layer root).
  void Machine(MachineDesc& md, int32_t machine, const std::string& prefix, C::Layer& layer) {
    // Taken only for the root, while the path is still exactly the layer's place; Layer and
    // DefaultOf return to it later.
    if (machine < 0) layerPath_ = ctx_.path;
    descs_[machine] = &md;
    std::map<std::string, bool, std::less<>> names;
    {
      Scope s(ctx_, "states");
      for (size_t i = 0; i < md.states.size() && !ctx_.failed; ++i) {
        Scope at(ctx_, i);
        StateDesc& sd = md.states[i];
        if (sd.name.empty()) return Fail("name", "a state needs a name");
        // The dot separates the parts of a path. A state called "A.B" could not be told from state
        // B inside machine A.
        if (sd.name.find('.') != std::string::npos) return Fail("name", "a state's name has no '.'");
        // States and sub-machines share this set because both are stored in nodes_ under the same
        // path, where a second emplace would be ignored silently.
        if (!names.emplace(sd.name, false).second) return Fail("name", "\"" + sd.name + "\" is named twice in one machine");
        C::State st;
        st.shortName = sd.name;
        // With layer "Base Layer", prefix "Locomotion." and name "Walk" this gives "Base
        // Layer.Locomotion.Walk". The keys of nodes_ leave out the layer name.
        st.fullPath = layer.name + "." + prefix + sd.name;
        st.shortNameHash = NameHash(st.shortName);
        st.fullPathHash = NameHash(st.fullPath);
        st.speed = sd.speed;
        st.machine = machine;
        if (!(sd.speed >= 0)) return Fail("speed", "a state's speed is not negative");
        if (sd.blendTree) {
          if (!sd.clip.empty()) return Fail("clip", "a state plays a clip or a blend tree, not both");
          if (!BlendTree(*sd.blendTree, st)) return;
        } else if (!sd.clip.empty()) {
          auto clip = clipByName_.find(sd.clip);
          if (clip == clipByName_.end()) return Fail("clip", "unknown clip \"" + sd.clip + "\"");
          st.motions.push_back({clip->second, 0, 1});
        }
        // An explicit flag wins. Otherwise the first motion decides, which for a blend tree is the
        // child with the lowest threshold; a state without motions does not loop.
        st.loop = sd.loop ? *sd.loop : (!st.motions.empty() && c_.clips[st.motions[0].clip].loop);
        for (auto& b : sd.behaviours) st.behaviours.push_back(Keep(b));
        {
          Scope ts(ctx_, "transitions");
          for (size_t t = 0; t < sd.transitions.size(); ++t) {
            Scope tat(ctx_, t);
            // The target may not have been read yet, so the transition is queued with its place.
            // The state is pushed further down, so the current size is already its index.
            pendingTransitions_.push_back({static_cast<int32_t>(layer.states.size()), &sd.transitions[t], ctx_.path});
          }
        }
        nodes_.emplace(prefix + sd.name, Node{false, static_cast<uint32_t>(layer.states.size())});
        shortNames_.emplace(sd.name, Node{false, static_cast<uint32_t>(layer.states.size())});
        layer.states.push_back(std::move(st));
      }
    }
    if (machine < 0) {
      Scope any(ctx_, "anyStateTransitions");
      // The cast holds because index -1 is only ever passed together with a LayerDesc.
      auto& list = static_cast<LayerDesc&>(md).anyStateTransitions;
      for (size_t t = 0; t < list.size(); ++t) {
        Scope tat(ctx_, t);
        pendingTransitions_.push_back({-1, &list[t], ctx_.path});
      }
    }
    Scope s(ctx_, "stateMachines");
    for (size_t i = 0; i < md.stateMachines.size() && !ctx_.failed; ++i) {
      Scope at(ctx_, i);
      MachineDesc& sub = md.stateMachines[i];
      if (sub.name.empty()) return Fail("name", "a state machine needs a name");
      if (sub.name.find('.') != std::string::npos) return Fail("name", "a state machine's name has no '.'");
      if (!names.emplace(sub.name, true).second) return Fail("name", "\"" + sub.name + "\" is named twice in one machine");
      C::Machine m;
      m.fullPath = layer.name + "." + prefix + sub.name;
      m.pathHash = static_cast<int32_t>(NameHash(m.fullPath));
      m.parent = machine;
      for (auto& b : sub.behaviours) m.behaviours.push_back(Keep(b));
      // The recursion below can grow layer.machines and move its elements, so the machine is
      // stored first and then referred to by index, not by reference.
      const auto index = static_cast<int32_t>(layer.machines.size());
      layer.machines.push_back(std::move(m));
      nodes_.emplace(prefix + sub.name, Node{true, static_cast<uint32_t>(index)});
      shortNames_.emplace(sub.name, Node{true, static_cast<uint32_t>(index)});
      machinePaths_[index] = ctx_.path;
      Machine(sub, index, prefix + sub.name + ".", layer);
    }
  }

  // Moves ownership of the behaviour to the controller and returns a plain pointer for the state
  // or machine, valid as long as the controller keeps it.
  StateBehaviour* Keep(Typed<StateBehaviour>& b) {
    c_.behaviours.push_back(b.Release());
    return c_.behaviours.back().get();
  }

  bool BlendTree(const BlendTreeDesc& bd, C::State& st) {
    Scope s(ctx_, "blendTree");
    const int32_t p = c_.FindParameter(NameHash(bd.parameter));
    // Comparing the name as well catches an unlisted name whose hash happens to equal that of a
    // listed parameter.
    if (p < 0 || c_.parameters[static_cast<size_t>(p)].name != bd.parameter) {
      Fail("parameter", "unknown parameter \"" + bd.parameter + "\"");
      return false;
    }
    if (c_.parameters[static_cast<size_t>(p)].type != AnimatorParameterType::Float) {
      Fail("parameter", "a blend tree blends on a float parameter");
      return false;
    }
    st.blendParameter = p;
    Scope cs(ctx_, "children");
    if (bd.children.empty()) {
      ctx_.Fail("a blend tree needs at least one child");
      return false;
    }
    for (size_t i = 0; i < bd.children.size(); ++i) {
      Scope at(ctx_, i);
      const BlendChildDesc& ch = bd.children[i];
      auto clip = clipByName_.find(ch.clip);
      if (clip == clipByName_.end()) { Fail("clip", "unknown clip \"" + ch.clip + "\""); return false; }
      // Thresholds must rise strictly, so neighbouring children never lie at the same point: 0, 2,
      // 2 fails at the third child.
      if (i && !(ch.threshold > bd.children[i - 1].threshold)) {
        Fail("threshold", "children go in rising threshold order");
        return false;
      }
      if (!(ch.speed >= 0)) { Fail("speed", "a child's speed is not negative"); return false; }
      st.motions.push_back({clip->second, ch.threshold, ch.speed});
    }
    return true;
  }

  /// The state a machine starts in: its default, followed into sub-machines.
  uint32_t DefaultOf(int32_t machine, C::Layer& layer) {
    const MachineDesc& md = *descs_[machine];
    // Errors about a default belong to the machine being looked at, not to the transition that led
    // here. The path is left changed, so callers restore it.
    ctx_.path = machine < 0 ? layerPath_ : machinePaths_[machine];
    // Cuts the layer name and its dot off the full path: "Base Layer.Locomotion" becomes
    // "Locomotion.", the form used by the keys of nodes_.
    const std::string prefix =
        machine < 0 ? "" : layer.machines[static_cast<size_t>(machine)].fullPath.substr(layer.name.size() + 1) + ".";
    // Without a named default, the first state is taken, or the first sub-machine when the machine
    // has no states of its own.
    std::string name = md.defaultState;
    if (name.empty()) {
      if (!md.states.empty()) name = md.states[0].name;
      else if (!md.stateMachines.empty()) name = md.stateMachines[0].name;
      else { ctx_.Fail("a state machine needs at least one state"); return 0; }
    }
    auto it = nodes_.find(prefix + name);
    if (it == nodes_.end()) { Fail("defaultState", "unknown state \"" + name + "\""); return 0; }
    if (!it->second.machine) return it->second.index;
    // The recursion ends because each machine found lies below the current one, its path being the
    // prefix plus a name.
    return DefaultOf(static_cast<int32_t>(it->second.index), layer);
  }

  bool Transition(const TransitionDesc& td, C::Transition& t, C::Layer& layer) {
    // "to" is a path below the layer ("Locomotion.Walk") or a short name found once in it.
    auto it = nodes_.find(td.to);
    if (it == nodes_.end()) {
      // A full path has already been tried, so a root state "Idle" wins over an "Idle" in a
      // sub-machine. Only a name that is no path from the root must be unique as a short name.
      auto [lo, hi] = shortNames_.equal_range(td.to);
      if (lo == hi) { Fail("to", "unknown state \"" + td.to + "\""); return false; }
      if (std::next(lo) != hi) { Fail("to", "\"" + td.to + "\" names several states; write its path"); return false; }
      if (!Target(lo->second, t, layer)) return false;
    } else if (!Target(it->second, t, layer)) {
      return false;
    }
    if (td.exitTime && !(*td.exitTime >= 0)) { Fail("exitTime", "an exit time is not negative"); return false; }
    if (!(td.duration >= 0)) { Fail("duration", "a crossfade lasts 0 s or more"); return false; }
    t.exitTime = td.exitTime;
    t.duration = td.duration;
    t.canTransitionToSelf = td.canTransitionToSelf;
    Scope cs(ctx_, "conditions");
    for (size_t i = 0; i < td.conditions.size(); ++i) {
      Scope at(ctx_, i);
      const ConditionDesc& cd = td.conditions[i];
      const int32_t p = c_.FindParameter(NameHash(cd.parameter));
      if (p < 0 || c_.parameters[static_cast<size_t>(p)].name != cd.parameter) {
        Fail("parameter", "unknown parameter \"" + cd.parameter + "\"");
        return false;
      }
      using M = C::ConditionMode;
      const AnimatorParameterType type = c_.parameters[static_cast<size_t>(p)].type;
      // Greater and Less need a Float, Trigger needs a Trigger, and True and False need a Bool. A
      // condition read without a mode keeps Trigger and so fails on the other types.
      const bool fits = (cd.mode == M::Greater || cd.mode == M::Less) ? type == AnimatorParameterType::Float
                        : cd.mode == M::Trigger                       ? type == AnimatorParameterType::Trigger
                                                                      : type == AnimatorParameterType::Bool;
      if (!fits) {
        Fail("mode", "this test does not suit parameter \"" + cd.parameter + "\"'s type");
        return false;
      }
      t.conditions.push_back({static_cast<uint32_t>(p), cd.mode, cd.threshold});
    }
    if (t.conditions.empty() && !t.exitTime) {
      ctx_.Fail("a transition needs a condition or an exit time");
      return false;
    }
    return true;
  }

  // Fills in the state index to go to. A transition to a machine is settled here as its default
  // state, so the run-time form only ever targets states.
  bool Target(Node n, C::Transition& t, C::Layer& layer) {
    if (!n.machine) {
      t.target = n.index;
      return true;
    }
    // DefaultOf moves the path to the machine. Success puts it back so that later errors name the
    // transition; failure returns at once, with no need to restore it.
    const auto saved = ctx_.path;
    t.target = DefaultOf(static_cast<int32_t>(n.index), layer);
    if (ctx_.failed) return false;
    ctx_.path = saved;
    return true;
  }

  // A transition waiting for the second pass of Layer. The pointer refers into the description,
  // whose transition lists do not change while building.
  struct Pending {
    int32_t state;  // -1: any state
    const TransitionDesc* desc;
    std::vector<ReadContext::Step> path;
  };

  ControllerDesc& d_;
  C& c_;
  ReadContext& ctx_;
  std::map<std::string, uint32_t, std::less<>> clipByName_;
  // Per layer:
  std::map<std::string, Node, std::less<>> nodes_;  // by path below the layer
  // A multimap because the same short name may occur in different machines; Transition uses the
  // number of matches to detect an ambiguous target.
  std::multimap<std::string, Node, std::less<>> shortNames_;
  std::map<int32_t, MachineDesc*> descs_;
  std::map<int32_t, std::vector<ReadContext::Step>> machinePaths_;
  std::vector<Pending> pendingTransitions_;
  std::vector<ReadContext::Step> layerPath_;
};

}  // namespace

// Defined here, where Animator.h has supplied the full StateBehaviour type whose instances the
// controller owns.
AnimatorController::AnimatorController() = default;
AnimatorController::~AnimatorController() = default;
AnimatorController::AnimatorController(AnimatorController&&) noexcept = default;
AnimatorController& AnimatorController::operator=(AnimatorController&&) noexcept = default;

// The pair with index 0 sorts at or before any entry with this hash, so the search lands on the
// match if there is one. With entries (5,2) and (9,0), hash 9 returns 0, while hash 7 lands on 9
// and returns -1.
int32_t AnimatorController::FindParameter(uint32_t hash) const {
  auto it = std::lower_bound(parameterByHash.begin(), parameterByHash.end(), std::make_pair(hash, 0u));
  return it != parameterByHash.end() && it->first == hash ? static_cast<int32_t>(it->second) : -1;
}

int32_t AnimatorController::FindState(uint32_t layer, std::string_view nameOrPath) const {
  if (layer >= layers.size()) return -1;
  const Layer& l = layers[layer];
  const uint32_t hash = NameHash(nameOrPath);
  auto it = std::lower_bound(l.stateByHash.begin(), l.stateByHash.end(), hash,
                             [](const auto& e, uint32_t h) { return e.first < h; });
  // Equal hashes do not prove equal names, so each candidate's text is compared. When several
  // states share the short name, the first in layer order is returned; a full path picks out a
  // particular one.
  for (; it != l.stateByHash.end() && it->first == hash; ++it) {
    const State& s = l.states[it->second];
    if (s.shortName == nameOrPath || s.fullPath == nameOrPath) return static_cast<int32_t>(it->second);
  }
  return -1;
}

// Returns null when the text is not valid JSON, its root is not an object, a value cannot be read
// or a Builder check fails. A caller never receives a partly built controller.
std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string_view text, std::string name,
                                                                    std::string file) {
  auto doc = ParseJson(text, file);
  if (!doc) return nullptr;
  ReadContext ctx;
  ctx.label = file;
  if (!doc->is_object()) {
    ctx.Fail("expected an object");
    return nullptr;
  }
  ControllerDesc desc;
  ReadValue(*doc, desc, ctx);
  if (ctx.failed) return nullptr;
  auto made = std::make_shared<AnimatorController>();
  made->name = std::move(name);
  made->file = std::move(file);
  // The file name has been moved into the controller, so the label for errors raised while
  // building is taken from there.
  ctx.label = made->file;
  if (!Builder(desc, *made, ctx).Run()) return nullptr;
  // The events' step names view their strings, which stay where they are from here on.
  for (Clip& clip : made->clips)
    for (Event& e : clip.events) e.stepName = StepName(e.step);
  return made;
}

}  // namespace platform
