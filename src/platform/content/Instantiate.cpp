#include "platform/content/Instantiate.h"

#include <map>

#include "platform/content/ComponentRegistry.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

constexpr int kMaxNesting = 16;

class TreeBuilder {
 public:
  TreeBuilder(World& world, std::string label, int nesting) : world_(world), nesting_(nesting) { ctx_.label = std::move(label); }

  /// Builds an inactive copy of `j`; its authored active flag is returned in `active`.
  Entity* Build(const Json& j, Entity* parent, Scene* scene, bool& active) {
    if (!j.is_object()) {
      ctx_.Fail("expected an entity object");
      return nullptr;
    }
    active = true;
    Field(j, "active", active);
    if (j.contains("template")) return BuildNested(j, parent, scene, active);

    std::string name = "Entity";
    Field(j, "name", name);
    Entity* e = world_.CreateInactiveEntity(name, parent, scene);
    if (!ApplyEntityFields(j, *e)) return e;
    if (auto it = j.find("id"); it != j.end() && it->is_string()) ids_[it->get<std::string>()] = {e, e};

    if (auto it = j.find("components"); it != j.end()) {
      ctx_.path.emplace_back("components");
      if (!it->is_array()) ctx_.Fail("expected a list of components");
      for (size_t i = 0; !ctx_.failed && it->is_array() && i < it->size(); ++i) {
        ctx_.path.push_back(std::to_string(i));
        BuildComponent((*it)[i], *e);
        ctx_.path.pop_back();
      }
      ctx_.path.pop_back();
    }
    if (auto it = j.find("children"); it != j.end() && !ctx_.failed) {
      ctx_.path.emplace_back("children");
      if (!it->is_array()) ctx_.Fail("expected a list of entities");
      for (size_t i = 0; !ctx_.failed && it->is_array() && i < it->size(); ++i) {
        ctx_.path.push_back(std::to_string(i));
        bool childActive = true;
        Entity* child = Build((*it)[i], e, nullptr, childActive);
        if (child) child->SetActive(childActive);  // parent still inactive: only the flag moves
        ctx_.path.pop_back();
      }
      ctx_.path.pop_back();
    }
    return e;
  }

  /// Points every reference field at its target; false after an error line.
  bool ResolveReferences() {
    for (auto& f : ctx_.fixups) {
      auto it = ids_.find(f.id);
      if (it == ids_.end()) {
        ctx_.path.clear();
        Log::Error("{}: no entity or component with id \"{}\"", f.where, f.id);
        ctx_.failed = true;
        return false;
      }
      if (!f.assign(it->second.object, it->second.entity)) {
        Log::Error("{}: \"{}\" is not of the referenced kind", f.where, f.id);
        ctx_.failed = true;
        return false;
      }
    }
    return true;
  }

  bool Failed() const { return ctx_.failed; }

 private:
  struct Target {
    Object* object;
    Entity* entity;
  };

  template <class T>
  void Field(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    ctx_.path.emplace_back(key);
    ReadValue(*it, out, ctx_);
    ctx_.path.pop_back();
  }

  bool ApplyEntityFields(const Json& j, Entity& e) {
    if (auto it = j.find("layer"); it != j.end()) {
      ctx_.path.emplace_back("layer");
      if (it->is_string()) {
        int layer = LayerTable::NameToLayer(it->get<std::string>());
        if (layer < 0) ctx_.Fail("unknown layer \"" + it->get<std::string>() + "\"");
        else e.SetLayer(layer);
      } else if (it->is_number_integer() && it->get<int>() >= 0 && it->get<int>() < 32) {
        e.SetLayer(it->get<int>());
      } else {
        ctx_.Fail("expected a layer name or a number 0 to 31");
      }
      ctx_.path.pop_back();
    }
    Vector3 position = e.LocalPosition(), scale = e.LocalScale();
    Quaternion rotation = e.LocalRotation();
    Field(j, "position", position);
    Field(j, "rotation", rotation);
    Field(j, "scale", scale);
    if (ctx_.failed) return false;
    e.SetLocalPosition(position);
    e.SetLocalRotation(rotation);
    e.SetLocalScale(scale);
    return true;
  }

  void BuildComponent(const Json& j, Entity& e) {
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
      return ctx_.Fail("expected a component object with a \"type\"");
    std::string type = j["type"].get<std::string>();
    const auto* entry = ComponentRegistry::Instance().Find(type);
    if (!entry) return ctx_.Fail("unknown component type \"" + type + "\"");
    auto c = ComponentRegistry::Instance().Make(*entry);
    bool enabled = true;
    Field(j, "enabled", enabled);
    JsonReader reader(j, ctx_);
    entry->read(*c, reader);
    if (ctx_.failed) return;
    c->SetEnabled(enabled);
    Component* raw = e.Attach(std::move(c), entry->tickMask);
    if (auto it = j.find("id"); it != j.end() && it->is_string()) ids_[it->get<std::string>()] = {raw, &e};
  }

  Entity* BuildNested(const Json& j, Entity* parent, Scene* scene, bool& active) {
    std::string path;
    Field(j, "template", path);
    if (ctx_.failed) return nullptr;
    if (nesting_ >= kMaxNesting) {
      ctx_.Fail("templates nest too deeply (is \"" + path + "\" inside itself?)");
      return nullptr;
    }
    auto tree = world_.Resources().LoadTemplate(path);
    if (!tree) {
      ctx_.Fail("template \"" + path + "\" is missing");
      return nullptr;
    }
    TreeBuilder inner(world_, tree->file, nesting_ + 1);
    bool innerActive = true;
    Entity* e = inner.Build(tree->root, parent, scene, innerActive);
    if (inner.Failed() || !inner.ResolveReferences()) {
      ctx_.failed = true;  // the inner file has said what went wrong
      return e;
    }
    if (!j.contains("active")) active = innerActive;
    std::string name = e->Name();
    Field(j, "name", name);
    e->SetName(name);
    ApplyEntityFields(j, *e);
    if (auto it = j.find("id"); it != j.end() && it->is_string()) ids_[it->get<std::string>()] = {e, e};
    return e;
  }

  World& world_;
  int nesting_;
  ReadContext ctx_;
  std::map<std::string, Target, std::less<>> ids_;
};

}  // namespace

Entity* Instantiate(World& world, const EntityTemplate& tree, Entity* parent, const Placement& placement) {
  TreeBuilder builder(world, tree.file, 0);
  bool active = true;
  Scene* scene = parent ? nullptr : world.ActiveScene();
  Entity* root = builder.Build(tree.root, parent, scene, active);
  if (builder.Failed() || !builder.ResolveReferences()) {
    if (root) root->Destroy();
    return nullptr;
  }
  if (placement.overridePose) root->SetPositionAndRotation(placement.position, placement.rotation);
  root->SetActive(active);
  return root;
}

Entity* Instantiate(World& world, const EntityTemplate& tree, Vector3 position, Quaternion rotation, Entity* parent) {
  return Instantiate(world, tree, parent, Placement{position, rotation, true});
}

bool BuildSceneFromContent(World& world, Scene& scene) {
  auto file = world.Resources().LoadScene(scene.Name());
  if (!file) return false;
  TreeBuilder builder(world, file->file, 0);
  const Json& doc = file->root;
  auto it = doc.find("entities");
  if (it == doc.end() || !it->is_array()) {
    Log::Error("{}: /entities: expected a list of entities", file->file);
    return false;
  }
  std::vector<std::pair<Entity*, bool>> roots;
  for (size_t i = 0; i < it->size() && !builder.Failed(); ++i) {
    bool active = true;
    Entity* e = builder.Build((*it)[i], nullptr, &scene, active);
    if (e) roots.push_back({e, active});
  }
  bool ok = !builder.Failed() && builder.ResolveReferences();
  // The scene is not loaded yet, so these only set flags; the world activates on load.
  for (auto& [e, active] : roots) e->SetActive(ok && active);
  return ok;
}

}  // namespace platform
