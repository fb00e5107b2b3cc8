/*
 * Carries scenes, entities and components through their lives, driven by StepFrame: due scene
 * changes, time, fixed ticks, frame ticks, routines, late ticks and rendering, with requested
 * destructions flushed between phases. Loading a scene feeds its entities to Activate, which
 * creates components, registers their ticks and queues their starts; deactivation undoes the
 * registrations. Callbacks may change the very lists being walked, so tickers, pending starts and
 * hooks are nulled or marked in place during a pass and cleaned up later.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"

namespace platform {
namespace {
World* g_current = nullptr;
}

// The counter is shared by all worlds, so an id is not handed out twice in one process.
size_t World::NextServiceId() {
  static size_t next = 0;
  return next++;
}

World* World::Current() { return g_current; }

World::World()
    : routines_(time_),
      persistent_(new Scene(*this, "Persistent", -1)),
      previousCurrent_(g_current) {
  // The persistent scene has no builder to wait for, and it stays out of scenes_ so that a Single
  // load leaves it alone.
  persistent_->loaded_ = true;
  g_current = this;
}

World::~World() {
  // Tear down like an unload, so components can leave the services they joined.
  tearingDown_ = true;
  while (!scenes_.empty()) UnloadScene(*scenes_.back());
  while (persistent_->RootCount()) DestroyEntityNow(*persistent_->roots_.back());
  // Services go after all entities, since components may still use them in OnDestroy, and in
  // reverse order so that a later one can still reach those listed before it.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_[*it].reset();
  // If a newer world is current, it stays so.
  if (g_current == this) g_current = previousCurrent_;
}

// ---- Scenes -----------------------------------------------------------------------------

const std::string& World::BuildSceneName(int index) const {
  static const std::string none;
  return index >= 0 && index < BuildSceneCount() ? buildScenes_[index] : none;
}

int World::BuildIndexOf(std::string_view name) const {
  for (size_t i = 0; i < buildScenes_.size(); ++i)
    if (buildScenes_[i] == name) return static_cast<int>(i);
  return -1;
}

int World::ResolveBuildIndex(std::string_view name) const {
  int index = BuildIndexOf(name);
  if (index < 0) Log::Error("Scene \"{}\" is not in the build scene list", name);
  return index;
}

bool World::LoadScene(int buildIndex, SceneLoadMode mode) {
  if (buildIndex < 0 || buildIndex >= BuildSceneCount()) {
    Log::Error("Scene index {} is not in the build scene list ({} scenes)", buildIndex, BuildSceneCount());
    return false;
  }
  // A request made in frame 10 is due in frame 11 and is applied at the start of that StepFrame,
  // so the caller's scene is not torn down underneath it.
  pendingSceneChanges_.push_back({false, buildIndex, mode, time_.frameCount + 1, nullptr});
  return true;
}

bool World::LoadScene(std::string_view name, SceneLoadMode mode) {
  int index = ResolveBuildIndex(name);
  return index >= 0 && LoadScene(index, mode);
}

std::shared_ptr<SceneOperation> World::LoadSceneAsync(int buildIndex, SceneLoadMode mode) {
  auto op = std::make_shared<SceneOperation>();
  if (buildIndex < 0 || buildIndex >= BuildSceneCount()) {
    Log::Error("Scene index {} is not in the build scene list ({} scenes)", buildIndex, BuildSceneCount());
    // A refused request counts as finished at once, so code waiting on isDone does not hang.
    op->isDone = true;
    return op;
  }
  // Two frames ahead: asked for in frame 10, it is applied in frame 12, and frame 11 runs whole
  // with the old scenes.
  pendingSceneChanges_.push_back({false, buildIndex, mode, time_.frameCount + 2, op});
  return op;
}

std::shared_ptr<SceneOperation> World::LoadSceneAsync(std::string_view name, SceneLoadMode mode) {
  int index = ResolveBuildIndex(name);
  if (index < 0) {
    auto op = std::make_shared<SceneOperation>();
    op->isDone = true;
    return op;
  }
  return LoadSceneAsync(index, mode);
}

std::shared_ptr<SceneOperation> World::UnloadSceneAsync(int buildIndex) {
  auto op = std::make_shared<SceneOperation>();
  if (buildIndex < 0 || buildIndex >= BuildSceneCount()) {
    Log::Error("Scene index {} is not in the build scene list ({} scenes)", buildIndex, BuildSceneCount());
    op->isDone = true;
    return op;
  }
  // The mode is only a filler here; the unload branch does not read it.
  pendingSceneChanges_.push_back({true, buildIndex, SceneLoadMode::Additive, time_.frameCount + 2, op});
  return op;
}

std::shared_ptr<SceneOperation> World::UnloadSceneAsync(std::string_view name) {
  int index = ResolveBuildIndex(name);
  if (index < 0) {
    auto op = std::make_shared<SceneOperation>();
    op->isDone = true;
    return op;
  }
  return UnloadSceneAsync(index);
}

bool World::IsSceneLoaded(std::string_view name) const { return FindScene(name) != nullptr; }

Scene* World::FindScene(std::string_view name) const {
  // A scene still being built is not loaded yet, so it cannot be found by name.
  for (auto& s : scenes_)
    if (s->name_ == name && s->loaded_) return s.get();
  return nullptr;
}

Scene* World::ActiveScene() const { return activeScene_; }

Scene& World::CreateScene(std::string name) {
  scenes_.push_back(std::unique_ptr<Scene>(new Scene(*this, std::move(name), -1)));
  Scene& s = *scenes_.back();
  s.loaded_ = true;
  if (!activeScene_) activeScene_ = &s;
  return s;
}

bool World::LoadSceneNow(int buildIndex, SceneLoadMode mode) {
  if (buildIndex < 0 || buildIndex >= BuildSceneCount()) {
    Log::Error("Scene index {} is not in the build scene list ({} scenes)", buildIndex, BuildSceneCount());
    return false;
  }
  bool ok = LoadSceneAtOnce(buildIndex, mode);
  // There may be no frame phase around this call to flush, so destructions requested while loading
  // are carried out here.
  FlushDestroyed();
  return ok;
}

void World::ApplyDueSceneChanges() {
  if (pendingSceneChanges_.empty()) return;
  std::vector<PendingSceneChange> due;
  // Due changes are moved out before any is applied, because loading runs builders and listeners
  // that may queue further changes; those land in the pending list and wait for a later frame.
  std::erase_if(pendingSceneChanges_, [&](PendingSceneChange& p) {
    if (p.dueFrame > time_.frameCount) return false;
    due.push_back(std::move(p));
    return true;
  });
  for (auto& change : due) {
    bool ok;
    if (change.unload) {
      Scene* scene = nullptr;
      // The search does not stop at a match, so when one scene was loaded twice the copy added
      // last is unloaded.
      for (auto& s : scenes_)
        if (s->buildIndex_ == change.buildIndex) scene = s.get();
      ok = scene != nullptr;
      if (scene) UnloadScene(*scene);
      else Log::Warning("Scene \"{}\" is not loaded; nothing to unload", buildScenes_[change.buildIndex]);
    } else {
      ok = LoadSceneAtOnce(change.buildIndex, change.mode);
    }
    if (change.operation) {
      change.operation->isDone = true;
      change.operation->succeeded = ok;
    }
  }
}

// Expects a checked index. In Single mode the old scenes are gone before the new one is built, so
// a failed load does not bring them back.
bool World::LoadSceneAtOnce(int buildIndex, SceneLoadMode mode) {
  const std::string& name = buildScenes_[buildIndex];
  if (mode == SceneLoadMode::Single)
    while (!scenes_.empty()) UnloadScene(*scenes_.back());
  scenes_.push_back(std::unique_ptr<Scene>(new Scene(*this, name, buildIndex)));
  Scene& scene = *scenes_.back();
  // The builder runs while loaded_ is still false, which keeps its entities inactive until the
  // whole scene exists; they are then activated as one batch below.
  if (!sceneBuilder_ || !sceneBuilder_(scene)) {
    Log::Error("Scene \"{}\" could not be loaded", name);
    // Searched by address because the builder may have added other scenes behind this one. The
    // scene itself sits on the heap, so the reference survives growth of the vector.
    for (auto it = scenes_.begin(); it != scenes_.end(); ++it)
      if (it->get() == &scene) {
        while (scene.RootCount()) DestroyEntityNow(*scene.roots_.back());
        scenes_.erase(it);
        break;
      }
    return false;
  }
  scene.loaded_ = true;
  if (mode == SceneLoadMode::Single || !activeScene_) activeScene_ = &scene;
  std::vector<Entity*> activated;
  for (size_t i = 0; i < scene.roots_.size(); ++i)
    if (scene.roots_[i]->activeSelf_) scene.roots_[i]->CollectBecomingActive(activated);
  Activate(activated);
  Log::Info("Scene \"{}\" loaded ({})", name, mode == SceneLoadMode::Single ? "single" : "additive");
  // Listeners see created and active components, but their OnStart calls are still queued for the
  // next RunPendingStarts.
  onSceneLoaded.Raise(scene);
  RunHooks(LoopHook::AfterSceneChange);
  return true;
}

void World::UnloadScene(Scene& scene) {
  while (scene.RootCount()) DestroyEntityNow(*scene.roots_.back());
  scene.loaded_ = false;
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
  // Out of the list but alive until this function returns, so unload listeners and hooks can still
  // read the scene while lookups no longer find it.
  std::unique_ptr<Scene> owned = std::move(*it);
  scenes_.erase(it);
  // The oldest remaining scene takes over, or none when the list is empty.
  if (activeScene_ == &scene) activeScene_ = scenes_.empty() ? nullptr : scenes_.front().get();
  if (scene.buildIndex_ >= 0 && !tearingDown_) Log::Info("Scene \"{}\" unloaded", scene.name_);
  onSceneUnloaded.Raise(scene);
  RunHooks(LoopHook::AfterSceneChange);
}

// ---- Entities and lifecycle -------------------------------------------------------------

Entity* World::CreateEntity(std::string name, Entity* parent, Scene* scene) {
  Entity* e = CreateInactiveEntity(std::move(name), parent, scene);
  e->SetActive(true);
  return e;
}

Entity* World::CreateInactiveEntity(std::string name, Entity* parent, Scene* scene) {
  auto owned = std::unique_ptr<Entity>(new Entity(*this, std::move(name)));
  Entity* e = owned.get();
  // Starts off, so components can be added before SetActive(true) brings them up together.
  e->activeSelf_ = false;
  // A parent decides the placement, and `scene` is then ignored.
  if (parent) {
    e->parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    // Without a scene the active one is used, and with none active an "Untitled" scene is created,
    // which then becomes active.
    if (!scene) scene = activeScene_ ? activeScene_ : &CreateScene("Untitled");
    e->scene_ = scene;
    scene->roots_.push_back(std::move(owned));
  }
  return e;
}

void World::Activate(const std::vector<Entity*>& entities) {
  // Every component of the batch is created before any is activated, so activation steps
  // can rely on their siblings' creation steps.
  for (Entity* e : entities) {
    // Size and active state are read again each round, because OnCreate may add components or
    // switch the entity off.
    for (size_t i = 0; i < e->components_.size() && e->activeInHierarchy_; ++i) {
      Component* c = e->components_[i].get();
      if (!c->created_ && !c->destroyed_) {
        c->created_ = true;
        c->OnCreate();
      }
    }
  }
  for (Entity* e : entities) {
    for (size_t i = 0; i < e->components_.size() && e->activeInHierarchy_; ++i) {
      Component* c = e->components_[i].get();
      // The state is checked again here since an earlier callback in the batch may have activated,
      // disabled or destroyed this component.
      if (c->created_ && c->enabled_ && !c->active_ && !c->destroyed_) ActivateComponent(*c);
    }
  }
}

// All registration comes before OnActivate, so a component that switches itself off inside that
// callback is fully unregistered. A start is queued only if OnStart has not run yet, so later
// reactivations do not repeat it.
void World::ActivateComponent(Component& c) {
  c.active_ = true;
  for (int k = 0; k < kTickKinds; ++k)
    if (c.tickMask_ & (1u << k)) AddTicker(c, static_cast<TickKind>(k));
  if (!c.started_ && c.pendingStartIndex_ < 0) {
    c.pendingStartIndex_ = static_cast<int32_t>(pendingStarts_.size());
    pendingStarts_.push_back(&c);
  }
  c.OnActivate();
}

void World::DeactivateComponent(Component& c) {
  c.active_ = false;
  for (int k = 0; k < kTickKinds; ++k)
    if (c.tickIndex_[k] >= 0) RemoveTicker(c, static_cast<TickKind>(k));
  if (c.pendingStartIndex_ >= 0) {
    // Nulled rather than erased: the other components' stored indexes stay right, and
    // RunPendingStarts may be walking this list.
    pendingStarts_[static_cast<size_t>(c.pendingStartIndex_)] = nullptr;
    c.pendingStartIndex_ = -1;
  }
  c.OnDeactivate();
}

void World::AddTicker(Component& c, TickKind kind) {
  // An index of -1 means not registered; any other value is the component's place in the list, and
  // the check prevents a double tick.
  if (c.tickIndex_[kind] >= 0) return;
  c.tickIndex_[kind] = static_cast<int32_t>(tickers_[kind].size());
  tickers_[kind].push_back(&c);
}

void World::RemoveTicker(Component& c, TickKind kind) {
  // Leaves a hole so that a running Tick and the other stored indexes are undisturbed;
  // CompactTickers closes it.
  tickers_[kind][c.tickIndex_[kind]] = nullptr;
  c.tickIndex_[kind] = -1;
  tickersDirty_ = true;
}

// Closes the holes in order and rewrites the stored indexes: [A, null, C] becomes [A, C], and C's
// index goes from 2 to 1. It must not run during a Tick, which would then skip or repeat entries.
void World::CompactTickers() {
  if (!tickersDirty_) return;
  tickersDirty_ = false;
  for (int k = 0; k < kTickKinds; ++k) {
    auto& list = tickers_[k];
    size_t out = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) continue;
      list[i]->tickIndex_[k] = static_cast<int32_t>(out);
      list[out++] = list[i];
    }
    list.resize(out);
  }
}

void World::RunPendingStarts() {
  // Starts may activate more components; those start in the same pass.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    Component* c = pendingStarts_[i];
    if (!c) continue;
    // Cleared before OnStart, so a deactivation inside it does not look for an entry in this list.
    c->pendingStartIndex_ = -1;
    if (c->active_ && !c->started_) {
      c->started_ = true;
      c->OnStart();
    }
  }
  pendingStarts_.clear();
}

void World::Tick(TickKind kind) {
  auto& list = tickers_[kind];
  const size_t n = list.size();  // components activated during the pass tick from the next one
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // A component activated during frame ticks is already in the late list but not started, as no
    // start pass lies between the two; its first late tick comes in the next frame.
    if (!c || !c->started_) continue;
    switch (kind) {
      case kFixedTick: c->OnFixedTick(); break;
      case kFrameTick: c->OnFrameTick(); break;
      case kLateTick: c->OnLateTick(); break;
      default: break;
    }
  }
}

// Requests are kept as Refs, so one that is repeated, or whose target has gone in the meantime,
// reads empty at the flush.
void World::RequestDestroy(Entity& e) { destroyEntities_.push_back(Ref<Entity>(&e)); }
void World::RequestDestroy(Component& c) { destroyComponents_.push_back(Ref<Component>(&c)); }

void World::FlushDestroyed() {
  // OnDestroy may request more destructions, so this repeats until both lists are empty. Each list
  // is moved out before it is walked, which lets new requests go into a fresh one.
  while (!destroyEntities_.empty() || !destroyComponents_.empty()) {
    auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& ref : components) {
      Component* c = ref.Get();
      if (!c || c->destroyed_) continue;
      if (c->active_) DeactivateComponent(*c);
      c->StopAllRoutines();
      // Marked before OnDestroy, while the memory stays valid until EraseComponent at the end.
      c->destroyed_ = true;
      if (c->listensToTransform_) c->entity_->AddTransformListeners(-1);
      c->entity_->ForgetComponent(*c);
      if (c->created_) c->OnDestroy();
      c->entity_->EraseComponent(*c);
    }
    auto entities = std::move(destroyEntities_);
    destroyEntities_.clear();
    for (auto& ref : entities)
      if (Entity* e = ref.Get(); e && !e->destroyed_) DestroyEntityNow(*e);
  }
}

// Works in three passes over the subtree: deactivate everything while it is all still intact, run
// OnDestroy from the leaves up, then free the memory.
void World::DestroyEntityNow(Entity& e) {
  if (e.activeInHierarchy_) {
    std::vector<Entity*> changed;
    e.CollectBecomingInactive(changed);
    for (Entity* x : changed)
      for (auto& c : x->components_) {
        if (c->active_) DeactivateComponent(*c);
        c->StopAllRoutines();
      }
  }
  // Children first, then this entity's own components.
  std::vector<Entity*> order;
  // Parents are listed before their children, and the walk below is reversed. R with children A
  // and B is listed R, B, A and so destroyed A, B, R.
  std::vector<Entity*> stack{&e};
  while (!stack.empty()) {
    Entity* x = stack.back();
    stack.pop_back();
    order.push_back(x);
    for (auto& child : x->children_) stack.push_back(child.get());
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Entity* x = *it;
    x->destroyed_ = true;
    for (size_t i = 0; i < x->components_.size(); ++i) {
      Component* c = x->components_[i].get();
      if (c->destroyed_) continue;
      c->StopAllRoutines();
      c->destroyed_ = true;
      x->componentClasses_[i] = Entity::kGoneComponent;
      if (c->created_) c->OnDestroy();  // never-created parts of a failed build have nothing to undo
    }
  }
  // Ownership moves here from the parent or scene, and the whole subtree is freed only now, so an
  // OnDestroy above could still touch its neighbours' memory.
  std::unique_ptr<Entity> owned = e.DetachFromOwner();
  owned.reset();
}

// ---- Loop hooks --------------------------------------------------------------------------

HookHandle World::AddHook(LoopHook hook, std::function<void()> fn) {
  // Serials only grow and hooks are appended, so each list stays sorted by serial; the binary
  // search in RemoveHook depends on that.
  const uint32_t serial = nextHookSerial_++;
  // Each hook has its own allocation, so a running one stays put when another is added and the
  // vector grows.
  hooks_[static_cast<int>(hook)].push_back(std::unique_ptr<Hook>(new Hook{serial, std::move(fn)}));
  return {hook, serial};
}

void World::RemoveHook(HookHandle handle) {
  if (!handle) return;
  auto& list = hooks_[static_cast<int>(handle.hook)];
  auto it = std::lower_bound(list.begin(), list.end(), handle.serial,
                             [](const std::unique_ptr<Hook>& h, uint32_t serial) { return h->serial < serial; });
  // Removing a hook twice has no effect.
  if (it == list.end() || (*it)->serial != handle.serial || (*it)->removed) return;
  if (runningHookPasses_ == 0) {
    list.erase(it);
  } else {
    // A pass may be walking this list, or running this very hook: mark it, erase it later.
    (*it)->removed = true;
    hooksRemoved_ = true;
  }
}

void World::RunHooks(LoopHook hook) {
  auto& list = hooks_[static_cast<int>(hook)];
  // Counts passes over all hook lists together. A hook that calls LoadSceneNow starts an
  // AfterSceneChange pass inside its own, raising the count to 2; marked hooks are erased only
  // when the outermost pass ends.
  ++runningHookPasses_;
  // By index, re-reading the size: hooks added by a hook run in this pass.
  for (size_t i = 0; i < list.size(); ++i) {
    Hook* h = list[i].get();
    if (!h->removed && h->fn) h->fn();
  }
  if (--runningHookPasses_ == 0 && hooksRemoved_) {
    hooksRemoved_ = false;
    for (auto& l : hooks_) std::erase_if(l, [](const std::unique_ptr<Hook>& h) { return h->removed; });
  }
}

// ---- The frame loop ---------------------------------------------------------------------

void World::StepFrame(double realDelta) {
  // A NaN or infinite step would spoil the running clocks for good, so the frame still runs but
  // with no time passing.
  if (!std::isfinite(realDelta) || realDelta < 0) realDelta = 0;
  // Raised first, so that loads requested during the previous frame are due now.
  ++time_.frameCount;

  // 1. Scene loads that are due, then work other threads handed back.
  ApplyDueSceneChanges();
  RunHooks(LoopHook::FrameStart);
  if (MainThreadQueue* queue = FindService<MainThreadQueue>()) queue->RunPosted();
  FlushDestroyed();

  // 2. Time.
  time_.realtime += realDelta;
  time_.unscaledDeltaTime = static_cast<float>(realDelta);
  // The cap applies before both factors. If 0.02 s is within it, a TimeScale of 0.5 gives 0.01,
  // and a SpeedFactor of 4 then gives a delta of 0.04.
  const float normalSpeedDelta = std::min(static_cast<float>(realDelta), Time::kMaximumDeltaTime) * time_.TimeScale();
  // At a factor of 1 the product is the same float, so a run without fast-forward is unchanged.
  const float delta = normalSpeedDelta * time_.SpeedFactor();
  time_.normalSpeedDeltaTime = normalSpeedDelta;
  time_.deltaTime = delta;
  time_.time += delta;
  // The first frame seeds the average; afterwards a mean of 0.010 and a delta of 0.020 give 0.012.
  time_.smoothDeltaTime = time_.frameCount == 1 ? delta : time_.smoothDeltaTime * 0.8f + delta * 0.2f;

  // 3. Fixed ticks, as many as game time has room for. A tiny tolerance keeps 1/60 s frames
  // from losing a tick to rounding.
  while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
    // With a step of 0.02, fixedTime 0 and time 0.05, two ticks run and 0.01 is left over for
    // later frames.
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = true;
    // Inside the loop, so a component activated by one fixed tick has started before the next.
    RunPendingStarts();
    RunHooks(LoopHook::BeforeFixedTick);
    Tick(kFixedTick);
    time_.inFixedStep = false;
    FlushDestroyed();
  }

  // 4. Starts, then frame ticks.
  RunPendingStarts();
  RunHooks(LoopHook::BeforeFrameTick);
  Tick(kFrameTick);
  FlushDestroyed();

  // 5. Routines and timed invocations.
  routines_.ResumeFrameWaits();
  routines_.RunDueInvocations();
  FlushDestroyed();

  // 6. Animators.
  RunHooks(LoopHook::Animation);
  FlushDestroyed();

  // 7. Late ticks.
  Tick(kLateTick);
  FlushDestroyed();

  // 8. Render.
  RunHooks(LoopHook::Render);

  // 9. End of frame.
  routines_.ResumeEndOfFrameWaits();
  FlushDestroyed();
  RunHooks(LoopHook::FrameEnd);
  // Last in the frame, when no Tick is walking the lists.
  CompactTickers();
}

}  // namespace platform
