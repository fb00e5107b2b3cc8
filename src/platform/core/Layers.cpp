/*
 * Keeps 32 layer names in one process-wide array and turns names into numbers or mask bits by
 * scanning it; numbers outside 0 to 31 are ignored on write and read back as an empty name.
 */
#include "platform/core/Layers.h"

namespace platform {
namespace {
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    return n;
  }();
  return names;
}
}  // namespace

void LayerTable::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Names()[layer] = std::move(name);
}

void LayerTable::Clear() {
  for (auto& n : Names()) n.clear();
  Names()[0] = "Default";
}

int LayerTable::NameToLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so without this an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  for (int i = 0; i < 32; ++i)
    if (Names()[i] == name) return i;
  return -1;
}

const std::string& LayerTable::LayerToName(int layer) {
  static const std::string none;
  return layer >= 0 && layer < 32 ? Names()[layer] : none;
}

LayerMask LayerTable::GetMask(const std::vector<std::string>& names) {
  LayerMask mask = 0;
  // Names on layers 0 and 3 give 1 | 8 = 9; an unknown name gives -1, whose Bit is 0.
  for (auto& n : names) mask |= Bit(NameToLayer(n));
  return mask;
}

}  // namespace platform
