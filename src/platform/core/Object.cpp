/*
 * Gives objects their table slots and takes them back; raising the generation on removal is what
 * makes every older handle to that slot stale.
 */
#include "platform/core/Object.h"

#include "platform/core/Slots.h"

namespace platform {

ObjectTable::Handle ObjectTable::Add(Object* object) {
  auto& slots = Slots();
  uint32_t index = TakeSlot(slots, FreeSlots());
  slots[index].object = object;
  return {index, slots[index].generation};
}

void ObjectTable::Remove(Handle handle) {
  auto& slots = Slots();
  // A second removal with the same handle stops here, so a slot is never freed twice.
  if (handle.slot >= slots.size() || slots[handle.slot].generation != handle.generation) return;
  Slot& s = slots[handle.slot];
  s.object = nullptr;
  // After wrapping, 0 is skipped because it marks an empty handle.
  if (++s.generation == 0) s.generation = 1;
  FreeSlots().push_back(handle.slot);
}

size_t ObjectTable::LiveCount() { return Slots().size() - FreeSlots().size(); }

}  // namespace platform
