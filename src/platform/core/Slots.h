#pragma once
// Tables of slots whose freed places are handed out again before the table grows: the object
// table, routines, tweens and the query index keep their entries this way, so an index stays
// valid for as long as its entry lives.
#include <cstdint>
#include <vector>

namespace platform {

/// A freed place of `slots` (the last one freed), or a new default one at the end. A reused
/// slot keeps what it held: the caller sets it.
template <class T>
uint32_t TakeSlot(std::vector<T>& slots, std::vector<uint32_t>& freed) {
  if (!freed.empty()) {
    uint32_t index = freed.back();
    freed.pop_back();
    return index;
  }
  slots.emplace_back();
  return static_cast<uint32_t>(slots.size() - 1);
}

}  // namespace platform
