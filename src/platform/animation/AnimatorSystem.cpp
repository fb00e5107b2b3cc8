/*
 * Caches controllers by name and, from the world's animation hook, steps the listed animators. Add
 * and Remove keep each listed animator's `systemIndex_` equal to its slot in `active_`. Remove
 * only empties the slot; Compact closes the gaps and renumbers at the start of the next Step.
 */
#include "platform/animation/AnimatorSystem.h"

#include "platform/animation/Animator.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"

namespace platform {

AnimatorSystem::AnimatorSystem(World& world) : world_(world) {
  hook_ = world_.AddHook(LoopHook::Animation, [this] { Step(); });
}

AnimatorSystem::~AnimatorSystem() {
  world_.RemoveHook(hook_);
  for (Animator* a : active_)
    if (a) a->system_ = nullptr, a->systemIndex_ = -1;
}

std::shared_ptr<const AnimatorController> AnimatorSystem::Load(std::string_view name) {
  if (auto it = assets_.find(name); it != assets_.end()) return it->second;
  std::shared_ptr<const AnimatorController> made;
  ResourceLoader* loader = world_.FindService<ResourceLoader>();
  if (!loader) {
    Log::Error("animation: no content loader to read controller \"{}\"", name);
  } else {
    const std::string resource = std::string(name) + ".controller";
    if (auto file = loader->Resolve(resource, ".json"))
      if (auto text = loader->LoadText(resource)) made = AnimatorController::Parse(*text, std::string(name), file->string());
  }
  // A failed load is stored as null too, so later calls return it without asking the loader again,
  // until Provide replaces it.
  assets_.emplace(std::string(name), made);
  return made;
}

void AnimatorSystem::Provide(std::string name, std::shared_ptr<const AnimatorController> controller) {
  assets_[std::move(name)] = std::move(controller);
}

void AnimatorSystem::Add(Animator& a) {
  if (a.systemIndex_ >= 0) return;
  a.system_ = this;
  a.systemIndex_ = static_cast<int32_t>(active_.size());
  active_.push_back(&a);
}

void AnimatorSystem::Remove(Animator& a) {
  if (a.systemIndex_ < 0 || a.system_ != this) return;
  // Erasing here would shift later animators under a running Step, which walks by index, and one
  // would be skipped.
  active_[static_cast<size_t>(a.systemIndex_)] = nullptr;
  a.systemIndex_ = -1;
  a.system_ = nullptr;  // only listed animators point at the system
  ++holes_;
}

void AnimatorSystem::Compact() {
  if (!holes_) return;
  // `out` never passes the read position, so [A, null, B] becomes [A, B] in place, with B's index
  // going from 2 to 1.
  size_t out = 0;
  for (Animator* a : active_) {
    if (!a) continue;
    a->systemIndex_ = static_cast<int32_t>(out);
    active_[out++] = a;
  }
  active_.resize(out);
  holes_ = 0;
}

void AnimatorSystem::Step() {
  Compact();
  const float dt = world_.GetTime().deltaTime;
  // The negated test also stops a NaN delta.
  if (!(dt > 0)) return;
  // Animators activated under an event of this step are appended past `count` and wait.
  const size_t count = active_.size();
  // Indexing survives Add reallocating `active_` mid-step, which would invalidate iterators.
  for (size_t i = 0; i < count; ++i)
    if (Animator* a = active_[i]) a->Step(dt * a->speed_);
}

}  // namespace platform
