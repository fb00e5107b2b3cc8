#pragma once
// The world: loaded scenes, the persistent set, the build scene list, the clocks and the
// frame loop's phases. Game code reaches it through its components (GetWorld()) or, for the
// few static helpers, World::Current().
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Event.h"
#include "platform/core/Scene.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/time/Time.h"

namespace platform {

class Preferences;
class ResourceLoader;

enum class SceneLoadMode { Single, Additive };

/// An asynchronous scene load or unload; done once it has taken effect.
struct SceneOperation {
  bool isDone = false;
  bool succeeded = false;
};

/// Extra work the platform modules hook into the loop (navigation, animation, rendering).
/// FrameStart runs after due scene loads (loads asked for earlier complete there), FrameEnd
/// after the end-of-frame waits (changed preferences are written there). The After... hooks
/// run once the matching event's handlers have all run.
enum class LoopHook {
  FrameStart,
  BeforeFixedTick,
  BeforeFrameTick,
  Animation,
  Render,
  FrameEnd,
  AfterSceneChange,
  AfterApplicationPause,
  AfterApplicationQuit,
};
inline constexpr int kLoopHooks = 9;

/// Names one added hook, for RemoveHook. Empty (serial 0) names none.
struct HookHandle {
  LoopHook hook = LoopHook::BeforeFixedTick;
  uint32_t serial = 0;
  explicit operator bool() const { return serial != 0; }
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world being run; set while one exists.
  static World* Current();

  Time& GetTime() { return time_; }
  const Time& GetTime() const { return time_; }
  RoutineScheduler& Routines() { return routines_; }
  // The preferences store and the content loader are services like the others (the world
  // itself knows neither); these name them. Set them up with EmplaceService.
  template <class P = Preferences> P& Prefs() { return Service<P>(); }
  template <class R = ResourceLoader> R& Resources() { return Service<R>(); }
  /// Where the game keeps what it writes (preferences, later services' files); empty when
  /// nothing is persisted.
  const std::filesystem::path& DataDirectory() const { return dataDirectory_; }
  void SetDataDirectory(std::filesystem::path dir) { dataDirectory_ = std::move(dir); }

  /// The application went to the background or lost focus (true) or came back (false). A
  /// paused game may be killed without notice: what must survive is written now.
  void NotifyApplicationPause(bool paused) {
    onApplicationPause.Raise(paused);
    RunHooks(LoopHook::AfterApplicationPause);
  }
  /// The application is about to exit normally; raised once, before the world goes.
  void NotifyApplicationQuit() {
    onApplicationQuit.Raise();
    RunHooks(LoopHook::AfterApplicationQuit);
  }
  Event<bool> onApplicationPause;
  Event<> onApplicationQuit;

  /// One instance per type per world, made on first use (physics world, navigation, UI...).
  /// Services go after every entity, so components may still reach them in OnDestroy.
  template <class T> T& Service() {
    const size_t id = ServiceId<T>();
    if (services_.size() <= id) services_.resize(id + 1);
    if (!services_[id]) {
      if constexpr (std::is_constructible_v<T, World&>) services_[id] = std::make_unique<Holder<T>>(*this);
      else services_[id] = std::make_unique<Holder<T>>();
      serviceOrder_.push_back(id);
    }
    return *static_cast<T*>(services_[id]->object);
  }
  /// Makes the service anew from `args` (given the world first when T takes it), in place of
  /// one made before, which goes now.
  template <class T, class... A> T& EmplaceService(A&&... args) {
    const size_t id = ServiceId<T>();
    if (services_.size() <= id) services_.resize(id + 1);
    if (!services_[id]) serviceOrder_.push_back(id);
    services_[id].reset();
    if constexpr (std::is_constructible_v<T, World&, A...>)
      services_[id] = std::make_unique<Holder<T>>(*this, std::forward<A>(args)...);
    else
      services_[id] = std::make_unique<Holder<T>>(std::forward<A>(args)...);
    return *static_cast<T*>(services_[id]->object);
  }
  /// The service if it was made already, none otherwise.
  template <class T> T* FindService() const {
    const size_t id = ServiceId<T>();
    return id < services_.size() && services_[id] ? static_cast<T*>(services_[id]->object) : nullptr;
  }

  // Build scene list and scene loading.
  void SetBuildScenes(std::vector<std::string> names) { buildScenes_ = std::move(names); }
  int BuildSceneCount() const { return static_cast<int>(buildScenes_.size()); }
  /// Empty for an index outside the list.
  const std::string& BuildSceneName(int index) const;
  /// -1 when the name is not in the build list.
  int BuildIndexOf(std::string_view name) const;
  /// Fills a scene from its content; returns false when there is no such scene.
  using SceneBuilder = std::function<bool(Scene&)>;
  void SetSceneBuilder(SceneBuilder builder) { sceneBuilder_ = std::move(builder); }

  /// Takes effect at the start of the next frame. False (and an error) for an unknown scene.
  bool LoadScene(int buildIndex, SceneLoadMode mode = SceneLoadMode::Single);
  bool LoadScene(std::string_view name, SceneLoadMode mode = SceneLoadMode::Single);
  /// Completes on a later frame; the operation's done flag tells. Unknown scenes give a
  /// finished, failed operation.
  std::shared_ptr<SceneOperation> LoadSceneAsync(int buildIndex, SceneLoadMode mode = SceneLoadMode::Additive);
  std::shared_ptr<SceneOperation> LoadSceneAsync(std::string_view name, SceneLoadMode mode = SceneLoadMode::Additive);
  std::shared_ptr<SceneOperation> UnloadSceneAsync(int buildIndex);
  std::shared_ptr<SceneOperation> UnloadSceneAsync(std::string_view name);
  bool IsSceneLoaded(std::string_view name) const;
  Scene* FindScene(std::string_view name) const;
  size_t LoadedSceneCount() const { return scenes_.size(); }
  Scene* LoadedScene(size_t i) const { return scenes_[i].get(); }
  /// Where new root entities go: the most recent single-loaded scene.
  Scene* ActiveScene() const;
  Scene& PersistentScene() { return *persistent_; }
  /// Makes and loads an empty scene at once (tests and code-built worlds).
  Scene& CreateScene(std::string name);
  /// Loads a build scene at once, outside the frame loop (boot).
  bool LoadSceneNow(int buildIndex, SceneLoadMode mode);

  // Entities.
  /// A new active entity under `parent`, or a root of `scene` (default: the active scene).
  Entity* CreateEntity(std::string name, Entity* parent = nullptr, Scene* scene = nullptr);
  /// A new root entity that stays inactive until the caller activates it (template building).
  Entity* CreateInactiveEntity(std::string name, Entity* parent = nullptr, Scene* scene = nullptr);
  template <class Fn> void ForEachRoot(Fn&& fn) const {
    for (auto& s : scenes_) for (auto& r : s->roots_) fn(*r);
    for (auto& r : persistent_->roots_) fn(*r);
  }

  /// The first enabled component of type T on an active entity of any loaded scene (scene
  /// order, then depth first); none when there is none. A linear walk: for set-up steps.
  template <class T> T* FindComponent() const {
    T* found = nullptr;
    ForEachRoot([&](Entity& root) { if (!found) found = FindComponentUnder<T>(root); });
    return found;
  }

  // The frame loop: one frame with the given real delta.
  void StepFrame(double realDelta);
  /// Runs destroys requested so far (also done at the end of every loop phase).
  void FlushDestroyed();
  /// Hooks of one kind run in the order they were added. One added while its kind runs
  /// runs from that pass on; one removed while its kind runs is skipped from then on.
  HookHandle AddHook(LoopHook hook, std::function<void()> fn);
  /// Removing a hook twice, or through an empty handle, does nothing.
  void RemoveHook(HookHandle handle);

  /// Raised after a scene has been loaded (its entities active) and after one was unloaded.
  Event<Scene&> onSceneLoaded;
  Event<Scene&> onSceneUnloaded;

 private:
  friend class Entity;
  friend class Component;
  // For Entity and Component.
  void Activate(const std::vector<Entity*>& entities);
  void ActivateComponent(Component& c);
  void DeactivateComponent(Component& c);
  void RequestDestroy(Entity& e);
  void RequestDestroy(Component& c);

  struct PendingSceneChange {
    bool unload;
    int buildIndex;
    SceneLoadMode mode;
    int64_t dueFrame;
    std::shared_ptr<SceneOperation> operation;
  };

  template <class T> static T* FindComponentUnder(Entity& e) {
    if (!e.ActiveInHierarchy()) return nullptr;
    if (T* t = e.GetComponent<T>(); t && t->Enabled()) return t;
    for (size_t i = 0; i < e.ChildCount(); ++i)
      if (T* t = FindComponentUnder<T>(*e.Child(i))) return t;
    return nullptr;
  }
  void AddTicker(Component& c, TickKind kind);
  void RemoveTicker(Component& c, TickKind kind);
  void CompactTickers();
  void RunPendingStarts();
  void Tick(TickKind kind);
  void RunHooks(LoopHook hook);
  void ApplyDueSceneChanges();
  bool LoadSceneAtOnce(int buildIndex, SceneLoadMode mode);
  void UnloadScene(Scene& scene);
  void DestroyEntityNow(Entity& e);
  int ResolveBuildIndex(std::string_view name) const;

  struct HolderBase {
    virtual ~HolderBase() = default;
    void* object = nullptr;  // the service, as its own type
  };
  template <class T> struct Holder : HolderBase {
    template <class... A> explicit Holder(A&&... a) : value(std::forward<A>(a)...) { object = &value; }
    T value;
  };
  static size_t NextServiceId();
  template <class T> static size_t ServiceId() {
    static const size_t id = NextServiceId();
    return id;
  }

  Time time_;
  RoutineScheduler routines_;
  std::filesystem::path dataDirectory_;
  std::vector<std::string> buildScenes_;
  SceneBuilder sceneBuilder_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> persistent_;
  Scene* activeScene_ = nullptr;
  std::vector<PendingSceneChange> pendingSceneChanges_;

  std::vector<Component*> tickers_[kTickKinds];
  bool tickersDirty_ = false;
  std::vector<Component*> pendingStarts_;
  std::vector<Ref<Entity>> destroyEntities_;
  std::vector<Ref<Component>> destroyComponents_;
  // Each hook lives on the heap, so one that adds hooks (a service made on first use) is not
  // moved while it runs. Lists are ordered by serial; removed entries stay, marked, until no
  // pass is running, so a hook may remove itself.
  struct Hook {
    uint32_t serial;
    std::function<void()> fn;
    bool removed = false;
  };
  std::vector<std::unique_ptr<Hook>> hooks_[kLoopHooks];
  uint32_t nextHookSerial_ = 1;
  int runningHookPasses_ = 0;
  bool hooksRemoved_ = false;
  std::vector<std::unique_ptr<HolderBase>> services_;
  std::vector<size_t> serviceOrder_;
  World* previousCurrent_ = nullptr;
  bool tearingDown_ = false;
};

}  // namespace platform
