#include "platform/physics/CharacterBody.h"

#include <btBulletCollisionCommon.h>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {

// How many times one move may be deflected by a surface before it gives up.
constexpr int kSlideIterations = 4;
// Distance kept from surfaces so the next sweep does not start touching.
constexpr float kSkin = 0.01f;
constexpr float kMinimumStep = 1e-5f;

btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

/// Nearest blocking surface along a sweep. Surfaces the motion runs along or away from (the
/// ground under a walking character) do not block.
struct SlideSweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SlideSweepCallback(const btVector3& from, const btVector3& to, const Collider* self, btVector3 direction)
      : ClosestConvexResultCallback(from, to), self(self), direction(direction) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return PhysicsWorld::Accepts(PhysicsWorld::ColliderOf(object), kAllLayers, QueryTriggers::Ignore, self);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                     : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (n.dot(direction) >= -1e-4f) return 1;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  const Collider* self;
  btVector3 direction;
};

}  // namespace

void CharacterBody::OnDeactivate() {
  velocity_ = Vector3::Zero();
  CapsuleCollider::OnDeactivate();
}

void CharacterBody::Move(Vector3 displacement) {
  velocity_ = Vector3::Zero();
  if (!IsActiveAndEnabled() || !displacement.IsFinite()) return;
  Entity& e = GetEntity();
  Vector3 start = WorldCenter();
  if (!start.IsFinite()) return;

  PhysicsWorld& physics = GetWorld().Service<PhysicsWorld>();
  physics.SyncTransforms();
  Vector3 dims = WorldDimensions(e.LossyScale());
  btCapsuleShape shape(std::max(dims.x, 1e-4f), 2.f * dims.y);
  Quaternion r = e.Rotation();
  btQuaternion rotation(r.x, r.y, r.z, r.w);

  Vector3 position = start;
  Vector3 remaining = displacement;
  for (int i = 0; i < kSlideIterations && remaining.Magnitude() > kMinimumStep; ++i) {
    float length = remaining.Magnitude();
    Vector3 dir = remaining / length;
    btTransform from(rotation, ToBt(position)), to(rotation, ToBt(position + remaining));
    SlideSweepCallback cb(from.getOrigin(), to.getOrigin(), this, ToBt(dir));
    physics.BulletWorld().convexSweepTest(&shape, from, to, cb, 0.f);
    if (!cb.hasHit()) {
      position += remaining;
      break;
    }
    float travel = std::max(cb.m_closestHitFraction * length - kSkin, 0.f);
    position += dir * travel;
    // Slide: what is left of the move, less its part into the surface.
    Vector3 n = FromBt(cb.m_hitNormalWorld).Normalized();
    remaining = dir * (length - travel);
    remaining -= n * Vector3::Dot(remaining, n);
  }

  e.SetPosition(e.Position() + (position - start));
  float dt = GetWorld().GetTime().DeltaTime();
  velocity_ = dt > 0.f ? (position - start) / dt : Vector3::Zero();
}

}  // namespace platform
