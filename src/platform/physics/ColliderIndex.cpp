#include "platform/physics/ColliderIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>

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

float SqrDistanceToBox(Vector3 p, Vector3 min, Vector3 max) {
  float dx = std::max(std::max(min.x - p.x, 0.f), p.x - max.x);
  float dy = std::max(std::max(min.y - p.y, 0.f), p.y - max.y);
  float dz = std::max(std::max(min.z - p.z, 0.f), p.z - max.z);
  return dx * dx + dy * dy + dz * dz;
}

/// Whether the ray (with its direction's inverse) meets the box before `length`.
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
  Id id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<Id>(records_.size());
    records_.emplace_back();
  }
  Record& r = records_[id];
  r = Record{};
  r.collider = collider;
  r.serial = serial;
  r.live = true;
  return id;
}

void ColliderIndex::Remove(Id id) {
  Detach(id);
  records_[id] = Record{};
  free_.push_back(id);
}

void ColliderIndex::Place(Id id, int layer, const WorldShape& shape, bool trigger) {
  Record& r = records_[id];
  r.shape = shape;
  r.trigger = trigger;
  shape.Bounds(r.min, r.max);
  if (r.layer == layer && r.cell != kLarge && FitsGrid(r)) {
    Layer& l = layers_[layer];
    Vector3 c = (r.min + r.max) * 0.5f;
    int cx = CellOf(c.x) - l.x0, cz = CellOf(c.z) - l.z0;
    if (cx >= 0 && cz >= 0 && cx < l.nx && cz < l.nz && cz * l.nx + cx == r.cell) {
      // Still in its cell: only its reach may have grown.
      l.reach = std::max({l.reach, (r.max.x - r.min.x) * 0.5f, (r.max.z - r.min.z) * 0.5f});
      return;
    }
  }
  Detach(id);
  r.layer = layer;
  Attach(id);
}

void ColliderIndex::Unplace(Id id) { Detach(id); }

bool ColliderIndex::FitsGrid(const Record& r) const {
  Vector3 c = (r.min + r.max) * 0.5f;
  return (r.max.x - r.min.x) * 0.5f <= kLargestGridded && (r.max.z - r.min.z) * 0.5f <= kLargestGridded &&
         std::fabs(c.x) <= kFarthestGridded && std::fabs(c.z) <= kFarthestGridded;
}

void ColliderIndex::Attach(Id id) {
  Record& r = records_[id];
  Layer& l = layers_[r.layer];
  InsertBySerial(l.all, id, records_);
  if (!FitsGrid(r)) {
    r.cell = kLarge;
    InsertBySerial(l.large, id, records_);
    return;
  }
  Vector3 c = (r.min + r.max) * 0.5f;
  int cx = CellOf(c.x), cz = CellOf(c.z);
  GrowGrid(l, cx, cz);
  r.cell = (cz - l.z0) * l.nx + (cx - l.x0);
  InsertBySerial(l.cells[static_cast<size_t>(r.cell)], id, records_);
  l.reach = std::max({l.reach, (r.max.x - r.min.x) * 0.5f, (r.max.z - r.min.z) * 0.5f});
}

void ColliderIndex::Detach(Id id) {
  Record& r = records_[id];
  if (r.layer == kNone) return;
  Layer& l = layers_[r.layer];
  EraseBySerial(l.all, id, records_);
  if (r.cell == kLarge) EraseBySerial(l.large, id, records_);
  else if (r.cell >= 0) EraseBySerial(l.cells[static_cast<size_t>(r.cell)], id, records_);
  r.layer = kNone;
  r.cell = kNone;
}

void ColliderIndex::GrowGrid(Layer& l, int cx, int cz) {
  if (l.nx > 0 && cx >= l.x0 && cz >= l.z0 && cx < l.x0 + l.nx && cz < l.z0 + l.nz) return;
  int x0 = l.nx ? std::min(l.x0, cx) : cx, z0 = l.nz ? std::min(l.z0, cz) : cz;
  int x1 = l.nx ? std::max(l.x0 + l.nx - 1, cx) : cx, z1 = l.nz ? std::max(l.z0 + l.nz - 1, cz) : cz;
  // Snap outwards to whole blocks so the next few steps outside stay inside.
  auto down = [](int v) { return static_cast<int>(std::floor(static_cast<float>(v) / kGrowCells)) * kGrowCells; };
  x0 = down(x0);
  z0 = down(z0);
  x1 = down(x1) + kGrowCells - 1;
  z1 = down(z1) + kGrowCells - 1;
  std::vector<std::vector<Id>> cells(static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1));
  const int nx = x1 - x0 + 1;
  for (int z = 0; z < l.nz; ++z)
    for (int x = 0; x < l.nx; ++x) {
      auto& from = l.cells[static_cast<size_t>(z * l.nx + x)];
      int index = (z + l.z0 - z0) * nx + (x + l.x0 - x0);
      for (Id id : from) records_[id].cell = index;
      cells[static_cast<size_t>(index)] = std::move(from);
    }
  l.cells = std::move(cells);
  l.x0 = x0;
  l.z0 = z0;
  l.nx = nx;
  l.nz = z1 - z0 + 1;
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

template <class Visit>
bool ColliderIndex::WalkLayer(const Layer& l, Vector3 min, Vector3 max, Visit&& visit) const {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  if (l.nx > 0) {
    float reach = l.reach;
    x0 = std::max(CellOf(min.x - reach) - l.x0, 0);
    z0 = std::max(CellOf(min.z - reach) - l.z0, 0);
    x1 = std::min(CellOf(max.x + reach) - l.x0, l.nx - 1);
    z1 = std::min(CellOf(max.z + reach) - l.z0, l.nz - 1);
  }
  const size_t cells = x1 >= x0 && z1 >= z0 ? static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1) : 0;
  if (l.all.size() <= kListWalk || l.all.size() <= cells) {
    for (Id id : l.all)
      if (visit(id)) return true;
    return false;
  }
  for (Id id : l.large)
    if (visit(id)) return true;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      for (Id id : l.cells[static_cast<size_t>(z * l.nx + x)])
        if (visit(id)) return true;
  return false;
}

int ColliderIndex::Overlap(Vector3 center, float radius, std::span<Collider*> out, LayerMask mask,
                           QueryTriggers triggers, float* distances) {
  const float sqrRadius = radius * radius;
  const Vector3 reach{radius, radius, radius};
  size_t count = 0;
  auto visit = [&](Id id) {
    const Record& r = records_[id];
    if (!Accepts(r.trigger, triggers) || SqrDistanceToBox(center, r.min, r.max) > sqrRadius) return false;
    float sqrDistance = (r.shape.ClosestPoint(center) - center).SqrMagnitude();
    if (sqrDistance > sqrRadius) return false;
    if (distances) distances[count] = std::sqrt(sqrDistance);
    out[count++] = r.collider;
    return count == out.size();
  };
  for (LayerMask m = mask; m; m &= m - 1) {
    const Layer& l = layers_[std::countr_zero(m)];
    if (!l.all.empty() && WalkLayer(l, center - reach, center + reach, visit)) break;
  }
  return static_cast<int>(count);
}

Collider* ColliderIndex::Raycast(Vector3 origin, Vector3 direction, float length, LayerMask mask,
                                 QueryTriggers triggers, float& distance, Vector3& normal) {
  const Vector3 end = origin + direction * length;
  const Vector3 min = Vector3::Min(origin, end), max = Vector3::Max(origin, end);
  const Vector3 inverse{1.f / direction.x, 1.f / direction.y, 1.f / direction.z};
  Collider* hit = nullptr;
  float best = length;
  auto visit = [&](Id id) {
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
  for (LayerMask m = mask; m; m &= m - 1) {
    const Layer& l = layers_[std::countr_zero(m)];
    if (!l.all.empty()) WalkLayer(l, min, max, visit);
  }
  distance = best;
  return hit;
}

}  // namespace platform
