/*
 * Keeps the entity tree, its activation state, cached world poses and attached components in step.
 * An entity is owned by its parent's child list or its scene's root list, and moving it means
 * detaching it from one and pushing it into another. Activation changes first set the flags of a
 * whole subtree, gathering the entities in a list, and only then reach their components. Transform
 * setters store local values and end in NotifyTransformChanged, which marks poses stale; the next
 * read rebuilds them through the parents.
 */
#include "platform/core/Entity.h"

#include <deque>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/World.h"

namespace platform {

Entity::Entity(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Entity::~Entity() {
  // Children and components go with their owner; their handles end in their destructors.
  children_.clear();
  componentClasses_.clear();
  components_.clear();
}

// Overwrites the class index but leaves the component in its slot, so the positions of the others
// hold until EraseComponent removes it.
void Entity::ForgetComponent(const Component& c) {
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i].get() == &c) componentClasses_[i] = kGoneComponent;
}

void Entity::EraseComponent(const Component& c) {
  for (size_t i = 0; i < components_.size(); ++i) {
    if (components_[i].get() != &c) continue;
    // Both vectors lose the same index, because lookups pair them by position.
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(i));
    componentClasses_.erase(componentClasses_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

Entity* Entity::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

Entity* Entity::Root() {
  Entity* e = this;
  while (e->parent_) e = e->parent_;
  return e;
}

Scene* Entity::GetScene() const {
  const Entity* e = this;
  while (e->parent_) e = e->parent_;
  return e->scene_;
}

void Entity::SetLayer(int layer) {
  // Layers 0 to 31 are accepted; other values are ignored, and so is the current layer, so
  // listeners hear only real changes.
  if (layer < 0 || layer >= 32 || layer == layer_) return;
  layer_ = layer;
  for (auto& c : components_)
    if (c->listensToLayer_ && !c->destroyed_) c->OnLayerChanged();
}

namespace {
// Activation nests (a component's activation may switch another entity), so each depth keeps
// a list of its own: a warm SetActive allocates nothing. Entities live on the main thread.
class ChangedList {
 public:
  ChangedList() {
    // A list is added only when a depth is first reached. With one lease open, depth and list
    // count are both 1, so a nested lease adds a second list, takes index 1 and leaves depth at 2.
    if (Depth() == Lists().size()) Lists().emplace_back();
    list_ = &Lists()[Depth()++];
    list_->clear();
  }
  ~ChangedList() {
    list_->clear();
    --Depth();
  }
  // A copy would lower the depth twice for one raise.
  ChangedList(const ChangedList&) = delete;
  ChangedList& operator=(const ChangedList&) = delete;
  std::vector<Entity*>& operator*() { return *list_; }

 private:
  static std::deque<std::vector<Entity*>>& Lists() {
    static std::deque<std::vector<Entity*>> lists;  // a deque: growing keeps the others in place
    return lists;
  }
  static size_t& Depth() {
    static size_t depth = 0;
    return depth;
  }
  std::vector<Entity*>* list_;
};
}  // namespace

void Entity::SetActive(bool active) {
  if (destroyed_ || activeSelf_ == active) return;
  activeSelf_ = active;
  // A root has no parent, so its scene being loaded stands in for an active owner.
  bool ownerActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->loaded_);
  ChangedList lease;
  std::vector<Entity*>& changed = *lease;
  if (active && ownerActive && !activeInHierarchy_) {
    CollectBecomingActive(changed);
    world_->Activate(changed);
  } else if (!active && activeInHierarchy_) {
    CollectBecomingInactive(changed);
    for (Entity* e : changed)
      for (auto& c : e->components_) {
        if (c->active_) world_->DeactivateComponent(*c);
        // Outside the check above, so a component that was already inactive, such as a disabled
        // one, has its routines stopped too.
        c->StopAllRoutines();
      }
  }
  // Runs even when the hierarchy state stayed the same, as under an inactive parent, because the
  // own flag did change.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->listensToActiveFlag_ && !components_[i]->destroyed_) components_[i]->OnActiveFlagChanged();
}

void Entity::CollectBecomingActive(std::vector<Entity*>& out) {
  activeInHierarchy_ = true;
  out.push_back(this);
  for (auto& c : children_)
    if (c->activeSelf_ && !c->destroyed_) c->CollectBecomingActive(out);
}

// Tests the hierarchy flag, not the own one: a subtree that is already inactive has nothing to
// turn off.
void Entity::CollectBecomingInactive(std::vector<Entity*>& out) {
  activeInHierarchy_ = false;
  out.push_back(this);
  for (auto& c : children_)
    if (c->activeInHierarchy_) c->CollectBecomingInactive(out);
}

// The caller takes ownership and must set parent_ and scene_, which still name the old owner. If
// the subtree holds 3 listeners, every former ancestor's count drops by 3.
std::unique_ptr<Entity> Entity::DetachFromOwner() {
  if (parent_) parent_->AddTransformListeners(-transformListeners_);
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == this) {
      std::unique_ptr<Entity> self = std::move(*it);
      list.erase(it);
      return self;
    }
  }
  return nullptr;
}

void Entity::SetParent(Entity* parent, bool keepWorldPose) {
  if (parent == parent_ || destroyed_) return;
  // Meeting this entity on the way up from the new parent would mean a cycle, and walks to the
  // root would never end.
  for (Entity* p = parent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("Cannot put entity \"{}\" under its own descendant \"{}\"", name_, parent->name_);
      return;
    }
  }
  // Pose and scene are reached through the old parent, so they are read before detaching.
  Vector3 pos = Position();
  Quaternion rot = Rotation();
  Vector3 scale = LossyScale();
  Scene* scene = GetScene();
  std::unique_ptr<Entity> self = DetachFromOwner();
  if (parent) {
    parent_ = parent;
    scene_ = nullptr;
    parent->children_.push_back(std::move(self));
    parent->AddTransformListeners(transformListeners_);
  } else {
    parent_ = nullptr;
    scene_ = scene;
    scene->roots_.push_back(std::move(self));
  }
  // The reads above left this pose fresh, while the new parent's may be stale. Marking it restores
  // the rule that lets MarkPoseStale stop early, and callbacks during activation see the new pose.
  MarkPoseStale();
  if (keepWorldPose) {
    Vector3 parentScale = parent ? parent->LossyScale() : Vector3::One();
    auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    // World scale 6 under a parent scale of 2 gives local scale 3; a zero parent axis gives 0
    // instead of a division by zero.
    localScale_ = {safeDiv(scale.x, parentScale.x), safeDiv(scale.y, parentScale.y), safeDiv(scale.z, parentScale.z)};
    localPosition_ = parent ? parent->InverseTransformPoint(pos) : pos;
    localRotation_ = parent ? parent->Rotation().Conjugate() * rot : rot;
  }
  bool ownerActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->loaded_);
  bool shouldBeActive = activeSelf_ && ownerActive;
  ChangedList lease;
  std::vector<Entity*>& changed = *lease;
  if (shouldBeActive && !activeInHierarchy_) {
    CollectBecomingActive(changed);
    world_->Activate(changed);
  } else if (!shouldBeActive && activeInHierarchy_) {
    CollectBecomingInactive(changed);
    for (Entity* e : changed)
      for (auto& c : e->components_) {
        if (c->active_) world_->DeactivateComponent(*c);
        c->StopAllRoutines();
      }
  }
  NotifyTransformChanged();
  for (auto& c : components_)
    if (!c->destroyed_) c->OnParentChanged();
}

void Entity::MarkPersistent() {
  Entity* root = Root();
  Scene& persistent = world_->PersistentScene();
  if (root->scene_ == &persistent) return;
  std::unique_ptr<Entity> self = root->DetachFromOwner();
  root->scene_ = &persistent;
  persistent.roots_.push_back(std::move(self));
}

void Entity::Destroy() {
  if (destroyRequested_) return;
  // Set before the request, so a repeated call asks the world only once.
  destroyRequested_ = true;
  world_->RequestDestroy(*this);
}

bool Entity::IsBeingDestroyed() const {
  for (const Entity* e = this; e; e = e->parent_)
    if (e->destroyRequested_ || e->destroyed_) return true;
  return false;
}

void Entity::SetLocalPosition(Vector3 p) { localPosition_ = p; NotifyTransformChanged(); }
void Entity::SetLocalRotation(Quaternion r) { localRotation_ = r.Normalized(); NotifyTransformChanged(); }
void Entity::SetLocalScale(Vector3 s) { localScale_ = s; NotifyTransformChanged(); }

void Entity::RefreshPose() const {
  if (parent_) {
    const WorldPose& p = parent_->Pose();
    // Scale, then rotate, then move: local 3 under an unrotated parent at 10 with scale 2 lands at
    // 16.
    pose_.position = p.position + p.rotation * Vector3::Scale(p.scale, localPosition_);
    pose_.rotation = p.rotation * localRotation_;
    pose_.scale = Vector3::Scale(p.scale, localScale_);
  } else {
    pose_ = {localPosition_, localRotation_, localScale_};
  }
  poseStale_ = false;
}

// A stale entity has only stale descendants (reading a child's pose refreshes its parents
// first), so the walk can stop there.
void Entity::MarkPoseStale() {
  if (poseStale_) return;
  poseStale_ = true;
  for (auto& child : children_) child->MarkPoseStale();
}

void Entity::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  NotifyTransformChanged();
}

void Entity::SetRotation(Quaternion r) {
  localRotation_ = (parent_ ? parent_->Rotation().Conjugate() * r : r).Normalized();
  NotifyTransformChanged();
}

void Entity::SetPositionAndRotation(Vector3 p, Quaternion r) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = (parent_ ? parent_->Rotation().Conjugate() * r : r).Normalized();
  NotifyTransformChanged();
}

Vector3 Entity::InverseTransformPoint(Vector3 world) const {
  // Undoes RefreshPose in reverse order: 16 becomes (16 - 10) / 2 = 3.
  Vector3 v = Rotation().Conjugate() * (world - Position());
  Vector3 s = LossyScale();
  auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
  return {safeDiv(v.x, s.x), safeDiv(v.y, s.y), safeDiv(v.z, s.z)};
}

void Entity::LookAt(Vector3 worldPoint, Vector3 up) {
  Vector3 d = worldPoint - Position();
  // A point at the entity's own position gives no direction, so the rotation stays.
  if (d.SqrMagnitude() == 0.f) return;
  SetRotation(Quaternion::LookRotation(d, up));
}

void Entity::AddTransformListeners(int64_t delta) {
  if (delta == 0) return;
  for (Entity* e = this; e; e = e->parent_) e->transformListeners_ += delta;
}

// Without listeners here or below, marking is enough. With them, the walk goes on through entities
// already stale, since listeners must hear of each move.
void Entity::NotifyTransformChanged() {
  if (transformListeners_ == 0) {
    MarkPoseStale();
    return;
  }
  poseStale_ = true;
  for (auto& c : components_)
    if (c->listensToTransform_ && !c->destroyed_) c->OnTransformChanged();
  for (auto& child : children_) child->NotifyTransformChanged();
}

Component* Entity::Attach(std::unique_ptr<Component> component, uint8_t tickMask) {
  Component* c = component.get();
  c->entity_ = this;
  c->classIndex_ = ComponentTypes::ClassIndexOf(typeid(*c));
  c->tickMask_ = tickMask;
  components_.push_back(std::move(component));
  componentClasses_.push_back(c->classIndex_);
  if (c->listensToTransform_) AddTransformListeners(1);
  if (activeInHierarchy_) {
    c->created_ = true;
    c->OnCreate();
    // OnCreate may have disabled, activated or destroyed the component, or switched the entity
    // off, so all of it is checked again.
    if (c->enabled_ && !c->active_ && activeInHierarchy_ && !c->destroyed_) world_->ActivateComponent(*c);
  }
  return c;
}

// Searches the roots only, not their children; among equal names the first in the list wins.
Entity* Scene::FindRoot(std::string_view name) const {
  for (auto& r : roots_)
    if (r->Name() == name) return r.get();
  return nullptr;
}

}  // namespace platform
