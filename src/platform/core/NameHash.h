#pragma once
// A 32-bit FNV-1a hash of a name, the same at compile time and at run time, so lookups keyed
// by a name can compare one integer instead of a string:
//   constexpr uint32_t kWalk = NameHash("WalkIndex");
//   ... parameters.Find(NameHash(nameFromContent)) ...
// Distinct names may collide; a table keyed by the hash keeps the name to tell them apart.
#include <cstdint>
#include <string_view>

namespace platform {

constexpr uint32_t NameHash(std::string_view name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace platform
