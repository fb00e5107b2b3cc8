#include "platform/physics/ColliderIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/Entity.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {

namespace {

// Grid bounds snap outwards to this, so units walking about rarely make a grid grow.
constexpr float kBoundsStep = 32.f;
// Beyond this a collider is kept in the large list: grid arithmetic stays in a sane range.
constexpr float kFarthestGridded = 1e6f;

/// floor((v - origin) / cell), clamped to [0, n - 1] before converting (v may be far away).
int CellOf(float v, float origin, float cell, int n) {
  // Clamped while still a float; then truncation is the floor, as it is never negative.
  float f = Clamp((v - origin) / cell, 0.f, static_cast<float>(n - 1));
  return static_cast<int>(f);
}

float SqrDistanceToBox(Vector3 p, Vector3 min, Vector3 max) {
  float dx = std::max({min.x - p.x, 0.f, p.x - max.x});
  float dy = std::max({min.y - p.y, 0.f, p.y - max.y});
  float dz = std::max({min.z - p.z, 0.f, p.z - max.z});
  return dx * dx + dy * dy + dz * dz;
}

/// Whether the ray meets the box before `length`.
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

template <class Fn> void ForEachLayer(LayerMask mask, Fn&& fn) {
  while (mask) {
    int layer = std::countr_zero(mask);
    mask &= mask - 1;
    if (fn(layer)) return;
  }
}

}  // namespace

struct ColliderIndex::OverlapQuery {
  Vector3 center;
  float radius, sqrRadius;
  std::span<Collider*> out;
  size_t count = 0;
  LayerMask mask;
  QueryTriggers triggers;
  uint32_t stamp;
  std::vector<Record>& records;
  std::vector<Collider*>& stale;

  /// True when the buffer is full.
  bool Visit(const Entry& e) {
    if (SqrDistanceToBox(center, e.min, e.max) > sqrRadius) return false;
    Record& r = records[e.id];
    if (r.stamp == stamp) return false;
    r.stamp = stamp;
    int layer = r.entity->Layer();
    if (layer != r.grid / 2) stale.push_back(r.collider);
    if (!(mask & LayerTable::Bit(layer))) return false;
    if (triggers == QueryTriggers::Ignore && r.collider->IsTrigger()) return false;
    if ((r.collider->SyncedClosestPoint(center) - center).SqrMagnitude() > sqrRadius) return false;
    out[count++] = r.collider;
    return count == out.size();
  }
};

struct ColliderIndex::RayQuery {
  Vector3 origin, direction, inverse;
  float best;
  LayerMask mask;
  QueryTriggers triggers;
  uint32_t stamp;
  std::vector<Record>& records;
  std::vector<Collider*>& stale;
  Collider* hit = nullptr;
  Vector3 normal;

  void Visit(const Entry& e) {
    if (!RayMeetsBox(origin, inverse, e.min, e.max, best)) return;
    Record& r = records[e.id];
    if (r.stamp == stamp) return;
    r.stamp = stamp;
    int layer = r.entity->Layer();
    if (layer != r.grid / 2) stale.push_back(r.collider);
    if (!(mask & LayerTable::Bit(layer))) return;
    if (triggers == QueryTriggers::Ignore && r.collider->IsTrigger()) return;
    float t = 0;
    Vector3 n;
    if (r.collider->SyncedRaycast(origin, direction, best, t, n) && (!hit || t < best)) {
      hit = r.collider;
      best = t;
      normal = n;
    }
  }
};

bool ColliderIndex::Grid::Covers(Vector3 min, Vector3 max) const {
  return nx > 0 && min.x >= ox && min.z >= oz && max.x < ox + static_cast<float>(nx) * cell &&
         max.z < oz + static_cast<float>(nz) * cell;
}

ColliderIndex::Id ColliderIndex::Add(Collider* collider, const Entity* entity, uint64_t serial) {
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
  r.entity = entity;
  r.serial = serial;
  r.live = true;
  return id;
}

void ColliderIndex::Remove(Id id) {
  Detach(id);
  records_[id] = Record{};
  free_.push_back(id);
}

void ColliderIndex::Unplace(Id id) { Detach(id); }

void ColliderIndex::Place(Id id, int layer, Vector3 min, Vector3 max, bool moved) {
  Record& r = records_[id];
  r.moved = r.moved || moved;
  int grid = GridOf(layer, r.moved);
  if (r.grid != grid) {
    Detach(id);
    r.min = min;
    r.max = max;
    Insert(id, grid);
    return;
  }
  // Same grid: only a change of cells costs anything.
  Grid& g = grids_[grid];
  bool wasLarge = r.x1 < r.x0;
  r.min = min;
  r.max = max;
  float far = std::max({std::fabs(min.x), std::fabs(max.x), std::fabs(min.z), std::fabs(max.z)});
  bool large = max.x - min.x > kMaxSpanCells * kCellSize || max.z - min.z > kMaxSpanCells * kCellSize ||
               far > kFarthestGridded;
  if (large && wasLarge) {
    UpdateBounds(g.large, id, min, max);
    return;
  }
  if (!large && !wasLarge && g.Covers(min, max)) {
    int x0, z0, x1, z1;
    CellRange(g, min, max, x0, z0, x1, z1);
    if (x0 == r.x0 && z0 == r.z0 && x1 == r.x1 && z1 == r.z1) {
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) UpdateBounds(g.cells[static_cast<size_t>(z) * g.nx + x], id, min, max);
      return;
    }
  }
  RemoveFromCells(g, id);
  AddToCells(g, id);
}

void ColliderIndex::Insert(Id id, int grid) {
  Grid& g = grids_[grid];
  Record& r = records_[id];
  r.grid = static_cast<int8_t>(grid);
  r.member = static_cast<uint32_t>(g.members.size());
  g.members.push_back(id);
  int layer = grid / 2;
  if (layerCount_[layer]++ == 0) occupied_ |= LayerTable::Bit(layer);
  AddToCells(g, id);
}

void ColliderIndex::Detach(Id id) {
  Record& r = records_[id];
  if (r.grid < 0) return;
  Grid& g = grids_[r.grid];
  RemoveFromCells(g, id);
  Id last = g.members.back();
  g.members[r.member] = last;
  records_[last].member = r.member;
  g.members.pop_back();
  int layer = r.grid / 2;
  if (--layerCount_[layer] == 0) occupied_ &= ~LayerTable::Bit(layer);
  r.grid = -1;
}

void ColliderIndex::CellRange(const Grid& g, Vector3 min, Vector3 max, int& x0, int& z0, int& x1, int& z1) const {
  x0 = CellOf(min.x, g.ox, g.cell, g.nx);
  x1 = CellOf(max.x, g.ox, g.cell, g.nx);
  z0 = CellOf(min.z, g.oz, g.cell, g.nz);
  z1 = CellOf(max.z, g.oz, g.cell, g.nz);
}

void ColliderIndex::AddToCells(Grid& g, Id id) {
  Record& r = records_[id];
  float far = std::max({std::fabs(r.min.x), std::fabs(r.max.x), std::fabs(r.min.z), std::fabs(r.max.z)});
  if (r.max.x - r.min.x > kMaxSpanCells * kCellSize || r.max.z - r.min.z > kMaxSpanCells * kCellSize ||
      far > kFarthestGridded) {
    r.x0 = 0;
    r.x1 = -1;
    InsertBySerial(g.large, id);
    return;
  }
  if (!g.Covers(r.min, r.max)) {
    Grow(g, r.min, r.max);  // files every member again, this one included
    return;
  }
  CellRange(g, r.min, r.max, r.x0, r.z0, r.x1, r.z1);
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      size_t cell = static_cast<size_t>(z) * g.nx + x;
      InsertBySerial(g.cells[cell], id);
      g.filled[cell] = 1;
    }
}

void ColliderIndex::RemoveFromCells(Grid& g, Id id) {
  Record& r = records_[id];
  if (r.x1 < r.x0) {
    EraseKeepingOrder(g.large, id);
    return;
  }
  for (int z = r.z0; z <= r.z1; ++z)
    for (int x = r.x0; x <= r.x1; ++x) {
      size_t cell = static_cast<size_t>(z) * g.nx + x;
      EraseKeepingOrder(g.cells[cell], id);
      g.filled[cell] = !g.cells[cell].empty();
    }
  r.x0 = 0;
  r.x1 = -1;
}

void ColliderIndex::InsertBySerial(std::vector<Entry>& list, Id id) {
  // Mostly the newest registration: scan from the back.
  const Record& r = records_[id];
  auto it = list.end();
  while (it != list.begin() && records_[(it - 1)->id].serial > r.serial) --it;
  list.insert(it, Entry{r.min, r.max, id});
}

void ColliderIndex::EraseKeepingOrder(std::vector<Entry>& list, Id id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
  if (it != list.end()) list.erase(it);
}

void ColliderIndex::UpdateBounds(std::vector<Entry>& list, Id id, Vector3 min, Vector3 max) {
  for (Entry& e : list)
    if (e.id == id) {
      e.min = min;
      e.max = max;
      return;
    }
}

void ColliderIndex::Grow(Grid& g, Vector3 min, Vector3 max) {
  float x0 = min.x, z0 = min.z, x1, z1;
  if (g.nx > 0) {
    x0 = std::min(x0, g.ox);
    z0 = std::min(z0, g.oz);
  }
  // Snapped outwards; the far edges lie strictly beyond the bounds, which Covers asks for.
  x0 = std::floor(x0 / kBoundsStep) * kBoundsStep;
  z0 = std::floor(z0 / kBoundsStep) * kBoundsStep;
  x1 = (std::floor(max.x / kBoundsStep) + 1) * kBoundsStep;
  z1 = (std::floor(max.z / kBoundsStep) + 1) * kBoundsStep;
  if (g.nx > 0) {
    x1 = std::max(x1, g.ox + static_cast<float>(g.nx) * g.cell);
    z1 = std::max(z1, g.oz + static_cast<float>(g.nz) * g.cell);
  }
  float cell = kCellSize;
  while ((x1 - x0) / cell > kMaxCellsPerAxis || (z1 - z0) / cell > kMaxCellsPerAxis) cell *= 2;
  g.ox = x0;
  g.oz = z0;
  g.cell = cell;
  g.nx = static_cast<int>(std::ceil((x1 - x0) / cell));
  g.nz = static_cast<int>(std::ceil((z1 - z0) / cell));
  g.cells.assign(static_cast<size_t>(g.nx) * g.nz, {});
  g.filled.assign(g.cells.size(), 0);
  g.large.clear();
  for (Id member : g.members) {
    records_[member].x0 = 0;
    records_[member].x1 = -1;
    AddToCells(g, member);
  }
}

uint32_t ColliderIndex::NextStamp() {
  if (++stamp_ == 0) {
    for (Record& r : records_) r.stamp = 0;
    stamp_ = 1;
  }
  return stamp_;
}

template <class Q> bool ColliderIndex::WalkDisk(const Grid& g, Q& q) {
  if (g.members.empty()) return false;
  for (const Entry& e : g.large)
    if (q.Visit(e)) return true;
  if (g.nx == 0) return false;
  // Rows the disk reaches, and in each the cells under its chord; a hair wider for rounding.
  const float r = q.radius * 1.0001f + 1e-4f;
  const Vector3 c = q.center;
  const float right = g.ox + static_cast<float>(g.nx) * g.cell, top = g.oz + static_cast<float>(g.nz) * g.cell;
  if (c.x + r < g.ox || c.x - r > right || c.z + r < g.oz || c.z - r > top) return false;
  int zlo = CellOf(c.z - r, g.oz, g.cell, g.nz), zhi = CellOf(c.z + r, g.oz, g.cell, g.nz);
  for (int z = zlo; z <= zhi; ++z) {
    float rowLow = g.oz + static_cast<float>(z) * g.cell, rowHigh = rowLow + g.cell;
    float dz = c.z < rowLow ? rowLow - c.z : (c.z > rowHigh ? c.z - rowHigh : 0.f);
    if (dz > r) continue;
    float half = std::sqrt(r * r - dz * dz);
    if (c.x + half < g.ox || c.x - half > right) continue;
    int xlo = CellOf(c.x - half, g.ox, g.cell, g.nx), xhi = CellOf(c.x + half, g.ox, g.cell, g.nx);
    const size_t row = static_cast<size_t>(z) * g.nx;
    for (int x = xlo; x <= xhi; ++x) {
      if (!g.filled[row + x]) continue;
      for (const Entry& e : g.cells[row + x])
        if (q.Visit(e)) return true;
    }
  }
  return false;
}

template <class Q> void ColliderIndex::WalkRay(const Grid& g, Q& q) {
  if (g.members.empty()) return;
  for (const Entry& e : g.large) q.Visit(e);
  if (g.nx == 0) return;
  const Vector3 o = q.origin, d = q.direction;
  const float right = g.ox + static_cast<float>(g.nx) * g.cell, top = g.oz + static_cast<float>(g.nz) * g.cell;
  // The part of the ray over the grid.
  float t0 = 0.f, t1 = q.best;
  const float oa[2] = {o.x, o.z}, da[2] = {d.x, d.z}, lo[2] = {g.ox, g.oz}, hi[2] = {right, top};
  for (int i = 0; i < 2; ++i) {
    if (da[i] == 0.f) {
      if (oa[i] < lo[i] || oa[i] > hi[i]) return;
      continue;
    }
    float a = (lo[i] - oa[i]) / da[i], b = (hi[i] - oa[i]) / da[i];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1) return;
  // Cell by cell in the order the ray crosses them; a cell entered beyond the best hit so far
  // holds nothing nearer.
  Vector3 p = o + d * t0;
  int ix = CellOf(p.x, g.ox, g.cell, g.nx), iz = CellOf(p.z, g.oz, g.cell, g.nz);
  const int sx = d.x > 0.f ? 1 : (d.x < 0.f ? -1 : 0), sz = d.z > 0.f ? 1 : (d.z < 0.f ? -1 : 0);
  float nextX = sx ? (g.ox + static_cast<float>(ix + (sx > 0)) * g.cell - o.x) / d.x : INFINITY;
  float nextZ = sz ? (g.oz + static_cast<float>(iz + (sz > 0)) * g.cell - o.z) / d.z : INFINITY;
  const float stepX = sx ? g.cell / std::fabs(d.x) : INFINITY, stepZ = sz ? g.cell / std::fabs(d.z) : INFINITY;
  float entered = t0;
  for (;;) {
    size_t cell = static_cast<size_t>(iz) * g.nx + ix;
    if (g.filled[cell])
      for (const Entry& e : g.cells[cell]) q.Visit(e);
    if (nextX < nextZ) {
      entered = nextX;
      ix += sx;
      nextX += stepX;
      if (ix < 0 || ix >= g.nx) return;
    } else {
      entered = nextZ;
      iz += sz;
      nextZ += stepZ;
      if (iz < 0 || iz >= g.nz) return;
    }
    if (entered > t1 || entered > q.best) return;
  }
}

int ColliderIndex::Overlap(Vector3 center, float radius, std::span<Collider*> out, LayerMask mask,
                           QueryTriggers triggers) {
  if (out.empty() || mask == 0) return 0;
  OverlapQuery q{center, radius, radius * radius, out, 0, mask, triggers, NextStamp(), records_, stale_};
  auto walkLayer = [&](int layer) {
    return WalkDisk(grids_[GridOf(layer, false)], q) || WalkDisk(grids_[GridOf(layer, true)], q);
  };
  bool full = false;
  ForEachLayer(mask & occupied_, [&](int layer) { return full = walkLayer(layer); });
  // Colliders filed under other layers count only if their entity has joined the mask since.
  if (!full) ForEachLayer(occupied_ & ~mask, walkLayer);
  return static_cast<int>(q.count);
}

Collider* ColliderIndex::Raycast(Vector3 origin, Vector3 direction, float length, LayerMask mask,
                                 QueryTriggers triggers, float& distance, Vector3& normal) {
  if (mask == 0) return nullptr;
  Vector3 inverse{1.f / direction.x, 1.f / direction.y, 1.f / direction.z};
  RayQuery q{origin, direction, inverse, length, mask, triggers, NextStamp(), records_, stale_};
  auto walkLayer = [&](int layer) {
    WalkRay(grids_[GridOf(layer, false)], q);
    WalkRay(grids_[GridOf(layer, true)], q);
    return false;
  };
  ForEachLayer(mask & occupied_, walkLayer);
  ForEachLayer(occupied_ & ~mask, walkLayer);
  if (!q.hit) return nullptr;
  distance = q.best;
  normal = q.normal;
  return q.hit;
}

}  // namespace platform
