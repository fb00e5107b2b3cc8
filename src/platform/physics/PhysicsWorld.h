#pragma once
// The world's collision queries. Colliders register themselves while active; moved colliders
// are brought up to date before every query, so a query always sees the current transforms.
// Queries walk our own per-layer index (ColliderIndex.h); a Bullet collision world with no pair
// bookkeeping is kept beside it for the character body's sweeps.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/math/Vector.h"
#include "platform/physics/ColliderIndex.h"

class btCollisionWorld;
class btCollisionObject;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btOverlappingPairCache;

namespace platform {

class Collider;
class Entity;
class World;

inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;

/// Whether a query reports trigger colliders.
enum class QueryTriggers { Include, Ignore };

struct RaycastHit {
  Collider* collider = nullptr;  // valid for the duration of the caller's step only
  Entity* entity = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
};

class PhysicsWorld {
 public:
  /// Rays longer than this (an infinite maximum distance included) are cut to it.
  static constexpr float kMaxRayDistance = 100000.f;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// Colliders whose shape reaches within `radius` of `center`, on a layer in `mask`. Writes
  /// at most results.size() of them and returns how many it wrote; the search ends when the
  /// buffer is full, so more in range are not seen. The order is fixed by the field, not by
  /// distance (see ColliderIndex::Overlap): the same field and query give the same order.
  int OverlapSphere(Vector3 center, float radius, std::span<Collider*> results, LayerMask mask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::Include);
  /// The same, with each hit's owner and its distance from `center` to the collider's surface
  /// (the distance to its ClosestPoint), so a caller picking the nearest need not ask again.
  using OverlapHit = ColliderIndex::Hit;
  int OverlapSphere(Vector3 center, float radius, std::span<OverlapHit> hits, LayerMask mask,
                    QueryTriggers triggers = QueryTriggers::Include);
  /// The nearest collider along the ray within `maxDistance`. The direction need not be
  /// normalised; a zero or non-finite one hits nothing.
  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask, QueryTriggers triggers,
               RaycastHit& hit);
  /// The nearest collider on the segment from `from` to `to`.
  bool Linecast(Vector3 from, Vector3 to, LayerMask mask, QueryTriggers triggers, RaycastHit& hit);

  /// Every collider currently taking part (enabled, on an active entity), in no particular
  /// order; Collider::RegistrationSerial gives a stable one.
  const std::vector<Collider*>& Colliders() const { return colliders_; }
  /// Brings moved colliders up to date; queries do this themselves.
  void SyncTransforms() {
    if (!pendingSync_.empty() || insertedSinceRebalance_ >= kRebalanceAfter) SyncPending();
  }

  /// For the platform's own movers (character body): the Bullet world and the filter every
  /// query applies to a candidate object.
  btCollisionWorld& BulletWorld() { return *world_; }
  static Collider* ColliderOf(const btCollisionObject* object);
  static bool Accepts(const Collider* collider, LayerMask mask, QueryTriggers triggers, const Collider* ignore = nullptr);

 private:
  friend class Collider;
  void Register(Collider& c);
  void Unregister(Collider& c);
  void QueueSync(Collider& c);
  void Sync(Collider& c);
  void SyncPending();
  static constexpr size_t kRebalanceAfter = 256;

  World& owner_;
  std::unique_ptr<btCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btOverlappingPairCache> pairs_;  // keeps none: nothing here uses contacts
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btCollisionWorld> world_;
  ColliderIndex index_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> pendingSync_;
  uint64_t nextSerial_ = 1;
  size_t insertedSinceRebalance_ = 0;
};

}  // namespace platform
