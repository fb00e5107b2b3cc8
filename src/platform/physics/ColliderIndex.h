#pragma once
// Where the registered colliders are, for the world's queries. Each layer has its own uniform
// grid over the ground plane (x, z), so a query visits only the layers it asks for and a line
// cast over obstacle layers never wades through units. A collider sits in the one cell that
// holds the centre of its bounds; a query widens its reach by the layer's largest half size,
// so a small move or a turn only rewrites the collider's bounds where they lie. The grid is a
// packed array of bounds ordered by cell, so a row of cells is one run of memory; it is rebuilt
// (a counting sort) on the first query after a collider changed cell, joined or left. Colliders
// too large for a cell (the ground, long walls) are kept in a list of their own; a layer with
// few colliders is walked as a list. Candidates whose bounds pass are tested exactly against the
// world shape kept in their record. An overlap stops as soon as the caller's buffer is full.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/physics/WorldShape.h"

namespace platform {

class Collider;
enum class QueryTriggers;

class ColliderIndex {
 public:
  using Id = uint32_t;

  /// A registered collider, not yet placed. `serial` orders colliders within a cell.
  Id Add(Collider* collider, uint64_t serial);
  void Remove(Id id);
  /// Files the collider under `layer` with its current world shape.
  void Place(Id id, int layer, const WorldShape& shape, bool trigger, Ref<Component> owner);
  /// Takes the collider out of its layer (its pose is not finite): found by nothing.
  void Unplace(Id id);
  /// The world bounds the collider was last placed with.
  void BoundsOf(Id id, Vector3& min, Vector3& max) const {
    min = records_[id].min;
    max = records_[id].max;
  }

  /// One overlap result: the collider, the component that answers for it (Collider::Owner)
  /// and the distance from the query's centre to its surface (0 inside).
  struct Hit {
    Collider* collider = nullptr;
    Component* owner = nullptr;
    float distance = 0;
  };

  /// Colliders reaching within `radius` of `center` on the mask's layers, from the lowest
  /// layer up. Within a layer: a layer of few colliders in registration order; otherwise the
  /// large ones in registration order, then cell rows (z, then x, ascending), each cell in
  /// registration order. So the same field and query always give the same order. Stops when
  /// `out` is full.
  int Overlap(Vector3 center, float radius, std::span<Collider*> out, LayerMask mask, QueryTriggers triggers);
  int Overlap(Vector3 center, float radius, std::span<Hit> out, LayerMask mask, QueryTriggers triggers);
  /// The nearest collider along the ray (unit direction) within `length`; of equal
  /// distances the first met in the order above.
  Collider* Raycast(Vector3 origin, Vector3 direction, float length, LayerMask mask, QueryTriggers triggers,
                    float& distance, Vector3& normal);

  /// Cell size of the grids in metres.
  static constexpr float kCellSize = 8.f;

 private:
  static constexpr int kLayers = 32;
  static constexpr int kNone = -1;

  // What a hit on a sphere or a capsule reads (the collider, its owner, the trigger flag and
  // the shape's round part) fits the record's first cache line.
  struct alignas(64) Record {
    Collider* collider = nullptr;
    Ref<Component> owner;
    bool trigger = false;
    WorldShape shape;
    uint64_t serial = 0;
    Vector3 min, max;
    int layer = kNone;    // kNone: not placed
    bool large = false;   // in its layer's list of large ones rather than its grid
    int cx = 0, cz = 0;   // the cell of its centre, while gridded
    uint32_t packed = 0;  // position in its layer's packed bounds, while the layer is built
  };

  /// A gridded collider's bounds as the walk reads them, in cell order.
  struct Packed {
    float minX, minZ, maxX, maxZ, minY, maxY;
    Id id;
  };

  struct Layer {
    std::vector<Id> all;    // every placed record, by serial
    std::vector<Id> large;  // by serial
    // Built from `all` when stale: cells nz rows of nx from (x0, z0), packed[cellStart[c] ..
    // cellStart[c + 1]) the colliders of cell c by serial.
    std::vector<Packed> packed;
    std::vector<uint32_t> cellStart;
    int x0 = 0, z0 = 0, nx = 0, nz = 0;
    float reach = 0;  // the largest half size (x or z) of a gridded record
    bool stale = true;
  };

  void Build(Layer& l);
  void Detach(Id id);
  void Attach(Id id);
  static bool FitsGrid(const Record& r);
  template <class Emit> int OverlapInto(Vector3 center, float radius, size_t capacity, LayerMask mask,
                                        QueryTriggers triggers, Emit&& emit);
  template <class Meets, class Visit> bool WalkLayer(Layer& l, Vector3 min, Vector3 max, Meets&& meets, Visit&& visit);
  static void InsertBySerial(std::vector<Id>& list, Id id, const std::vector<Record>& records);
  static void EraseBySerial(std::vector<Id>& list, Id id, const std::vector<Record>& records);

  std::vector<Record> records_;
  std::vector<Id> free_;
  Layer layers_[kLayers];
  std::vector<uint32_t> scratch_;  // cell counts while building
};

}  // namespace platform
