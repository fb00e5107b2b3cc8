#pragma once
// Where the registered colliders are, for the world's queries. Each layer has its own uniform
// grid over the ground plane (x, z), so a query visits only the layers it asks for and a line
// cast over obstacle layers never wades through units. A collider sits in the one cell that
// holds the centre of its bounds; a query widens its reach by the largest half size on the
// layer, so a small move or a turn changes nothing in the grid. Colliders too large for that
// (the ground, long walls) are kept in a list of their own. A layer with few colliders is
// walked as a list. Each record keeps the collider's bounds and its world shape, so a
// candidate is tested without touching the collider. An overlap stops as soon as the caller's
// buffer is full.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Layers.h"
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
  void Place(Id id, int layer, const WorldShape& shape, bool trigger);
  /// Takes the collider out of its layer (its pose is not finite): found by nothing.
  void Unplace(Id id);

  /// Colliders reaching within `radius` of `center` on the mask's layers, from the lowest
  /// layer up. Within a layer: a layer of few colliders in registration order; otherwise the
  /// large ones in registration order, then cell rows (z, then x, ascending), each cell in
  /// registration order. So the same field and query always give the same order. Stops when
  /// `out` is full. When `distances` is given (as long as `out`), each hit's distance from
  /// `center` to its shape is written beside it.
  int Overlap(Vector3 center, float radius, std::span<Collider*> out, LayerMask mask, QueryTriggers triggers,
              float* distances = nullptr);
  /// The nearest collider along the ray (unit direction) within `length`; of equal
  /// distances the first met in the order above.
  Collider* Raycast(Vector3 origin, Vector3 direction, float length, LayerMask mask, QueryTriggers triggers,
                    float& distance, Vector3& normal);

  /// Cell size of the grids in metres.
  static constexpr float kCellSize = 4.f;

 private:
  static constexpr int kLayers = 32;
  static constexpr int kNone = -1, kLarge = -2;

  struct Record {
    Collider* collider = nullptr;
    uint64_t serial = 0;
    WorldShape shape;
    Vector3 min, max;
    int layer = kNone;  // kNone: not placed
    int cell = kNone;   // in its layer's grid, or kLarge
    bool trigger = false;
    bool live = false;
  };

  struct Layer {
    std::vector<Id> all;    // every placed record, by serial
    std::vector<Id> large;  // by serial
    std::vector<std::vector<Id>> cells;  // row-major, nz rows of nx; each by serial
    int x0 = 0, z0 = 0, nx = 0, nz = 0;  // grid origin and size in cells
    float reach = 0;  // the largest half size (x or z) of a gridded record since the grid was made
  };

  template <class Visit> bool WalkLayer(const Layer& l, Vector3 min, Vector3 max, Visit&& visit) const;
  void Detach(Id id);
  void Attach(Id id);
  bool FitsGrid(const Record& r) const;
  void GrowGrid(Layer& l, int cx, int cz);
  static void InsertBySerial(std::vector<Id>& list, Id id, const std::vector<Record>& records);
  static void EraseBySerial(std::vector<Id>& list, Id id, const std::vector<Record>& records);

  std::vector<Record> records_;
  std::vector<Id> free_;
  Layer layers_[kLayers];
};

}  // namespace platform
