#include "platform/core/Object.h"

namespace platform {

ObjectTable::Handle ObjectTable::Add(Object* object) {
  auto& slots = Slots();
  auto& free = FreeSlots();
  uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.push_back({});
  }
  slots[index].object = object;
  return {index, slots[index].generation};
}

void ObjectTable::Remove(Handle handle) {
  auto& slots = Slots();
  if (handle.slot >= slots.size() || slots[handle.slot].generation != handle.generation) return;
  Slot& s = slots[handle.slot];
  s.object = nullptr;
  if (++s.generation == 0) s.generation = 1;
  FreeSlots().push_back(handle.slot);
}

size_t ObjectTable::LiveCount() { return Slots().size() - FreeSlots().size(); }

}  // namespace platform
