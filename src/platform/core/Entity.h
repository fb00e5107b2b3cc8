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
  void SetLayer(int layer);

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
  // The world pose is kept from the last read and recomputed only after this entity or a
  // parent moved (the transform-change walk marks it), so reads in a loop cost a load.
  Vector3 Position() const { return Pose().position; }
  Quaternion Rotation() const { return Pose().rotation; }
  Vector3 LossyScale() const { return Pose().scale; }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion r);
  void SetPositionAndRotation(Vector3 p, Quaternion r);
  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }
  Vector3 TransformPoint(Vector3 local) const {
    const WorldPose& p = Pose();
    return p.position + p.rotation * Vector3::Scale(p.scale, local);
  }
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Rotation().Conjugate() * world; }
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

  // Lookups read the class indices kept beside the components, so a miss touches no
  // component's memory.
  template <class T> T* GetComponent() const {
    for (size_t i = 0; i < componentClasses_.size(); ++i)
      if (T* t = ComponentAs<T>(i)) return t;
    return nullptr;
  }
  template <class T> void GetComponents(std::vector<T*>& out) const {
    for (size_t i = 0; i < componentClasses_.size(); ++i)
      if (T* t = ComponentAs<T>(i)) out.push_back(t);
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

  struct WorldPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
  };
  const WorldPose& Pose() const {
    if (poseStale_) RefreshPose();
    return pose_;
  }
  void RefreshPose() const;
  /// Component i as a T; none when it is not one or is being destroyed.
  template <class T> T* ComponentAs(size_t i) const {
    const uint32_t cls = componentClasses_[i];
    if (cls == kGoneComponent) return nullptr;
    if constexpr (std::is_base_of_v<T, Component>) return components_[i].get();
    else return ComponentAsClass<T>(components_[i].get(), cls);
  }
  /// From the moment a component starts being destroyed, lookups pass over it.
  void ForgetComponent(const Component& c);
  void EraseComponent(const Component& c);
  static constexpr uint32_t kGoneComponent = UINT32_MAX;
  void MarkPoseStale();
  void NotifyTransformChanged();
  /// Adds `delta` to the count of transform listeners of this entity and its parents.
  void AddTransformListeners(int64_t delta);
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
  mutable WorldPose pose_;
  mutable bool poseStale_ = true;
  // Components here and below that hear of transform changes: a move walks only into the
  // subtrees that have some (a unit's bones have none; its colliders and bars do).
  int64_t transformListeners_ = 0;
  std::vector<std::unique_ptr<Entity>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<uint32_t> componentClasses_;  // beside components_: class index, or kGoneComponent
};

template <class T> T* Component::GetComponent() const { return entity_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
  return entity_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return entity_->GetComponentInParent<T>(); }
template <class T> T* Component::RequireComponent() {
  if (T* t = entity_->GetComponent<T>()) return t;
  return entity_->AddComponent<T>();
}

}  // namespace platform
