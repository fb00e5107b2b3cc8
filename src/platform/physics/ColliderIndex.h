#pragma once
// Where the registered colliders are, for the world's queries: per layer, one uniform grid over
// the ground plane (x, z) for colliders that have not moved since they were registered and one
// for those that have, so a line cast over obstacles never walks through moving units and a
// query visits only the layers it asks for. Walks stop as soon as the caller's buffer is full
// (an overlap) or no nearer hit can follow (a ray).
//
// A collider is filed under the layer its entity had when it was last brought up to date.
// The entity's layer can change without notice, so every candidate's layer is read again when
// it is tested, and colliders filed under the other layers are looked at last, for any that have
// joined the mask since (see Overlap and Raycast); one found out of place is reported as stale
// and re-filed by the owner.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/math/Vector.h"

namespace platform {

class Collider;
class Entity;
enum class QueryTriggers;

class ColliderIndex {
 public:
  using Id = uint32_t;

  /// A registered collider, not yet placed in any grid.
  Id Add(Collider* collider, const Entity* entity, uint64_t serial);
  void Remove(Id id);
  /// Files the collider under `layer` with world bounds [min, max]. `moved` is sticky: once a
  /// collider has moved it stays with the moving ones until it is removed.
  void Place(Id id, int layer, Vector3 min, Vector3 max, bool moved);
  /// Takes the collider out of every grid (its pose is not finite): found by nothing.
  void Unplace(Id id);

  /// Colliders reaching within `radius` of `center`, in this order: the layers of the mask
  /// from the lowest number up; within a layer the never-moved colliders, then the moved ones;
  /// within each, colliders too large for the grid first, then grid cells row by row (z, then x,
  /// ascending), each cell by registration order; a collider spanning several cells comes where
  /// it is first met. Colliders filed under a layer outside the mask whose entity has since
  /// moved onto one inside come last, in the same order. Stops when `out` is full.
  int Overlap(Vector3 center, float radius, std::span<Collider*> out, LayerMask mask, QueryTriggers triggers);
  /// The nearest collider along the ray (unit direction) within `length`; ties go to the first
  /// met in the order above.
  Collider* Raycast(Vector3 origin, Vector3 direction, float length, LayerMask mask, QueryTriggers triggers,
                    float& distance, Vector3& normal);

  /// Colliders found filed under a layer their entity no longer has, since the last call.
  std::vector<Collider*>& Stale() { return stale_; }

 private:
  static constexpr int kLayers = 32;
  static constexpr float kCellSize = 8.f;
  static constexpr int kMaxCellsPerAxis = 256;
  // Colliders reaching across more cells than this on either axis are kept in a list of their
  // own (the ground, long walls) instead of in every cell they cover.
  static constexpr int kMaxSpanCells = 8;

  struct Record {
    Collider* collider = nullptr;
    const Entity* entity = nullptr;
    uint64_t serial = 0;
    Vector3 min, max;
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // cells covered; x1 < x0: in the large list
    uint32_t member = 0;                   // position in its grid's member list
    uint32_t stamp = 0;                    // the last query that looked at it
    int8_t grid = -1;                      // -1: in no grid
    bool moved = false;
    bool live = false;
  };

  // A copy of the bounds sits in every cell entry, so most candidates are turned down
  // without touching their record or their entity.
  struct Entry {
    Vector3 min, max;
    Id id;
  };

  struct Grid {
    float ox = 0, oz = 0, cell = kCellSize;
    int nx = 0, nz = 0;
    std::vector<std::vector<Entry>> cells;  // row-major, nz rows of nx; each by serial
    std::vector<uint8_t> filled;            // per cell: not empty (a dense row is cheap to skip)
    std::vector<Entry> large;               // by serial
    std::vector<Id> members;
    bool Covers(Vector3 min, Vector3 max) const;
  };

  static int GridOf(int layer, bool moved) { return layer * 2 + (moved ? 1 : 0); }
  void Insert(Id id, int grid);
  void Detach(Id id);
  void AddToCells(Grid& g, Id id);
  void RemoveFromCells(Grid& g, Id id);
  void InsertBySerial(std::vector<Entry>& list, Id id);
  static void EraseKeepingOrder(std::vector<Entry>& list, Id id);
  static void UpdateBounds(std::vector<Entry>& list, Id id, Vector3 min, Vector3 max);
  /// Grows the grid to cover the bounds, coarsening its cells when the span needs it.
  void Grow(Grid& g, Vector3 min, Vector3 max);
  void CellRange(const Grid& g, Vector3 min, Vector3 max, int& x0, int& z0, int& x1, int& z1) const;
  uint32_t NextStamp();

  struct OverlapQuery;
  struct RayQuery;
  template <class Q> bool WalkDisk(const Grid& g, Q& q);
  template <class Q> void WalkRay(const Grid& g, Q& q);

  std::vector<Record> records_;
  std::vector<Id> free_;
  Grid grids_[kLayers * 2];
  LayerMask occupied_ = 0;  // layers with at least one placed collider
  uint32_t layerCount_[kLayers] = {};
  uint32_t stamp_ = 0;
  std::vector<Collider*> stale_;
};

}  // namespace platform
