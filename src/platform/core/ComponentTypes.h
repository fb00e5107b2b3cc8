#pragma once
// Component lookups by type without a cast per call. Every component carries the index of its
// most derived class, given when it is attached. Each type asked for (a component class, a
// base class, an interface such as a pooled-object interface) gets an id on first use. The
// table below keeps, per class and asked-for type, the byte offset from the Component part to
// that type's part, or "not one". It is learnt with one dynamic_cast the first time a class
// meets a type, so classes made only in code and interfaces need no declaration; after that a
// lookup is two loads and a compare. Offsets are fixed per class because no component class
// inherits virtually.
#include <cstdint>
#include <limits>
#include <typeinfo>
#include <vector>

namespace platform {

class ComponentTypes {
 public:
  static constexpr int32_t kUnknown = std::numeric_limits<int32_t>::min();
  static constexpr int32_t kNotOne = std::numeric_limits<int32_t>::min() + 1;

  /// The index of a most derived class, the same for every component of that class.
  static uint32_t ClassIndexOf(const std::type_info& type);

  /// The id under which type T is looked up.
  template <class T>
  static uint32_t IdOf() {
    static const uint32_t id = nextId_++;
    return id;
  }

  /// The learnt offset, or kUnknown before the pair has met.
  static int32_t Known(uint32_t classIndex, uint32_t typeId) {
    if (classIndex >= offsets_.size()) return kUnknown;
    const auto& row = offsets_[classIndex];
    return typeId < row.size() ? row[typeId] : kUnknown;
  }
  static int32_t Learn(uint32_t classIndex, uint32_t typeId, int32_t offset);

 private:
  static inline uint32_t nextId_ = 0;
  static inline std::vector<std::vector<int32_t>> offsets_;
};

}  // namespace platform
