#pragma once
// An animation controller asset, read once per name from `<name>.controller.json` and shared by
// every animator that plays it (docs/ANIMATION.md has the format). What is kept here is the
// run-time form: names resolved to indices when the file is read, so an animator's frame
// compares integers and walks arrays, never strings or maps.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace platform {

class StateBehaviour;

enum class AnimatorParameterType : uint8_t { Float, Bool, Trigger };
struct AnimatorParameter {
  std::string name;
  uint32_t nameHash;
  AnimatorParameterType type;
};

/// What a clip track moves on its child entity.
enum class AnimatedProperty : uint8_t { Position, Rotation, Scale };

/// A position or scale in x, y, z, or a rotation as a quaternion.
struct PoseValue {
  float x = 0, y = 0, z = 0, w = 0;
};

struct AnimatorController {
  struct Track {
    uint32_t channel;             // into `channels`
    std::vector<float> times;     // normalised (0..1 of the clip), non-decreasing
    std::vector<PoseValue> values;
  };
  struct Event {
    float time;  // normalised
    std::string step;
    std::string argument;
    StepName stepName{""};  // views `step`; set once the asset sits where it stays
  };
  struct Clip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<Track> tracks;
    std::vector<Event> events;  // by time, authored order among equal times
  };
  /// One animated (child path, property) pair; animators bind each to an entity once.
  struct Channel {
    uint32_t bone;  // into `bonePaths`
    AnimatedProperty property;
  };
  enum class ConditionMode : uint8_t { Greater, Less, True, False, Trigger };
  struct Condition {
    uint32_t parameter;
    ConditionMode mode;
    float threshold = 0;
  };
  struct Transition {
    uint32_t target;  // state index in the layer
    std::vector<Condition> conditions;
    std::optional<float> exitTime;  // normalised time of the source state
    float duration = 0;             // crossfade, animator seconds
    bool canTransitionToSelf = false;  // any-state transitions only
  };
  /// A state's motion: one clip, or a 1D blend of clips on a float parameter.
  struct Motion {
    uint32_t clip;
    float threshold = 0;
    float speed = 1;
  };
  struct State {
    std::string shortName, fullPath;
    uint32_t shortNameHash = 0, fullPathHash = 0;
    std::vector<Motion> motions;  // empty: no clip; more than one: a blend tree by threshold
    int32_t blendParameter = -1;
    float speed = 1;
    bool loop = false;
    int32_t machine = -1;  // innermost sub-state machine holding it; -1 the layer's own
    std::vector<StateBehaviour*> behaviours;
    std::vector<Transition> transitions;
  };
  struct Machine {
    std::string fullPath;
    int32_t pathHash = 0;
    int32_t parent = -1;
    std::vector<StateBehaviour*> behaviours;
  };
  struct Layer {
    std::string name;
    float weight = 1;
    uint32_t defaultState = 0;
    std::vector<State> states;
    std::vector<Machine> machines;
    std::vector<Transition> anyState;
    std::vector<uint32_t> channels;  // every channel its clips animate
    /// (hash of short name or full path, state), sorted, for lookups by name.
    std::vector<std::pair<uint32_t, uint32_t>> stateByHash;
  };

  std::string name;
  std::string file;
  std::vector<AnimatorParameter> parameters;
  std::vector<float> defaults;  // per parameter; bools and triggers as 0 or 1
  std::vector<std::pair<uint32_t, uint32_t>> parameterByHash;  // sorted
  std::vector<std::string> bonePaths;
  std::vector<Channel> channels;
  std::vector<Clip> clips;
  std::vector<Layer> layers;
  std::vector<std::unique_ptr<StateBehaviour>> behaviours;  // owned here, shared by all users

  AnimatorController();
  ~AnimatorController();
  AnimatorController(AnimatorController&&) noexcept;
  AnimatorController& operator=(AnimatorController&&) noexcept;

  /// The parameter with that name hash, or -1.
  int32_t FindParameter(uint32_t hash) const;
  /// The state of `layer` named by short name or full path (the first in file order when
  /// short names repeat), or -1.
  int32_t FindState(uint32_t layer, std::string_view nameOrPath) const;

  /// Reads a controller from its text; none (after one error line naming `file` and the
  /// place) when anything in it is wrong.
  static std::shared_ptr<const AnimatorController> Parse(std::string_view text, std::string name, std::string file);
};

}  // namespace platform
