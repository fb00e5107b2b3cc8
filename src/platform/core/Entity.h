#pragma once
// A scene object: name, layer, own active flag, a place in the transform tree, components.
// Owned by its parent, or by its scene when it is a root.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

namespace platform {

class Scene;
class World;

class Entity : public Object {
 public:
  ~Entity() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { if (layer >= 0 && layer < 32) layer_ = layer; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Entity* Parent() const { return parent_; }
  /// Moves this entity under `parent` (none: a root of its scene), keeping its world pose
  /// unless told otherwise.
  void SetParent(Entity* parent, bool keepWorldPose = true);
  size_t ChildCount() const { return children_.size(); }
  Entity* Child(size_t i) const { return children_[i].get(); }
  Entity* FindChild(std::string_view name) const;
  Entity* Root();
  Scene* GetScene() const;
  World& GetWorld() const { return *world_; }
  /// Moves this entity's root into the world's persistent set, which scene loads leave alone.
  void MarkPersistent();
  /// Destroys this entity, its children and components at the end of the current loop phase.
  void Destroy();
  /// True once this entity or one of its parents is being destroyed.
  bool IsBeingDestroyed() const;

  // Transform.
  Vector3 LocalPosition() const { return localPosition_; }
  Quaternion LocalRotation() const { return localRotation_; }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion r);
  void SetLocalScale(Vector3 s);
  Vector3 Position() const;
  Quaternion Rotation() const;
  Vector3 LossyScale() const;
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion r);
  void SetPositionAndRotation(Vector3 p, Quaternion r);
  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Inverse() * world; }
  void LookAt(Vector3 worldPoint, Vector3 up = Vector3::Up());

  // Components.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::unique_ptr<T>(new T(std::forward<A>(args)...));
    T* raw = c.get();
    Attach(std::move(c), TickMaskOf<T>());
    return raw;
  }
  /// Adds a component made elsewhere (the registry), with its tick mask.
  Component* Attach(std::unique_ptr<Component> component, uint8_t tickMask);
  size_t ComponentCount() const { return components_.size(); }
  Component* ComponentAt(size_t i) const { return components_[i].get(); }

  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T> void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  /// Depth first over this entity and its children; inactive children only when asked.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (auto& child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T> T* GetComponentInParent() const {
    for (const Entity* e = this; e; e = e->parent_)
      if (auto* t = e->GetComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class World;
  friend class Scene;
  friend class Component;
  Entity(World& world, std::string name);

  void NotifyTransformChanged();
  void CollectBecomingActive(std::vector<Entity*>& out);
  void CollectBecomingInactive(std::vector<Entity*>& out);
  std::unique_ptr<Entity> DetachFromOwner();

  World* world_;
  Scene* scene_ = nullptr;  // set on roots only; children ask their root
  Entity* parent_ = nullptr;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  std::vector<std::unique_ptr<Entity>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::GetComponent() const { return entity_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return entity_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return entity_->GetComponentInParent<T>(); }

}  // namespace platform
