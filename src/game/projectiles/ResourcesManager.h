#pragma once
// The scene's single source of spawned entities. It loads each source template once per name
// and kind, and for pooled kinds hands out an earlier instance that has been deactivated
// before making a new one. Instances go back to the pool by being deactivated; pools only grow.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "game/projectiles/IReusable.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Component.h"
#include "platform/core/Entity.h"

namespace Kelmont {

class ResourcesManager : public platform::Component {
 public:
  static constexpr std::string_view SOURCES_PATH = "Kelmont/Sources/";

  /// An instance of the template `assetName` as kind T (an entity, or the component T on the
  /// instance's root), or none for a blank name, a missing template or no manager. The instance
  /// is neither placed nor activated: a pooled one is inactive where it was left, a new one has
  /// the template's placement under the manager and the template's own active flag.
  template <class T>
  static T* Get(const std::string& assetName) {
    ResourcesManager* manager = Living();
    return manager ? manager->FindOrCreate<T>(assetName) : nullptr;
  }

  /// Deactivates every instance this manager made, so all of them are ready for reuse.
  void ClearReusables();

  void OnCreate() override;

  static void ResetStatics() { staticThis.Reset(); }

 private:
  struct Asset {
    std::type_index kind;
    std::shared_ptr<const platform::EntityTemplate> source;
  };

  static ResourcesManager* Living();
  static bool IsBlankAssetName(const std::string& name);

  template <class T>
  T* FindOrCreate(const std::string& assetName);
  template <class T>
  std::shared_ptr<const platform::EntityTemplate> Load(const std::string& assetName);

  /// The template under SOURCES_PATH, if its root entity carries a component of `declares`
  /// (always, when `declares` is none: a plain entity was asked for). Logs when there is none.
  std::shared_ptr<const platform::EntityTemplate> LoadSource(const std::string& assetName,
                                                             bool (*declares)(const platform::Component&));
  /// A new instance of `source` under this manager's entity; none after an error line.
  platform::Entity* MakeInstance(const platform::EntityTemplate& source, const std::string& assetName);
  static void LogMissing(const std::string& assetName);

  template <class T>
  static T* AsKind(platform::Entity* root) {
    if (!root) return nullptr;
    if constexpr (std::is_same_v<T, platform::Entity>) return root;
    else return root->GetComponent<T>();
  }

  /// The instances of one template handed out as one kind, in creation order, and the
  /// indices of those that may be ready, lowest first. An instance joins the heap when it is
  /// made ready or its own active flag goes off; one found busy or gone when it reaches the top
  /// is dropped there. So a Get looks at the first ready instance without walking the rest.
  struct Pool {
    uint32_t kind;
    std::vector<platform::Ref<platform::Object>> instances;
    std::vector<uint32_t> readyHeap;
    std::vector<uint8_t> queued;  // per instance: in readyHeap
    void Queue(uint32_t index);
    void PopTop();
  };
  /// On an instance's root: tells its pool when the instance's own flag goes off.
  class PoolSlot : public platform::Component {
   public:
    PoolSlot() { ListenToActiveFlag(); }
    void OnActiveFlagChanged() override;
    platform::Ref<ResourcesManager> manager;
    Pool* pool = nullptr;  // stable: pools are never removed, and held by pointer
    uint32_t index = 0;
  };

  Pool& PoolFor(const std::string& assetName, uint32_t kind);
  void AddToPool(Pool& pool, platform::Object& instance, platform::Entity& root, bool ready);

  static platform::Ref<ResourcesManager> staticThis;

  // Asset names are compared exactly; nothing is ever removed from either table.
  std::unordered_map<std::string, std::vector<Asset>> assets;
  std::unordered_map<std::string, std::vector<std::unique_ptr<Pool>>> reusables;
};

template <class T>
T* ResourcesManager::FindOrCreate(const std::string& assetName) {
  static_assert(std::is_same_v<T, platform::Entity> || std::is_base_of_v<platform::Component, T>,
                "instances are entities or components on their root");
  if (IsBlankAssetName(assetName)) return nullptr;
  if constexpr (!std::is_base_of_v<IReusable, T>) {
    auto source = Load<T>(assetName);
    return source ? AsKind<T>(MakeInstance(*source, assetName)) : nullptr;
  } else {
    Pool& pool = PoolFor(assetName, platform::ComponentTypes::IdOf<T>());
    while (!pool.readyHeap.empty()) {
      // Every entry was made as a T; destroyed ones read empty and are dropped.
      auto* candidate = static_cast<T*>(pool.instances[pool.readyHeap.front()].Get());
      if (candidate && static_cast<const IReusable*>(candidate)->ReadyForReuse()) return candidate;
      pool.PopTop();
    }
    auto source = Load<T>(assetName);
    if (!source) return nullptr;
    T* instance = AsKind<T>(MakeInstance(*source, assetName));
    if (instance)
      AddToPool(pool, *instance, instance->GetEntity(), static_cast<const IReusable*>(instance)->ReadyForReuse());
    return instance;
  }
}

template <class T>
std::shared_ptr<const platform::EntityTemplate> ResourcesManager::Load(const std::string& assetName) {
  if (IsBlankAssetName(assetName)) {
    LogMissing(assetName);
    return nullptr;
  }
  auto& list = assets[assetName];
  for (auto& asset : list)
    if (asset.kind == std::type_index(typeid(T)) && asset.source) return asset.source;
  bool (*declares)(const platform::Component&) = nullptr;
  if constexpr (!std::is_same_v<T, platform::Entity>)
    declares = [](const platform::Component& c) { return c.As<T>() != nullptr; };
  auto source = LoadSource(assetName, declares);
  if (source) assets[assetName].push_back({std::type_index(typeid(T)), source});
  return source;
}

}  // namespace Kelmont
