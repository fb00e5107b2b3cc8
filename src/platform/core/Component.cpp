/*
 * Holds the non-template side of components: enabling, tick selection, routines and named steps.
 * Flags record what was asked for, and the world is called when the actual state has to follow.
 * Steps sit in a list that is only appended to or replaced in place, so an index found once stays
 * good. A step can run directly, by index, across an entity through SendStep, or later through the
 * scheduler.
 */
#include "platform/core/Component.h"

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <typeindex>
#include <unordered_map>

namespace platform {

// The map's size before insertion is the candidate index, so classes are numbered 0, 1, 2 in order
// of first meeting. Each new class also adds one row to `offsets_`, which keeps the index valid as
// a row number.
uint32_t ComponentTypes::ClassIndexOf(const std::type_info& type) {
  static std::unordered_map<std::type_index, uint32_t> indices;
  auto [it, added] = indices.try_emplace(std::type_index(type), static_cast<uint32_t>(indices.size()));
  if (added) offsets_.emplace_back();
  return it->second;
}

int32_t ComponentTypes::Learn(uint32_t classIndex, uint32_t typeId, int32_t offset) {
  auto& row = offsets_[classIndex];
  // Gaps are filled with kUnknown: learning id 5 in a row of two leaves 2 to 4 to be learnt on
  // their own.
  if (row.size() <= typeId) row.resize(typeId + 1, kUnknown);
  row[typeId] = offset;
  return offset;
}

Component::~Component() = default;

// The entity keeps a count of listeners, and the flag keeps a repeated call from counting this
// component twice. Without an entity just the flag is set.
void Component::ListenToTransformChanges() {
  if (listensToTransform_) return;
  listensToTransform_ = true;
  if (entity_ && !destroyed_) entity_->AddTransformListeners(1);
}

World& Component::GetWorld() const { return entity_->GetWorld(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The new flag is already stored, but an uncreated component or one under an inactive entity has
  // nothing to switch now.
  if (!entity_ || !created_ || destroyed_ || !entity_->ActiveInHierarchy()) return;
  if (enabled && !active_) GetWorld().ActivateComponent(*this);
  else if (!enabled && active_) GetWorld().DeactivateComponent(*this);
}

// An index below zero means the component is not in that tick's list. Going from fixed and frame
// (mask 3) to frame alone (mask 2) removes the fixed ticker and leaves the frame one where it is.
void Component::SelectTicks(uint8_t mask) {
  tickMask_ = mask;
  if (!active_) return;  // activation reads the mask
  World& world = GetWorld();
  for (int k = 0; k < kTickKinds; ++k) {
    const bool wanted = mask & (1u << k);
    if (wanted && tickIndex_[k] < 0) world.AddTicker(*this, static_cast<TickKind>(k));
    else if (!wanted && tickIndex_[k] >= 0) world.RemoveTicker(*this, static_cast<TickKind>(k));
  }
}

// The flag makes repeated calls harmless, so the world gets one request per component.
void Component::Destroy() {
  if (destroyRequested_) return;
  destroyRequested_ = true;
  GetWorld().RequestDestroy(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (destroyed_ || !entity_ || entity_->destroyed_) return {};
  if (!entity_->ActiveInHierarchy()) {
    Log::Warning("Routine not started: entity \"{}\" is inactive", entity_->Name());
    return {};
  }
  // `routines_` links what was started here, which is how StopAllRoutines reaches these routines
  // and no others.
  return GetWorld().Routines().Start(std::move(routine), &routines_);
}

void Component::StopRoutine(RoutineHandle handle) { handle.Stop(); }

void Component::StopAllRoutines() {
  if (!routines_.Empty()) GetWorld().Routines().StopAll(routines_);
}

namespace {
// Depth of nested runs on this thread, across components: a step that runs another step raises it
// to 2.
thread_local int t_runningSteps = 0;
thread_local bool t_stepsReplaced = false;  // so a run's end looks at the list only when needed
}  // namespace

// Steps replaced while any step runs wait here until the outermost run ends, so a step can
// replace itself without its closure going away under it.
std::vector<std::unique_ptr<Component::StepBody>>& Component::ReplacedSteps() {
  thread_local std::vector<std::unique_ptr<StepBody>> replaced;
  return replaced;
}

void Component::RegisterStep(std::string name, std::function<void()> step) {
  StepBody body;
  // An empty function stays an empty body, which Run skips; wrapped in the lambda it would throw
  // when called.
  if (step) body = [step = std::move(step)](const std::string&) { step(); };
  AddStep(std::move(name), std::make_unique<StepBody>(std::move(body)));
}

void Component::RegisterStep(std::string name, std::function<void(const std::string&)> step) {
  AddStep(std::move(name), std::make_unique<StepBody>(std::move(step)));
}

void Component::AddStep(std::string name, std::unique_ptr<StepBody> body) {
  const uint32_t hash = NameHash(name);
  for (auto& s : steps_) {
    // The hash rules out most names cheaply, and the name comparison settles collisions.
    if (s.hash == hash && s.name == name) {
      // The body being replaced may be the one running, so it is parked. With no step running, the
      // assignment below frees it at once.
      if (t_runningSteps > 0) {
        ReplacedSteps().push_back(std::move(s.body));
        t_stepsReplaced = true;
      }
      s.body = std::move(body);
      return;
    }
  }
  steps_.push_back({hash, std::move(name), std::move(body)});
}

void Component::Run(const StepBody& body, const std::string& argument) {
  ++t_runningSteps;
  if (body) body(argument);
  // Parked bodies are freed when the outermost run returns, because any step further out may still
  // be executing one.
  if (--t_runningSteps == 0 && t_stepsReplaced) {
    t_stepsReplaced = false;
    ReplacedSteps().clear();
  }
}

// True means the step was found, even if its body is empty.
bool Component::RunStep(StepName name, const std::string& argument) {
  if (const NamedStep* s = FindStep(name)) {
    Run(*s->body, argument);
    return true;
  }
  Log::Error("{} on \"{}\" has no step named \"{}\"", TypeName(), entity_ ? entity_->Name() : "", name.name);
  return false;
}

// An index, unlike a pointer, survives `steps_` growing.
int Component::FindStepIndex(StepName name) const {
  const NamedStep* s = FindStep(name);
  return s ? static_cast<int>(s - steps_.data()) : -1;
}

// An index out of range, including the -1 of FindStepIndex, is ignored without a log line.
void Component::RunStepAt(int index, const std::string& argument) {
  if (index >= 0 && static_cast<size_t>(index) < steps_.size()) Run(*steps_[index].body, argument);
}

bool SendStep(Entity& entity, StepName name, const std::string& argument) {
  bool any = false;
  // By index: a step may add components to the entity; those are not sent this one.
  const size_t count = entity.ComponentCount();
  // The second bound guards against a step that shrinks the component list during the loop.
  for (size_t i = 0; i < count && i < entity.ComponentCount(); ++i) {
    Component* c = entity.ComponentAt(i);
    if (c->destroyed_) continue;
    if (const Component::NamedStep* s = c->FindStep(name)) {
      Component::Run(*s->body, argument);
      any = true;
    }
  }
  return any;
}

// Negative delays count as zero: at game time 10, a delay of 2.5 is due at 12.5 and one of -1 at
// 10.
void Component::Invoke(const std::string& name, float seconds) {
  if (destroyed_) return;
  auto& world = GetWorld();
  world.Routines().Schedule(this, name, world.GetTime().time + std::max(0.f, seconds));
}

bool Component::IsInvoking(const std::string& name) const { return GetWorld().Routines().IsScheduled(this, name); }
void Component::CancelInvoke(const std::string& name) { GetWorld().Routines().Cancel(this, &name); }
void Component::CancelInvoke() { GetWorld().Routines().Cancel(this, nullptr); }

const std::string& Component::TypeName() const {
  // Static, so the returned reference stays valid after the call.
  static const std::string unnamed = "Component";
  return typeName_ ? *typeName_ : unnamed;
}

}  // namespace platform
