#pragma once
// Liveness for everything the world owns. Each object takes a slot in one table; a Ref is
// (slot, generation) and resolves only while the slot still holds that generation, so it reads
// empty from the moment its object is destroyed.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class Object;

class ObjectTable {
 public:
  struct Handle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0 never names a live object
    bool operator==(const Handle&) const = default;
  };
  static Handle Add(Object* object);
  static void Remove(Handle handle);
  static Object* Resolve(Handle handle) {
    auto& slots = Slots();
    if (handle.generation == 0 || handle.slot >= slots.size()) return nullptr;
    const Slot& s = slots[handle.slot];
    return s.generation == handle.generation ? s.object : nullptr;
  }
  static size_t LiveCount();

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  // Constant-initialised, so they exist before any object and outlast every static one;
  // inline, so resolving a ref is a load and a compare.
  static std::vector<Slot>& Slots() { return slots_; }
  static std::vector<uint32_t>& FreeSlots() { return free_; }
  static inline constinit std::vector<Slot> slots_;
  static inline constinit std::vector<uint32_t> free_;
};

class Object {
 public:
  Object() : handle_(ObjectTable::Add(this)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { if (handle_.generation) ObjectTable::Remove(handle_); }

  ObjectTable::Handle Handle() const { return handle_; }
  /// True once Destroy was asked for; the object still exists until the end of the phase.
  bool IsDestroyRequested() const { return destroyRequested_; }

 protected:
  /// Ends liveness early: every Ref reads empty from here on, even before the memory goes.
  void Invalidate() {
    if (handle_.generation) ObjectTable::Remove(handle_);
    handle_ = {};
  }

 private:
  ObjectTable::Handle handle_;

 protected:
  bool destroyRequested_ = false;  // last, so derived classes' small fields can share its word
};

/// A reference that reads empty once its object is destroyed. Cheap to copy and compare.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? object->Handle() : ObjectTable::Handle{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.Get()) {}

  T* Get() const { return static_cast<T*>(ObjectTable::Resolve(handle_)); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* o) const { return Get() == o; }
  void Reset() { handle_ = {}; }

 private:
  ObjectTable::Handle handle_;
};

}  // namespace platform
