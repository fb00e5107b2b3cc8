/*
 * Creates entities from templates for the scene's one living manager and sorts pooled instances by
 * which may be ready again. A template is checked for the wanted component before anything is
 * built from it. A new pooled instance gets a PoolSlot on its root, which queues the instance's
 * index when its own active flag goes off. FindOrCreate in the header reads the front of that
 * queue and drops entries it finds busy or gone.
 */
#include "game/projectiles/ResourcesManager.h"

#include <algorithm>
#include <functional>

#include "game/configuration/ContentFiles.h"
#include "game/extensions/StringExtensions.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

Ref<ResourcesManager> ResourcesManager::staticThis;

bool ResourcesManager::IsBlankAssetName(const std::string& name) { return Extensions::IsNullOrWhiteSpace(name); }

// A manager whose entity is being destroyed counts as absent, so a new one can take its place.
ResourcesManager* ResourcesManager::Living() {
  ResourcesManager* manager = staticThis.Get();
  return manager && !manager->GetEntity().IsBeingDestroyed() ? manager : nullptr;
}

void ResourcesManager::OnCreate() {
  if (Living()) {
    Log::Error("На сцене уже имеется один ResourcesManager!");
    GetEntity().Destroy();
    return;
  }
  staticThis = this;
  RegisterStep("ClearReusables", [this] { ClearReusables(); });
}

void ResourcesManager::LogMissing(const std::string& assetName) {
  Log::Error("НЕ УДАЛОСЬ ЗАГРУЗИТЬ РЕСУРС С ИМЕНЕМ {}", assetName);
}

namespace {

/// Whether the root entity that `tree` builds carries a component for which `declares` holds.
/// Asks the registry for a throwaway object of each listed type, since content names types
/// by their registered names only.
bool RootDeclares(World& world, const EntityTemplate& tree, bool (*declares)(const Component&)) {
  const Json* root = &tree.root;
  std::shared_ptr<const EntityTemplate> nested;
  // Follows at most 16 links to nested templates, so one that names itself ends in false instead
  // of looping forever.
  for (int depth = 0; root->is_object() && root->contains("template"); ++depth) {
    const Json& path = (*root)["template"];
    if (depth >= 16 || !path.is_string()) return false;
    // `nested` keeps the loaded tree alive while `root` points into it.
    nested = Configuration::LoadTemplateIfPresent(world.Resources(), path.get<std::string>());
    if (!nested) return false;
    root = &nested->root;
  }
  auto components = root->find("components");
  if (components == root->end() || !components->is_array()) return false;
  auto& registry = ComponentRegistry::Instance();
  for (const Json& c : *components) {
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) continue;
    const auto* entry = registry.Find(type->get<std::string>());
    if (!entry) continue;
    if (auto probe = entry->make(); probe && declares(*probe)) return true;
  }
  return false;
}

}  // namespace

std::shared_ptr<const EntityTemplate> ResourcesManager::LoadSource(const std::string& assetName,
                                                                   bool (*declares)(const Component&)) {
  std::string path = std::string(SOURCES_PATH) + assetName;
  auto source = Configuration::LoadTemplateIfPresent(GetWorld().Resources(), path);
  if (source && declares && !RootDeclares(GetWorld(), *source, declares)) source = nullptr;
  // Failures are not cached by Load, so each new request tries again and logs again.
  if (!source) LogMissing(assetName);
  return source;
}

Entity* ResourcesManager::MakeInstance(const EntityTemplate& source, const std::string& assetName) {
  Entity* instance = Instantiate(GetWorld(), source, &GetEntity());
  if (!instance) LogMissing(assetName);
  return instance;
}

void ResourcesManager::Pool::Queue(uint32_t index) {
  // FindOrCreate leaves the instance it hands out in the heap, so one switched off again before
  // the next Get is still queued here.
  if (queued[index]) return;
  queued[index] = 1;
  readyHeap.push_back(index);
  // std::greater makes this a min-heap: with 5, 2 and 7 queued, 2 is at the front.
  std::push_heap(readyHeap.begin(), readyHeap.end(), std::greater<>());
}

void ResourcesManager::Pool::PopTop() {
  // Must come before pop_heap, which moves another index to the front.
  queued[readyHeap.front()] = 0;
  std::pop_heap(readyHeap.begin(), readyHeap.end(), std::greater<>());
  readyHeap.pop_back();
}

void ResourcesManager::PoolSlot::OnActiveFlagChanged() {
  // The pool belongs to the manager, so `manager` is tested before the pointer is used.
  if (manager && pool && !GetEntity().ActiveSelf()) pool->Queue(index);
}

// One name asked for as two kinds gets two pools, which FindOrCreate's cast to T relies on.
ResourcesManager::Pool& ResourcesManager::PoolFor(const std::string& assetName, uint32_t kind) {
  auto& pools = reusables[assetName];
  for (auto& pool : pools)
    if (pool->kind == kind) return *pool;
  pools.push_back(std::make_unique<Pool>());
  pools.back()->kind = kind;
  return *pools.back();
}

void ResourcesManager::AddToPool(Pool& pool, Object& instance, Entity& root, bool ready) {
  auto index = static_cast<uint32_t>(pool.instances.size());
  pool.instances.emplace_back(&instance);
  pool.queued.push_back(0);
  // Each instance is in the heap at most once: room for all of them comes with the instance,
  // so queueing one never allocates.
  if (pool.readyHeap.capacity() < pool.instances.capacity()) pool.readyHeap.reserve(pool.instances.capacity());
  auto* slot = root.AddComponent<PoolSlot>();
  slot->manager = this;
  slot->pool = &pool;
  slot->index = index;
  // The slot was added after the instance was built, so an instance already inactive has no flag
  // change left to report.
  if (ready) pool.Queue(index);
}

void ResourcesManager::ClearReusables() {
  Entity& self = GetEntity();
  // Goes over direct children, pooled or not.
  for (size_t i = 0; i < self.ChildCount(); ++i) self.Child(i)->SetActive(false);
}

}  // namespace Kelmont
