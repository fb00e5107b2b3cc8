#include "platform/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "platform/core/Entity.h"
#include "platform/physics/Collider.h"

namespace platform {

namespace {

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }


/// Swap-removes the element at a stored position; `at` tells each element where it is kept.
template <class At> void SwapRemove(std::vector<Collider*>& list, uint32_t index, At at) {
  Collider* last = list.back();
  list[index] = last;
  at(*last) = index;
  list.pop_back();
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world)
    : owner_(world),
      configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      pairs_(std::make_unique<btNullPairCache>()) {
  // Only sweeps and our own queries read the tree: no overlapping pairs are looked for when
  // proxies are added or moved, and none are kept.
  auto broadphase = std::make_unique<btDbvtBroadphase>(pairs_.get());
  broadphase->m_deferedcollide = true;
  broadphase_ = std::move(broadphase);
  world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), configuration_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // Colliders that outlive the service (torn down after it) must not reach back into it.
  for (Collider* c : colliders_) {
    if (c->inBullet_) world_->removeCollisionObject(c->object_.get());
    c->inBullet_ = false;
    c->physics_ = nullptr;
    c->queuedForSync_ = false;
    c->serial_ = 0;
  }
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* object) {
  return object ? static_cast<Collider*>(object->getUserPointer()) : nullptr;
}

bool PhysicsWorld::Accepts(const Collider* c, LayerMask mask, QueryTriggers triggers, const Collider* ignore) {
  // The layer is read at query time so that an entity changing layer needs no notice.
  if (!c || !(mask & LayerTable::Bit(c->GetEntity().Layer()))) return false;
  if (c == ignore || !c->IsActiveAndEnabled()) return false;
  return triggers == QueryTriggers::Include || !c->IsTrigger();
}

void PhysicsWorld::Register(Collider& c) {
  if (c.physics_ == this) return;
  c.physics_ = this;
  c.serial_ = nextSerial_++;
  c.registryIndex_ = static_cast<uint32_t>(colliders_.size());
  colliders_.push_back(&c);
  c.indexId_ = index_.Add(&c, c.serial_);
  Sync(c);
}

void PhysicsWorld::Unregister(Collider& c) {
  if (c.physics_ != this) return;
  if (c.inBullet_) world_->removeCollisionObject(c.object_.get());
  c.inBullet_ = false;
  c.physics_ = nullptr;
  c.serial_ = 0;
  index_.Remove(c.indexId_);
  SwapRemove(colliders_, c.registryIndex_, [](Collider& k) -> uint32_t& { return k.registryIndex_; });
  if (c.queuedForSync_) SwapRemove(pendingSync_, c.pendingIndex_, [](Collider& k) -> uint32_t& { return k.pendingIndex_; });
  c.queuedForSync_ = false;
}

void PhysicsWorld::QueueSync(Collider& c) {
  if (c.queuedForSync_) return;
  c.queuedForSync_ = true;
  c.pendingIndex_ = static_cast<uint32_t>(pendingSync_.size());
  pendingSync_.push_back(&c);
}

void PhysicsWorld::Sync(Collider& c) {
  if (!c.SyncToEntity()) {
    // A pose that is not finite would poison the trees; such a collider is found by nothing
    // until it has a real pose again.
    if (c.inBullet_) world_->removeCollisionObject(c.object_.get());
    c.inBullet_ = false;
    index_.Unplace(c.indexId_);
    return;
  }
  index_.Place(c.indexId_, c.GetEntity().Layer(), c.shape_, c.IsTrigger(), c.owner_);
  if (!c.inBullet_) {
    world_->addCollisionObject(c.object_.get());
    c.inBullet_ = true;
    ++insertedSinceRebalance_;
  } else {
    // The index has just worked out the bounds; the sweeps' tree takes them with the margin
    // Bullet itself would add, instead of asking the shape again.
    Vector3 min, max;
    index_.BoundsOf(c.indexId_, min, max);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    broadphase_->setAabb(c.object_->getBroadphaseHandle(), ToBt(min) - margin, ToBt(max) + margin, dispatcher_.get());
  }
}

void PhysicsWorld::SyncPending() {
  for (size_t i = 0; i < pendingSync_.size(); ++i) {
    Collider* c = pendingSync_[i];
    c->queuedForSync_ = false;
    Sync(*c);
  }
  pendingSync_.clear();
  // Bullet rebalances its tree only inside a dynamics step, which a bare collision world never
  // takes; after many insertions (a scene load, a wave from the pool) rebuild it once.
  if (insertedSinceRebalance_ >= kRebalanceAfter && insertedSinceRebalance_ * 4 >= colliders_.size()) {
    static_cast<btDbvtBroadphase*>(broadphase_.get())->optimize();
    insertedSinceRebalance_ = 0;
  }
}

namespace {
bool UsableSphere(Vector3 center, float radius) { return center.IsFinite() && std::isfinite(radius) && radius >= 0.f; }
}  // namespace

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::span<Collider*> results, LayerMask mask,
                                QueryTriggers triggers) {
  if (results.empty() || !UsableSphere(center, radius)) return 0;
  SyncTransforms();
  return index_.Overlap(center, radius, results, mask, triggers);
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::span<OverlapHit> hits, LayerMask mask,
                                QueryTriggers triggers) {
  if (hits.empty() || !UsableSphere(center, radius)) return 0;
  SyncTransforms();
  return index_.Overlap(center, radius, hits, mask, triggers);
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                           QueryTriggers triggers, RaycastHit& hit) {
  Vector3 dir = direction.Normalized();
  if (!origin.IsFinite() || !dir.IsFinite() || dir.SqrMagnitude() == 0.f || std::isnan(maxDistance) ||
      maxDistance <= 0.f)
    return false;
  float length = std::min(maxDistance, kMaxRayDistance);
  SyncTransforms();
  float distance = 0;
  Vector3 normal;
  Collider* c = index_.Raycast(origin, dir, length, mask, triggers, distance, normal);
  if (!c) return false;
  hit.collider = c;
  hit.entity = &c->GetEntity();
  hit.point = origin + dir * distance;
  hit.normal = normal;
  hit.distance = distance;
  return true;
}

bool PhysicsWorld::Linecast(Vector3 from, Vector3 to, LayerMask mask, QueryTriggers triggers, RaycastHit& hit) {
  if (!from.IsFinite() || !to.IsFinite()) return false;
  Vector3 d = to - from;
  return Raycast(from, d, d.Magnitude(), mask, triggers, hit);
}

}  // namespace platform
