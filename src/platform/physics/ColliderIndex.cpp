#include "platform/physics/ColliderIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Component.h"
#include "platform/core/Slots.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {

// Layers with no more colliders than this are walked as a list: cheaper than their cells.
constexpr size_t kListWalk = 8;
// Records whose half size exceeds this, or whose centre lies farther out, are kept in the
// layer's list of large ones; the grid then stays small and its reach short.
constexpr float kLargestGridded = 2 * ColliderIndex::kCellSize;
constexpr float kFarthestGridded = 512.f;
// A grid grows by whole blocks of cells, so units walking about rarely make it grow.
constexpr int kGrowCells = 8;

int CellOf(float v) { return static_cast<int>(std::floor(v / ColliderIndex::kCellSize)); }

/// Whether the ray (with its direction's inverse) meets the box before `length`.
inline float SqrDistanceToBox(Vector3 p, Vector3 min, Vector3 max) {
  float dx = std::max(std::max(min.x - p.x, 0.f), p.x - max.x);
  float dy = std::max(std::max(min.y - p.y, 0.f), p.y - max.y);
  float dz = std::max(std::max(min.z - p.z, 0.f), p.z - max.z);
  return dx * dx + dy * dy + dz * dz;
}

bool RayMeetsBox(Vector3 o, Vector3 inverse, Vector3 min, Vector3 max, float length) {
  float t0 = 0.f, t1 = length;
  const float oa[3] = {o.x, o.y, o.z}, ia[3] = {inverse.x, inverse.y, inverse.z};
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  for (int i = 0; i < 3; ++i) {
    if (std::isinf(ia[i])) {
      if (oa[i] < lo[i] || oa[i] > hi[i]) return false;
      continue;
    }
    float a = (lo[i] - oa[i]) * ia[i], b = (hi[i] - oa[i]) * ia[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  return true;
}

bool Accepts(bool trigger, QueryTriggers triggers) { return triggers == QueryTriggers::Include || !trigger; }

}  // namespace

ColliderIndex::Id ColliderIndex::Add(Collider* collider, uint64_t serial) {
  Id id = TakeSlot(records_, free_);
  Record& r = records_[id];
  r = Record{};
  r.collider = collider;
  r.serial = serial;
  return id;
}

void ColliderIndex::Remove(Id id) {
  Detach(id);
  records_[id] = Record{};
  free_.push_back(id);
}

bool ColliderIndex::FitsGrid(const Record& r) {
  Vector3 c = (r.min + r.max) * 0.5f;
  return (r.max.x - r.min.x) * 0.5f <= kLargestGridded && (r.max.z - r.min.z) * 0.5f <= kLargestGridded &&
         std::fabs(c.x) <= kFarthestGridded && std::fabs(c.z) <= kFarthestGridded;
}

void ColliderIndex::Place(Id id, int layer, const WorldShape& shape, bool trigger, Ref<Component> owner) {
  Record& r = records_[id];
  r.owner = owner;
  r.shape = shape;
  r.trigger = trigger;
  shape.Bounds(r.min, r.max);
  if (r.layer == layer && !r.large && FitsGrid(r)) {
    Vector3 c = (r.min + r.max) * 0.5f;
    if (CellOf(c.x) == r.cx && CellOf(c.z) == r.cz) {
      // Still in its cell: its bounds are rewritten where they lie.
      Layer& l = layers_[layer];
      l.reach = std::max({l.reach, (r.max.x - r.min.x) * 0.5f, (r.max.z - r.min.z) * 0.5f});
      if (!l.stale) l.packed[r.packed] = {r.min.x, r.min.z, r.max.x, r.max.z, r.min.y, r.max.y, id};
      return;
    }
  }
  Detach(id);
  r.layer = layer;
  Attach(id);
}

void ColliderIndex::Unplace(Id id) { Detach(id); }

void ColliderIndex::Attach(Id id) {
  Record& r = records_[id];
  Layer& l = layers_[r.layer];
  InsertBySerial(l.all, id, records_);
  r.large = !FitsGrid(r);
  if (r.large) {
    InsertBySerial(l.large, id, records_);
    return;
  }
  Vector3 c = (r.min + r.max) * 0.5f;
  r.cx = CellOf(c.x);
  r.cz = CellOf(c.z);
  l.stale = true;
}

void ColliderIndex::Detach(Id id) {
  Record& r = records_[id];
  if (r.layer == kNone) return;
  Layer& l = layers_[r.layer];
  EraseBySerial(l.all, id, records_);
  if (r.large) EraseBySerial(l.large, id, records_);
  else l.stale = true;
  r.layer = kNone;
  r.large = false;
}

void ColliderIndex::Build(Layer& l) {
  l.stale = false;
  l.packed.clear();
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  float reach = 0;
  bool any = false;
  for (Id id : l.all) {
    const Record& r = records_[id];
    if (r.large) continue;
    if (!any) x0 = x1 = r.cx, z0 = z1 = r.cz, any = true;
    x0 = std::min(x0, r.cx), x1 = std::max(x1, r.cx), z0 = std::min(z0, r.cz), z1 = std::max(z1, r.cz);
    reach = std::max({reach, (r.max.x - r.min.x) * 0.5f, (r.max.z - r.min.z) * 0.5f});
  }
  l.x0 = x0, l.z0 = z0, l.nx = any ? x1 - x0 + 1 : 0, l.nz = any ? z1 - z0 + 1 : 0;
  l.reach = reach;
  const size_t cells = static_cast<size_t>(l.nx) * static_cast<size_t>(l.nz);
  // Counting sort by cell; `all` is by serial, so each cell keeps serial order.
  scratch_.assign(cells + 1, 0);
  for (Id id : l.all)
    if (const Record& r = records_[id]; !r.large) ++scratch_[static_cast<size_t>((r.cz - z0) * l.nx + (r.cx - x0)) + 1];
  for (size_t c = 1; c <= cells; ++c) scratch_[c] += scratch_[c - 1];
  l.cellStart.assign(scratch_.begin(), scratch_.end());
  l.packed.resize(any ? scratch_[cells] : 0);
  for (Id id : l.all) {
    Record& r = records_[id];
    if (r.large) continue;
    r.packed = scratch_[static_cast<size_t>((r.cz - z0) * l.nx + (r.cx - x0))]++;
    l.packed[r.packed] = {r.min.x, r.min.z, r.max.x, r.max.z, r.min.y, r.max.y, id};
  }
}

void ColliderIndex::InsertBySerial(std::vector<Id>& list, Id id, const std::vector<Record>& records) {
  uint64_t serial = records[id].serial;
  auto it = list.end();
  while (it != list.begin() && records[*(it - 1)].serial > serial) --it;  // new ones come last
  list.insert(it, id);
}

void ColliderIndex::EraseBySerial(std::vector<Id>& list, Id id, const std::vector<Record>& records) {
  uint64_t serial = records[id].serial;
  auto it = std::lower_bound(list.begin(), list.end(), serial,
                             [&](Id a, uint64_t s) { return records[a].serial < s; });
  if (it != list.end() && *it == id) list.erase(it);
}

/// Visits the layer's colliders whose bounds `meets` accepts, among those that can reach the
/// box [min, max], in the documented order, until `visit` says stop; true when it did.
template <class Meets, class Visit>
bool ColliderIndex::WalkLayer(Layer& l, Vector3 min, Vector3 max, Meets&& meets, Visit&& visit) {
  if (l.all.size() <= kListWalk) {
    for (Id id : l.all)
      if (const Record& r = records_[id]; meets(r.min, r.max) && visit(id)) return true;
    return false;
  }
  for (Id id : l.large)
    if (const Record& r = records_[id]; meets(r.min, r.max) && visit(id)) return true;
  if (l.stale) Build(l);
  if (l.nx == 0) return false;
  const int xa = std::max(CellOf(min.x - l.reach) - l.x0, 0), xb = std::min(CellOf(max.x + l.reach) - l.x0, l.nx - 1);
  const int za = std::max(CellOf(min.z - l.reach) - l.z0, 0), zb = std::min(CellOf(max.z + l.reach) - l.z0, l.nz - 1);
  if (xa > xb) return false;
  for (int z = za; z <= zb; ++z) {
    // The cells xa..xb of a row are one run of the packed array.
    const uint32_t to = l.cellStart[static_cast<size_t>(z * l.nx + xb) + 1];
    for (uint32_t i = l.cellStart[static_cast<size_t>(z * l.nx + xa)]; i < to; ++i) {
      const Packed& p = l.packed[i];
      if (meets(Vector3{p.minX, p.minY, p.minZ}, Vector3{p.maxX, p.maxY, p.maxZ}) && visit(p.id)) return true;
    }
  }
  return false;
}

template <class Emit>
int ColliderIndex::OverlapInto(Vector3 center, float radius, size_t capacity, LayerMask mask, QueryTriggers triggers,
                               Emit&& emit) {
  const float sqrRadius = radius * radius;
  const Vector3 reach{radius, radius, radius};
  size_t count = 0;
  // The walk holds each collider's bounds against the sphere; the shape's distance decides.
  auto visit = [&](Id id) __attribute__((always_inline)) {
    const Record& r = records_[id];
    if (!Accepts(r.trigger, triggers)) return false;
    float distance = r.shape.Distance(center);
    if (distance > radius) return false;
    emit(count++, r, distance);
    return count == capacity;
  };
  auto meets = [&](Vector3 min, Vector3 max) { return SqrDistanceToBox(center, min, max) <= sqrRadius; };
  for (LayerMask m = mask; m; m &= m - 1) {
    Layer& l = layers_[std::countr_zero(m)];
    if (!l.all.empty() && WalkLayer(l, center - reach, center + reach, meets, visit)) break;
  }
  return static_cast<int>(count);
}

int ColliderIndex::Overlap(Vector3 center, float radius, std::span<Collider*> out, LayerMask mask,
                           QueryTriggers triggers) {
  return OverlapInto(center, radius, out.size(), mask, triggers,
                     [&](size_t i, const Record& r, float) { out[i] = r.collider; });
}

int ColliderIndex::Overlap(Vector3 center, float radius, std::span<Hit> out, LayerMask mask, QueryTriggers triggers) {
  return OverlapInto(center, radius, out.size(), mask, triggers, [&](size_t i, const Record& r, float distance) {
    out[i] = {r.collider, r.owner.Get(), distance};
  });
}

Collider* ColliderIndex::Raycast(Vector3 origin, Vector3 direction, float length, LayerMask mask,
                                 QueryTriggers triggers, float& distance, Vector3& normal) {
  const Vector3 end = origin + direction * length;
  const Vector3 inverse{1.f / direction.x, 1.f / direction.y, 1.f / direction.z};
  Collider* hit = nullptr;
  float best = length;
  auto visit = [&](Id id) __attribute__((always_inline)) {
    const Record& r = records_[id];
    if (!Accepts(r.trigger, triggers) || !RayMeetsBox(origin, inverse, r.min, r.max, best)) return false;
    float t = 0;
    Vector3 n;
    if (r.shape.Raycast(origin, direction, best, t, n) && (!hit || t < best)) {
      hit = r.collider;
      best = t;
      normal = n;
    }
    return false;
  };
  // A long ray is cut into pieces a cell long, so each piece's box holds only the cells the ray
  // crosses rather than the whole box of the ray.
  const int pieces = std::clamp(static_cast<int>(length / kCellSize) + 1, 1, 256);
  for (LayerMask m = mask; m; m &= m - 1) {
    Layer& l = layers_[std::countr_zero(m)];
    if (l.all.empty()) continue;
    const int n = l.all.size() <= kListWalk ? 1 : pieces;
    for (int i = 0; i < n; ++i) {
      float t0 = length * static_cast<float>(i) / static_cast<float>(n);
      float t1 = length * static_cast<float>(i + 1) / static_cast<float>(n);
      if (hit && t0 > best) break;  // nothing farther on can be nearer
      Vector3 a = origin + direction * t0, b = i + 1 == n ? end : origin + direction * t1;
      Vector3 lo = Vector3::Min(a, b), hi = Vector3::Max(a, b);
      auto meets = [&](Vector3 min, Vector3 max) {
        return !(max.x < lo.x || min.x > hi.x || max.z < lo.z || min.z > hi.z || max.y < lo.y || min.y > hi.y);
      };
      WalkLayer(l, lo, hi, meets, visit);
    }
  }
  distance = best;
  return hit;
}

}  // namespace platform
