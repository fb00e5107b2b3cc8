#pragma once
// The layer table: 32 named layers. The game configures the names once at start-up; names
// resolve to numbers when content is read, never inside a query.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using LayerMask = uint32_t;

class LayerTable {
 public:
  static void SetName(int layer, std::string name);
  static void Clear();
  /// -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  static const std::string& LayerToName(int layer);
  /// Bits of the named layers; unknown names add nothing.
  static LayerMask GetMask(const std::vector<std::string>& names);
  static constexpr LayerMask Bit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
};

}  // namespace platform
