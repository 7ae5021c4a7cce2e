// Weak handles: an index into a slot table plus a generation.
//
// Anything a delayed call, routine, event or another object may outlive is held
// through a handle. When the target dies its slot's generation moves on, so every
// handle to it reads as null from then on; the memory is never touched again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sd {

struct HandleId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is never a live generation: a default id is null
  bool operator==(const HandleId&) const = default;
  explicit operator bool() const { return generation != 0; }
};

// One table for every engine object of the process (main thread only).
class SlotTable {
 public:
  static SlotTable& get();

  HandleId acquire(void* target);
  void release(HandleId id);
  void* resolve(HandleId id) const {
    if (id.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation ? s.target : nullptr;
  }
  size_t liveCount() const { return slots_.size() - free_.size(); }

 private:
  struct Slot {
    void* target = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

// Base of everything a handle can point at. Registers itself on construction and
// releases its slot on destruction, so handles can never dangle.
class HandleTarget {
 public:
  HandleTarget() : id_(SlotTable::get().acquire(this)) {}
  HandleTarget(const HandleTarget&) = delete;
  HandleTarget& operator=(const HandleTarget&) = delete;
  virtual ~HandleTarget() { SlotTable::get().release(id_); }
  HandleId handleId() const { return id_; }

 private:
  HandleId id_;
};

// A weak reference to a T (a GameObject, Transform or component). Reads as null
// once the target is gone. Copyable, comparable, cheap.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const HandleTarget*>(p)->handleId() : HandleId{}) {}
  template <class U>
  Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}

  T* get() const {
    return id_ ? static_cast<T*>(static_cast<HandleTarget*>(SlotTable::get().resolve(id_)))
               : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(const T* p) const { return get() == p; }
  HandleId id() const { return id_; }
  void reset() { id_ = {}; }

 private:
  HandleId id_;
};

}  // namespace sd
