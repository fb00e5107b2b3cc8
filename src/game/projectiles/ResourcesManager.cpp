#include "game/projectiles/ResourcesManager.h"

#include "game/configuration/ContentFiles.h"
#include "game/extensions/StringExtensions.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/content/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Kelmont {
using namespace platform;

Ref<ResourcesManager> ResourcesManager::staticThis;

bool ResourcesManager::IsBlankAssetName(const std::string& name) { return Extensions::IsNullOrWhiteSpace(name); }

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
  for (int depth = 0; root->is_object() && root->contains("template"); ++depth) {
    const Json& path = (*root)["template"];
    if (depth >= 16 || !path.is_string()) return false;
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
  if (!source) LogMissing(assetName);
  return source;
}

Entity* ResourcesManager::MakeInstance(const EntityTemplate& source, const std::string& assetName) {
  Entity* instance = Instantiate(GetWorld(), source, &GetEntity());
  if (!instance) LogMissing(assetName);
  return instance;
}

void ResourcesManager::ClearReusables() {
  Entity& self = GetEntity();
  for (size_t i = 0; i < self.ChildCount(); ++i) self.Child(i)->SetActive(false);
}

}  // namespace Kelmont
