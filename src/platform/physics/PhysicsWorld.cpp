#include "platform/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>

#include "platform/core/Entity.h"
#include "platform/physics/Collider.h"

namespace platform {

namespace {

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }

}  // namespace

/// Broadphase candidates along a ray; each is tested exactly against its own shape.
struct NearestRayCallback : btBroadphaseRayCallback {
  NearestRayCallback(Vector3 origin, Vector3 direction, float length) : origin(origin), direction(direction) {
    btVector3 d = ToBt(direction * length);
    for (int i = 0; i < 3; ++i) m_rayDirectionInverse[i] = d[i] == 0 ? BT_LARGE_FLOAT : 1 / d[i];
    m_signs[0] = m_rayDirectionInverse[0] < 0;
    m_signs[1] = m_rayDirectionInverse[1] < 0;
    m_signs[2] = m_rayDirectionInverse[2] < 0;
    m_lambda_max = 1;
    best = length;
  }
  bool process(const btBroadphaseProxy* proxy) override {
    Collider* c = PhysicsWorld::ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!PhysicsWorld::Accepts(c, mask, triggers)) return true;
    float t = 0;
    Vector3 n;
    if (c->SyncedRaycast(origin, direction, best, t, n) && (!hit || t < best)) {
      hit = c;
      best = t;
      normal = n;
    }
    return true;
  }
  Vector3 origin, direction;
  LayerMask mask = 0;
  QueryTriggers triggers = QueryTriggers::Include;
  Collider* hit = nullptr;
  float best = 0;
  Vector3 normal;
};

/// Broadphase candidates of an overlap; the exact shape test follows.
struct SphereOverlapCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    if (count >= results.size()) return false;
    Collider* c = PhysicsWorld::ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!PhysicsWorld::Accepts(c, mask, triggers)) return true;
    if ((c->SyncedClosestPoint(center) - center).SqrMagnitude() <= radius * radius) results[count++] = c;
    return true;
  }
  std::span<Collider*> results;
  size_t count = 0;
  Vector3 center;
  float radius = 0;
  LayerMask mask = 0;
  QueryTriggers triggers = QueryTriggers::Include;
};


PhysicsWorld::PhysicsWorld(World& world)
    : owner_(world),
      configuration_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      world_(std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), configuration_.get())) {}

PhysicsWorld::~PhysicsWorld() {
  // Colliders that outlive the service (torn down after it) must not reach back into it.
  for (Collider* c : colliders_) {
    if (c->inBullet_) world_->removeCollisionObject(c->object_.get());
    c->inBullet_ = false;
    c->physics_ = nullptr;
    c->queuedForSync_ = false;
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
  colliders_.push_back(&c);
  Sync(c);
}

void PhysicsWorld::Unregister(Collider& c) {
  if (c.physics_ != this) return;
  if (c.inBullet_) world_->removeCollisionObject(c.object_.get());
  c.inBullet_ = false;
  c.physics_ = nullptr;
  std::erase(colliders_, &c);
  if (c.queuedForSync_) std::erase(pendingSync_, &c);
  c.queuedForSync_ = false;
}

void PhysicsWorld::QueueSync(Collider& c) {
  if (c.queuedForSync_) return;
  c.queuedForSync_ = true;
  pendingSync_.push_back(&c);
}

void PhysicsWorld::Sync(Collider& c) {
  bool finite = c.SyncToEntity();
  if (finite && !c.inBullet_) {
    world_->addCollisionObject(c.object_.get());
    c.inBullet_ = true;
    ++insertedSinceRebalance_;
  } else if (finite) {
    world_->updateSingleAabb(c.object_.get());
  } else if (c.inBullet_) {
    // A pose that is not finite would poison the broadphase tree; such a collider is found
    // by nothing until it has a real pose again.
    world_->removeCollisionObject(c.object_.get());
    c.inBullet_ = false;
  }
}

void PhysicsWorld::SyncTransforms() {
  for (size_t i = 0; i < pendingSync_.size(); ++i) {
    Collider* c = pendingSync_[i];
    c->queuedForSync_ = false;
    Sync(*c);
  }
  pendingSync_.clear();
  // Bullet rebalances its tree only inside a dynamics step, which a bare collision world never
  // takes; after many insertions (a scene load, a wave from the pool) rebuild it once.
  if (insertedSinceRebalance_ >= 256 && insertedSinceRebalance_ * 4 >= colliders_.size()) {
    static_cast<btDbvtBroadphase*>(broadphase_.get())->optimize();
    insertedSinceRebalance_ = 0;
  }
}

int PhysicsWorld::OverlapSphere(Vector3 center, float radius, std::span<Collider*> results, LayerMask mask,
                                QueryTriggers triggers) {
  if (results.empty() || !center.IsFinite() || !std::isfinite(radius) || radius < 0.f) return 0;
  SyncTransforms();
  SphereOverlapCallback cb;
  cb.results = results;
  cb.center = center;
  cb.radius = radius;
  cb.mask = mask;
  cb.triggers = triggers;
  Vector3 r{radius, radius, radius};
  broadphase_->aabbTest(ToBt(center - r), ToBt(center + r), cb);
  return static_cast<int>(cb.count);
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                           QueryTriggers triggers, RaycastHit& hit) {
  Vector3 dir = direction.Normalized();
  if (!origin.IsFinite() || !dir.IsFinite() || dir.SqrMagnitude() == 0.f || std::isnan(maxDistance) ||
      maxDistance <= 0.f)
    return false;
  float length = std::min(maxDistance, kMaxRayDistance);
  SyncTransforms();
  NearestRayCallback cb(origin, dir, length);
  cb.mask = mask;
  cb.triggers = triggers;
  broadphase_->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
  if (!cb.hit) return false;
  hit.collider = cb.hit;
  hit.entity = &cb.hit->GetEntity();
  hit.point = origin + dir * cb.best;
  hit.normal = cb.normal;
  hit.distance = cb.best;
  return true;
}

bool PhysicsWorld::Linecast(Vector3 from, Vector3 to, LayerMask mask, QueryTriggers triggers, RaycastHit& hit) {
  if (!from.IsFinite() || !to.IsFinite()) return false;
  Vector3 d = to - from;
  return Raycast(from, d, d.Magnitude(), mask, triggers, hit);
}

}  // namespace platform
