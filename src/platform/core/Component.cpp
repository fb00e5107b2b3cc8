#include "platform/core/Component.h"

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

Component::~Component() = default;

World& Component::GetWorld() const { return entity_->GetWorld(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!entity_ || !created_ || destroyed_ || !entity_->ActiveInHierarchy()) return;
  if (enabled && !active_) GetWorld().ActivateComponent(*this);
  else if (!enabled && active_) GetWorld().DeactivateComponent(*this);
}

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
  auto& scheduler = GetWorld().Routines();
  std::erase_if(routines_, [&](const RoutineHandle& h) { return !scheduler.IsRunning(h); });
  RoutineHandle h = scheduler.Start(std::move(routine), this);
  if (scheduler.IsRunning(h)) routines_.push_back(h);
  return h;
}

void Component::StopRoutine(RoutineHandle handle) { handle.Stop(); }

void Component::StopAllRoutines() {
  if (routines_.empty()) return;
  auto handles = std::move(routines_);
  routines_.clear();
  for (auto& h : handles) h.Stop();
}

void Component::RegisterStep(std::string name, std::function<void()> step) {
  AddStep(std::move(name), [step = std::move(step)](const std::string&) { step(); });
}

void Component::RegisterStep(std::string name, std::function<void(const std::string&)> step) {
  AddStep(std::move(name), std::move(step));
}

void Component::AddStep(std::string name, StepFn step) {
  auto shared = std::make_shared<const StepFn>(std::move(step));
  const uint32_t hash = NameHash(name);
  for (auto& s : steps_)
    if (s.hash == hash && s.name == name) { s.step = std::move(shared); return; }
  steps_.push_back({hash, std::move(name), std::move(shared)});
}

bool Component::RunStep(std::string_view name, const std::string& argument) {
  if (const NamedStep* s = FindStep(NameHash(name), name)) {
    auto step = s->step;  // the step may register others
    (*step)(argument);
    return true;
  }
  Log::Error("{} on \"{}\" has no step named \"{}\"", TypeName(), entity_ ? entity_->Name() : "", name);
  return false;
}

bool SendStep(Entity& entity, std::string_view name, const std::string& argument) {
  const uint32_t hash = NameHash(name);
  bool any = false;
  // By index: a step may add components to the entity; those are not sent this one.
  const size_t count = entity.ComponentCount();
  for (size_t i = 0; i < count && i < entity.ComponentCount(); ++i) {
    Component* c = entity.ComponentAt(i);
    if (c->destroyed_) continue;
    if (const Component::NamedStep* s = c->FindStep(hash, name)) {
      auto step = s->step;
      (*step)(argument);
      any = true;
    }
  }
  return any;
}

void Component::Invoke(const std::string& name, float seconds) {
  if (destroyed_) return;
  auto& world = GetWorld();
  world.Routines().Schedule(this, name, world.GetTime().time + std::max(0.f, seconds));
}

bool Component::IsInvoking(const std::string& name) const { return GetWorld().Routines().IsScheduled(this, name); }
void Component::CancelInvoke(const std::string& name) { GetWorld().Routines().Cancel(this, &name); }
void Component::CancelInvoke() { GetWorld().Routines().Cancel(this, nullptr); }

const std::string& Component::TypeName() const {
  static const std::string unnamed = "Component";
  return typeName_ ? *typeName_ : unnamed;
}

}  // namespace platform
