/*
 * Recycles slots for weak handles: release moves the generation on before the index becomes free,
 * so the next owner's id differs from the old one.
 */
#include "engine/handle.h"

namespace sd {

SlotTable& SlotTable::get() {
  static SlotTable table;
  return table;
}

HandleId SlotTable::acquire(void* target) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].target = target;
  return {index, slots_[index].generation};
}

void SlotTable::release(HandleId id) {
  // A repeated release stops here; otherwise one index could be handed to two targets.
  if (id.index >= slots_.size() || slots_[id.index].generation != id.generation) return;
  Slot& s = slots_[id.index];
  s.target = nullptr;
  // Skip 0 on wrap-around: generation 0 marks a null handle.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(id.index);
}

}  // namespace sd
