/*
 * Builds live entities from parsed JSON trees in two passes. Preparation checks a file's structure
 * and resolves component types, layers, ids and nested templates into a PreparedTree, which is
 * cached on the file for later builds. A Builder then walks that tree, creating inactive entities
 * and reading component settings afresh from the JSON, while reference fields are set aside as
 * fixups. Once a file's part is built, its fixups are pointed at the targets recorded by slot, a
 * nested template resolving its own before the file around it. Only after that do the roots get
 * their authored active flags.
 */
#include "platform/content/Instantiate.h"

#include <array>
#include <map>
#include <optional>

#include "platform/content/ComponentRegistry.h"
#include "platform/content/EntityTemplate.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"

namespace platform {

/// Templates nest inside templates at most this deep (a template inside itself is caught here).
constexpr int kMaxTemplateNesting = 16;

// Points into the file's Json, so the file's `root` has to stay unchanged and in place for as long
// as the prepared tree is used.
struct PreparedComponent {
  const ComponentRegistry::Entry* entry = nullptr;
  const Json* settings = nullptr;  // the component's object in the file; read per instance
  bool enabled = true;
  int slot = -1;                   // local id, or -1
};

struct PreparedEntity {
  size_t index = 0;  // place in its list, for messages
  int slot = -1;
  bool active = true;
  // Tells an authored flag from the default, so that a nested instance without one can fall back
  // on its template's flag.
  bool hasActive = false;
  std::optional<std::string> name;
  int layer = -1;
  std::optional<Vector3> position, scale;
  std::optional<Quaternion> rotation;
  std::shared_ptr<const EntityTemplate> nested;  // an instance of another template
  std::vector<PreparedComponent> components;
  std::vector<PreparedEntity> children;
};

struct PreparedTree {
  std::vector<PreparedEntity> roots;       // a template has one, a scene file any number
  // Slots number a file's distinct ids from 0, so a build can keep its targets in a plain array.
  // The ids "root", "bar", "root" get slots 0, 1 and 0, and `slots` ends at 2.
  std::map<std::string, int, std::less<>> ids;  // local id -> slot
  int slots = 0;
  int templateDepth = 0;                   // levels of templates nested inside
};

namespace {

enum class FileKind { Template, Scene };

std::shared_ptr<const PreparedTree> Prepare(World& world, const EntityTemplate& file, FileKind kind, int nesting);

/// Resolves a file's structure once: component types, nested templates, entity fields, ids.
class Preparer {
 public:
  Preparer(World& world, const EntityTemplate& file, int nesting) : world_(world), nesting_(nesting) {
    ctx_.label = file.file;
  }

  std::shared_ptr<const PreparedTree> Run(const Json& root, FileKind kind) {
    if (kind == FileKind::Template) {
      tree_->roots.emplace_back();
      Entity(root, tree_->roots.back());
    } else {
      // A root that is not an object gives end() here, so the test below covers it together with a
      // missing key.
      auto it = root.is_object() ? root.find("entities") : root.end();
      ctx_.Push("entities");
      if (it == root.end() || !it->is_array()) ctx_.Fail("expected a list of entities");
      else tree_->roots.resize(it->size());
      for (size_t i = 0; !ctx_.failed && i < tree_->roots.size(); ++i) {
        ctx_.Push(i);
        tree_->roots[i].index = i;
        Entity((*it)[i], tree_->roots[i]);
        ctx_.Pop();
      }
      ctx_.Pop();
    }
    // A partly resolved tree is dropped, so the Builder can rely on each component having its
    // entry and each nested instance its template.
    if (ctx_.failed) return nullptr;
    // Gives the tree away, so a Preparer is good for one Run.
    return std::move(tree_);
  }

 private:
  // False means only that the key is absent. A value of the wrong type still returns true and sets
  // ctx_.failed, which callers have to check for themselves.
  template <class T>
  bool Field(const Json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it == j.end()) return false;
    ctx_.Push(key);
    ReadValue(*it, out, ctx_);
    ctx_.Pop();
    return true;
  }
  // Leaves `out` empty when the key is absent, which keeps "not given" apart from a default value;
  // the build then leaves that property alone.
  template <class T>
  void Field(const Json& j, const char* key, std::optional<T>& out) {
    T value{};
    if (Field(j, key, value)) out = std::move(value);
  }

  // Gives the local id's slot. Without an "id", or with one that is not a string, the result is -1
  // and no reference can name the holder.
  int Slot(const Json& j) {
    auto it = j.find("id");
    if (it == j.end() || !it->is_string()) return -1;
    // A repeated id shares its slot: the holder built last is the one it names.
    auto [entry, added] = tree_->ids.try_emplace(it->get<std::string>(), tree_->slots);
    if (added) ++tree_->slots;
    return entry->second;
  }

  // Fills `out` from one entity object and recurses into its children. Past a successful Enter, a
  // failure skips the remaining steps instead of returning, so Leave is still reached and the two
  // stay paired.
  void Entity(const Json& j, PreparedEntity& out) {
    if (!j.is_object()) return ctx_.Fail("expected an entity object");
    if (!ctx_.Enter()) return;
    out.hasActive = Field(j, "active", out.active);
    Field(j, "name", out.name);
    if (j.contains("template")) Nested(j, out);
    if (!ctx_.failed) EntityFields(j, out);
    if (!ctx_.failed) out.slot = Slot(j);
    if (!out.nested && !ctx_.failed) {
      if (auto it = j.find("components"); it != j.end()) {
        ctx_.Push("components");
        if (!it->is_array()) ctx_.Fail("expected a list of components");
        else out.components.resize(it->size());
        for (size_t i = 0; !ctx_.failed && i < out.components.size(); ++i) {
          ctx_.Push(i);
          Component((*it)[i], out.components[i]);
          ctx_.Pop();
        }
        ctx_.Pop();
      }
      if (auto it = j.find("children"); it != j.end() && !ctx_.failed) {
        ctx_.Push("children");
        if (!it->is_array()) ctx_.Fail("expected a list of entities");
        else out.children.resize(it->size());
        for (size_t i = 0; !ctx_.failed && i < out.children.size(); ++i) {
          ctx_.Push(i);
          out.children[i].index = i;
          Entity((*it)[i], out.children[i]);
          ctx_.Pop();
        }
        ctx_.Pop();
      }
    }
    ctx_.Leave();
  }

  void EntityFields(const Json& j, PreparedEntity& out) {
    if (auto it = j.find("layer"); it != j.end()) {
      ctx_.Push("layer");
      if (it->is_string()) {
        out.layer = LayerTable::NameToLayer(it->get<std::string>());
        if (out.layer < 0) ctx_.Fail("unknown layer \"" + it->get<std::string>() + "\"");
      } else if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < 32) {
        // The range was tested as int64_t first, so 4294967301 is refused above instead of
        // wrapping to 5 in this conversion.
        out.layer = it->get<int>();
      } else {
        ctx_.Fail("expected a layer name or a number 0 to 31");
      }
      ctx_.Pop();
    }
    Field(j, "position", out.position);
    Field(j, "rotation", out.rotation);
    Field(j, "scale", out.scale);
  }

  // Checks only the type, "enabled" and "id". The other settings are read when an instance is
  // built, so a bad value among them fails the instantiation and not the preparation.
  void Component(const Json& j, PreparedComponent& out) {
    auto type = j.is_object() ? j.find("type") : j.end();
    if (type == j.end() || !type->is_string()) return ctx_.Fail("expected a component object with a \"type\"");
    const std::string& name = type->get_ref<const std::string&>();
    // The pointer stays in the cached tree, so a registered entry must not move or go away
    // afterwards.
    out.entry = ComponentRegistry::Instance().Find(name);
    if (!out.entry) return ctx_.Fail("unknown component type \"" + name + "\"");
    out.settings = &j;
    Field(j, "enabled", out.enabled);
    if (!ctx_.failed) out.slot = Slot(j);
  }

  void Nested(const Json& j, PreparedEntity& out) {
    std::string path;
    Field(j, "template", path);
    if (ctx_.failed) return;
    // The file being instantiated is at nesting 0, so files at 0 to 15 may hold instances and the
    // deepest one sits at 16, the last index of Scratch::scopes. A template inside itself has no
    // cached tree yet, so it recurses until it stops here.
    if (nesting_ >= kMaxTemplateNesting)
      return ctx_.Fail("templates nest too deeply (is \"" + path + "\" inside itself?)");
    out.nested = world_.Resources().LoadTemplate(path);
    if (!out.nested) return ctx_.Fail("template \"" + path + "\" is missing");
    auto inner = Prepare(world_, *out.nested, FileKind::Template, nesting_ + 1);
    if (!inner) {
      ctx_.failed = true;  // the inner file has said what went wrong
      return;
    }
    // An inner tree cached earlier was not measured from this depth, so its stored levels are
    // added up here. At nesting 10, an inner tree of 5 levels gives 10 + 1 + 5 = 16 and passes;
    // one of 6 gives 17 and fails.
    if (nesting_ + 1 + inner->templateDepth > kMaxTemplateNesting)
      return ctx_.Fail("templates nest too deeply (\"" + path + "\" holds " + std::to_string(inner->templateDepth) +
                       " levels)");
    // Siblings do not add up, the deepest one counts: instances of templates with 0 and 2 levels
    // inside give max(1 + 0, 1 + 2) = 3.
    tree_->templateDepth = std::max(tree_->templateDepth, 1 + inner->templateDepth);
  }

  World& world_;
  int nesting_;
  ReadContext ctx_;
  std::shared_ptr<PreparedTree> tree_ = std::make_shared<PreparedTree>();
};

// Once the cache is filled, `kind` and `nesting` no longer matter, so a file has to be used as one
// kind throughout, and Nested tests the depth of a cached tree itself.
std::shared_ptr<const PreparedTree> Prepare(World& world, const EntityTemplate& file, FileKind kind, int nesting) {
  // A failed preparation is not kept: the file says what is wrong on every attempt, and a
  // component type registered later is found then.
  if (!file.prepared) file.prepared = Preparer(world, file, nesting).Run(file.root, kind);
  return file.prepared;
}

// What a slot stands for. An entity's id stores the entity in both fields; a component's id stores
// the component and the entity it sits on.
struct Target {
  Object* object = nullptr;
  Entity* entity = nullptr;
};

/// What one file's part of an instantiation needs while it is built; kept between
/// instantiations so that building allocates only the entities and components themselves.
struct Scope {
  ReadContext ctx;
  RefFixups fixups;
  std::vector<Target> targets;
};
struct Scratch {
  // One scope per nesting level, with level 0 for the outermost file, hence the extra one.
  std::array<Scope, kMaxTemplateNesting + 1> scopes;
  bool busy = false;
};

/// One instantiation's scratch: the world's, unless a constructor instantiates during a build.
class ScratchLease {
 public:
  explicit ScratchLease(World& world) : scratch_(&world.Service<Scratch>()) {
    // An outer build is still using these scopes, and a second Begin on them would wipe its fixups
    // and targets midway.
    if (scratch_->busy) {
      own_ = std::make_unique<Scratch>();
      scratch_ = own_.get();
    }
    scratch_->busy = true;
  }
  ~ScratchLease() { scratch_->busy = false; }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& Get() { return *scratch_; }

 private:
  Scratch* scratch_;
  std::unique_ptr<Scratch> own_;
};

/// Builds inactive entities from a prepared tree; settings are read from the file per instance.
class Builder {
 public:
  Builder(World& world, Scratch& scratch) : world_(world), scratch_(scratch) {}

  // Has to run before Build at the same level, or fixups and targets of an earlier build would
  // leak into this one. Sibling instances take turns with one scope, which works because each is
  // resolved before the next begins.
  Scope& Begin(int level, const EntityTemplate& file, const PreparedTree& tree) {
    Scope& s = scratch_.scopes[level];
    s.ctx.label = file.file;
    s.ctx.path.clear();
    s.ctx.depth = 0;
    s.ctx.failed = false;
    s.ctx.fixups = &s.fixups;
    s.fixups.Clear();
    s.targets.assign(tree.slots, Target{});
    return s;
  }

  /// An inactive copy of `p`; its authored active flag is returned in `active`.
  Entity* Build(const PreparedTree& tree, const PreparedEntity& p, Entity* parent, Scene* scene, int level, bool& active) {
    Scope& s = scratch_.scopes[level];
    active = p.active;
    if (p.nested) return BuildNested(p, parent, scene, level, active);
    Entity* e = world_.CreateInactiveEntity(p.name ? *p.name : std::string("Entity"), parent, scene);
    ApplyEntityFields(p, *e);
    if (p.slot >= 0) s.targets[p.slot] = {e, e};
    if (!p.components.empty()) {
      s.ctx.Push("components");
      for (size_t i = 0; !s.ctx.failed && i < p.components.size(); ++i) {
        s.ctx.Push(i);
        BuildComponent(p.components[i], *e, s);
        s.ctx.Pop();
      }
      s.ctx.Pop();
    }
    if (!p.children.empty() && !s.ctx.failed) {
      s.ctx.Push("children");
      for (size_t i = 0; !s.ctx.failed && i < p.children.size(); ++i) {
        s.ctx.Push(i);
        bool childActive = true;
        Entity* child = Build(tree, p.children[i], e, nullptr, level, childActive);
        if (child) child->SetActive(childActive);  // parent still inactive: only the flag moves
        s.ctx.Pop();
      }
      s.ctx.Pop();
    }
    // Returned even after a failure, which shows only in the scope's ctx, so that the caller still
    // has the partial tree in hand.
    return e;
  }

  /// Points every reference field of the level's file at its target; false after an error line.
  bool ResolveReferences(const PreparedTree& tree, int level) {
    Scope& s = scratch_.scopes[level];
    // Runs after the file's whole part is built, so a reference may name something that comes
    // later in the file.
    for (auto& f : s.fixups.list) {
      auto it = tree.ids.find(f.id);
      if (it == tree.ids.end()) {
        Log::Error("{}: no entity or component with id \"{}\"", s.fixups.Where(f, s.ctx.label), f.id);
        s.ctx.failed = true;
        return false;
      }
      // Preparation hands out slots only to entities and components that Build also visits, so a
      // build without failure has filled them all.
      const Target& t = s.targets[it->second];
      if (!f.assign(t.object, t.entity)) {
        Log::Error("{}: \"{}\" is not of the referenced kind", s.fixups.Where(f, s.ctx.label), f.id);
        s.ctx.failed = true;
        return false;
      }
    }
    return true;
  }

 private:
  // Sets only what the file gave. For a nested instance this runs after the template's own fields
  // are applied, so the instance's values win and the others stay as the template left them.
  static void ApplyEntityFields(const PreparedEntity& p, Entity& e) {
    if (p.layer >= 0) e.SetLayer(p.layer);
    if (p.position) e.SetLocalPosition(*p.position);
    if (p.rotation) e.SetLocalRotation(*p.rotation);
    if (p.scale) e.SetLocalScale(*p.scale);
  }

  void BuildComponent(const PreparedComponent& pc, Entity& e, Scope& s) {
    auto c = ComponentRegistry::Instance().Make(*pc.entry);
    JsonReader reader(*pc.settings, s.ctx);
    // Settings are read before the component is attached, so one that fails to read is dropped
    // without the entity ever holding it.
    pc.entry->read(*c, reader);
    if (s.ctx.failed) return;
    c->SetEnabled(pc.enabled);
    // Ownership passes to the entity here and `c` is empty afterwards, so the slot has to record
    // the returned pointer.
    Component* raw = e.Attach(std::move(c), pc.entry->tickMask);
    if (pc.slot >= 0) s.targets[pc.slot] = {raw, &e};
  }

  Entity* BuildNested(const PreparedEntity& p, Entity* parent, Scene* scene, int level, bool& active) {
    const EntityTemplate& file = *p.nested;
    // Filled while the outer file was prepared; the shared pointer in `p.nested` keeps the file
    // and this tree alive.
    const PreparedTree& inner = *file.prepared;
    Scope& s = scratch_.scopes[level];
    Scope& innerScope = Begin(level + 1, file, inner);
    bool innerActive = true;
    Entity* e = Build(inner, inner.roots[0], parent, scene, level + 1, innerActive);
    // The inner references are resolved now, while the scope still describes this instance; the
    // next instance at this level resets it.
    if (innerScope.ctx.failed || !ResolveReferences(inner, level + 1)) {
      s.ctx.failed = true;  // the inner file has said what went wrong
      return e;
    }
    // With a template authored inactive, an instance that says "active": true comes out active,
    // and one without the key stays inactive.
    active = p.hasActive ? p.active : innerActive;
    if (p.name) e->SetName(*p.name);
    ApplyEntityFields(p, *e);
    // The outer file's id names the instance's root. Ids inside the template stay in its own
    // table, so the two files may use the same id without clashing.
    if (p.slot >= 0) s.targets[p.slot] = {e, e};
    return e;
  }

  World& world_;
  Scratch& scratch_;
};

}  // namespace

Entity* Instantiate(World& world, const EntityTemplate& tree, Entity* parent, const Placement& placement) {
  auto prepared = Prepare(world, tree, FileKind::Template, 0);
  if (!prepared) return nullptr;
  Entity* root = nullptr;
  bool active = true;
  {
    // The lease ends with this block, before the root is activated, so anything instantiated
    // during activation can use the world's scratch again.
    ScratchLease lease(world);
    Builder builder(world, lease.Get());
    Scope& scope = builder.Begin(0, tree, *prepared);
    Scene* scene = parent ? nullptr : world.ActiveScene();
    root = builder.Build(*prepared, prepared->roots[0], parent, scene, 0, active);
    if (scope.ctx.failed || !builder.ResolveReferences(*prepared, 0)) {
      if (root) root->Destroy();
      return nullptr;
    }
  }
  // Replaces the position and rotation from the file while the root is still inactive, so
  // activation already sees the final pose.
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
  auto prepared = Prepare(world, *file, FileKind::Scene, 0);
  if (!prepared) return false;
  std::vector<std::pair<Entity*, bool>> roots;
  bool ok;
  {
    ScratchLease lease(world);
    Builder builder(world, lease.Get());
    Scope& scope = builder.Begin(0, *file, *prepared);
    // Needs no matching Pop, since Begin clears the path before the scope is used again.
    scope.ctx.Push("entities");
    for (size_t i = 0; i < prepared->roots.size() && !scope.ctx.failed; ++i) {
      scope.ctx.Push(i);
      bool active = true;
      Entity* e = builder.Build(*prepared, prepared->roots[i], nullptr, &scene, 0, active);
      // Roots of a failed build are listed too, so the loop at the end reaches them as well.
      if (e) roots.push_back({e, active});
      scope.ctx.Pop();
    }
    // References are left alone after a failed build, when some slots may still be empty.
    ok = !scope.ctx.failed && builder.ResolveReferences(*prepared, 0);
  }
  // The scene is not loaded yet, so these only set flags; the world activates on load.
  for (auto& [e, active] : roots) e->SetActive(ok && active);
  // After a failure the roots built so far are still in the scene but flagged inactive, unlike
  // Instantiate, which destroys its partial root.
  return ok;
}

}  // namespace platform
