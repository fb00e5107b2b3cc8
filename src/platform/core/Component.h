#pragma once
// Behaviour attached to an entity. The world calls the lifecycle steps:
//   OnCreate      once, when the entity is first active in the hierarchy
//   OnActivate    each time the component becomes enabled and active in the hierarchy
//   OnStart       once, before its first fixed or frame tick
//   OnFixedTick / OnFrameTick / OnLateTick   only while active
//   OnDeactivate  each time it stops being active (destroying an active one deactivates it first)
//   OnDestroy     once, before it goes
// Only the tick steps a class overrides cost anything per frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/ComponentTypes.h"
#include "platform/core/NameHash.h"
#include "platform/core/Object.h"
#include "platform/routines/Routine.h"

namespace platform {

class Entity;
class World;

/// A step's name and its hash. Made from any string on the spot; a name run often (an
/// animation event, a constant) can keep one so the hash is worked out once. It views the
/// characters, so they must outlive it.
struct StepName {
  constexpr StepName(std::string_view n) : name(n), hash(NameHash(n)) {}
  constexpr StepName(const char* n) : StepName(std::string_view(n)) {}
  StepName(const std::string& n) : StepName(std::string_view(n)) {}
  std::string_view name;
  uint32_t hash;
};

enum TickKind : uint8_t { kFixedTick = 0, kFrameTick = 1, kLateTick = 2, kTickKinds = 3 };

class Component : public Object {
 public:
  ~Component() override;

  Entity& GetEntity() const { return *entity_; }
  World& GetWorld() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, created and on an entity that is active in the hierarchy.
  bool IsActiveAndEnabled() const { return active_; }
  /// OnCreate has run (its entity has been active in the hierarchy).
  bool IsCreated() const { return created_; }
  /// Destroys this component at the end of the current loop phase.
  void Destroy();

  /// This component as a T (its class, a base or an interface), none when it is not one.
  template <class T> T* As();
  template <class T> const T* As() const { return const_cast<Component*>(this)->As<T>(); }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;

  // Deferred routines started on this component stop when its entity is deactivated or
  // destroyed, or when the component is destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Named steps, run by name now (RunStep, SendStep), later (Invoke) or by an animation
  // event. A step may take one string argument; one that takes none ignores any it is given,
  // and one that takes it gets an empty string when run without. Registering a name again
  // replaces its step (also from inside that step). Steps are found by the name's hash.
  void RegisterStep(std::string name, std::function<void()> step);
  void RegisterStep(std::string name, std::function<void(const std::string&)> step);
  bool HasStep(StepName name) const { return FindStep(name) != nullptr; }
  // Timed invocation of a named step, on game time. The name is the key and shows in logs.
  void Invoke(const std::string& name, float seconds);
  bool IsInvoking(const std::string& name) const;
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  /// Runs a registered step now; logs an error when there is none of that name.
  bool RunStep(StepName name, const std::string& argument = {});
  /// For a caller that runs one step many times: its place, found once by name (-1 when there
  /// is none), then run by place. A step keeps its place for the component's life: steps are
  /// never removed, and registering a name again replaces the step where it stands.
  int FindStepIndex(StepName name) const;
  void RunStepAt(int index, const std::string& argument = {});

  /// Called when this entity or one of its parents moved, for components that asked for it.
  virtual void OnTransformChanged() {}
  /// Called when this entity was put under another parent (or made a root).
  virtual void OnParentChanged() {}
  /// Called when this entity's layer changed, for components that asked for it.
  virtual void OnLayerChanged() {}
  /// Called when this entity's own active flag changed, whatever its parents' state, for
  /// components that asked for it.
  virtual void OnActiveFlagChanged() {}

  /// The registered type name, or "Component" for classes made only in code.
  const std::string& TypeName() const;

  // Lifecycle steps: called by the world only.
  virtual void OnCreate() {}
  virtual void OnActivate() {}
  virtual void OnStart() {}
  virtual void OnFixedTick() {}
  virtual void OnFrameTick() {}
  virtual void OnLateTick() {}
  virtual void OnDeactivate() {}
  virtual void OnDestroy() {}

 protected:
  Component() = default;
  /// The entity's T, added when it has none: how a component declares a sibling it cannot
  /// work without (called from OnCreate, so the sibling is there before anyone activates).
  template <class T> T* RequireComponent();
  /// Narrows the ticks this component takes part in to `mask` (bits of TickKind), for a class
  /// whose setting picks one tick: only the picked one then costs. `mask` holds only ticks the
  /// class overrides. Takes effect at once, also while active.
  void SelectTicks(uint8_t mask);
  void ListenToTransformChanges();
  void ListenToActiveFlag() { listensToActiveFlag_ = true; }
  void ListenToLayerChanges() { listensToLayer_ = true; }

 private:
  friend class Entity;
  friend class World;
  friend class ComponentRegistry;

  friend bool SendStep(Entity& entity, StepName name, const std::string& argument);

  // Every step takes the argument; one registered without it ignores it.
  using StepBody = std::function<void(const std::string&)>;
  struct NamedStep {
    uint32_t hash;
    std::string name;
    std::unique_ptr<StepBody> body;  // on the heap, so registering more does not move it
  };
  const NamedStep* FindStep(StepName name) const {
    for (const NamedStep& s : steps_)
      if (s.hash == name.hash && s.name == name.name) return &s;
    return nullptr;
  }
  void AddStep(std::string name, std::unique_ptr<StepBody> body);
  static void Run(const StepBody& body, const std::string& argument);
  static std::vector<std::unique_ptr<StepBody>>& ReplacedSteps();

  static constexpr uint32_t kUnattached = UINT32_MAX;

  // The one-byte flags first: they fill the tail of Object, which keeps a component as small
  // as it was before the lookups' class index joined it (ticks walk thousands of them).
  uint8_t tickMask_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool active_ = false;
  bool destroyed_ = false;
  bool listensToTransform_ = false;
  bool listensToActiveFlag_ = false;
  bool listensToLayer_ = false;
  uint32_t classIndex_ = kUnattached;  // set when attached to an entity
  Entity* entity_ = nullptr;
  const std::string* typeName_ = nullptr;
  int32_t tickIndex_[kTickKinds] = {-1, -1, -1};
  int32_t pendingStartIndex_ = -1;  // its place among the world's pending starts, while there
  RoutineList routines_;  // running routines, linked through the scheduler's slots
  std::vector<NamedStep> steps_;
};

/// `c`, a component of class `classIndex`, as a T; the offset is learnt on the first meeting
/// of the class and T. Reads `c` itself only then.
template <class T>
T* ComponentAsClass(Component* c, uint32_t classIndex) {
  const uint32_t id = ComponentTypes::IdOf<T>();
  int32_t offset = ComponentTypes::Known(classIndex, id);
  if (offset == ComponentTypes::kUnknown) {
    T* t = dynamic_cast<T*>(c);
    offset = ComponentTypes::Learn(
        classIndex, id,
        t ? static_cast<int32_t>(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c)) : ComponentTypes::kNotOne);
  }
  return offset == ComponentTypes::kNotOne ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
}

template <class T>
T* Component::As() {
  if constexpr (std::is_base_of_v<T, Component>) return this;
  else return classIndex_ == kUnattached ? dynamic_cast<T*>(this) : ComponentAsClass<T>(this, classIndex_);
}

/// Runs the named step on every component of `entity` that has one, in component order;
/// components without it are passed over without a word. False when none had it.
bool SendStep(Entity& entity, StepName name, const std::string& argument = {});

/// Which tick steps T overrides, found at compile time so only those are dispatched.
template <class T>
constexpr uint8_t TickMaskOf() {
  uint8_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFixedTick), void (Component::*)()>) mask |= 1u << kFixedTick;
  if constexpr (!std::is_same_v<decltype(&T::OnFrameTick), void (Component::*)()>) mask |= 1u << kFrameTick;
  if constexpr (!std::is_same_v<decltype(&T::OnLateTick), void (Component::*)()>) mask |= 1u << kLateTick;
  return mask;
}

}  // namespace platform
