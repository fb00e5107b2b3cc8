#pragma once
// Synchronous multicast events. Handlers are (instance, member function) pairs so that the same
// pair unsubscribes what it subscribed. Handlers may subscribe or unsubscribe during a raise:
// removed entries are skipped and compacted afterwards; added ones wait for the next raise.
// Handlers on destroyed objects are never called.
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

template <class... Args>
class Event {
 public:
  template <class T>
  void Subscribe(T* instance, void (T::*method)(Args...)) {
    Entry e;
    e.instance = instance;
    static_assert(sizeof(method) <= sizeof(e.method));
    std::memcpy(e.method, &method, sizeof(method));
    e.call = [](void* obj, const unsigned char* m, Args... args) {
      void (T::*fn)(Args...);
      std::memcpy(&fn, m, sizeof(fn));
      (static_cast<T*>(obj)->*fn)(args...);
    };
    if constexpr (std::is_base_of_v<Object, T>) e.liveness = static_cast<Object*>(instance)->Handle();
    entries_.push_back(std::move(e));
  }

  template <class T>
  void Unsubscribe(T* instance, void (T::*method)(Args...)) {
    unsigned char key[sizeof(Entry::method)] = {};
    std::memcpy(key, &method, sizeof(method));
    for (auto& e : entries_) {
      if (!e.removed && e.instance == instance && std::memcmp(e.method, key, sizeof(key)) == 0) {
        e.removed = true;
        Compact();
        return;
      }
    }
  }

  /// A free-standing handler; the returned id unsubscribes it.
  using Id = unsigned;
  Id Subscribe(std::function<void(Args...)> fn) {
    Entry e;
    e.function = std::make_unique<std::function<void(Args...)>>(std::move(fn));
    e.id = ++lastId_;
    entries_.push_back(std::move(e));
    return lastId_;
  }
  void Unsubscribe(Id id) {
    for (auto& e : entries_)
      if (!e.removed && e.id == id && id != 0) { e.removed = true; Compact(); return; }
  }

  /// Room for `count` handlers, made now rather than by the subscription that needs it.
  void Reserve(size_t count) { entries_.reserve(count); }

  void UnsubscribeAll() {
    for (auto& e : entries_) e.removed = true;
    Compact();
  }

  void Raise(Args... args) {
    ++raising_;
    const size_t n = entries_.size();  // handlers added during the raise wait for the next one
    for (size_t i = 0; i < n; ++i) {
      Entry& e = entries_[i];
      if (e.removed) continue;
      if (e.function) {
        // Held apart from the entry, which may move if a handler subscribes; entries are only
        // erased once the raise is over, so the function outlives its call.
        std::function<void(Args...)>* fn = e.function.get();
        (*fn)(args...);
        continue;
      }
      if (e.liveness.generation && !ObjectTable::Resolve(e.liveness)) continue;
      auto call = e.call;
      void* instance = e.instance;
      unsigned char method[sizeof(Entry::method)];
      std::memcpy(method, e.method, sizeof(method));
      call(instance, method, args...);
    }
    --raising_;
    Compact();
  }
  void operator()(Args... args) { Raise(args...); }

  size_t Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += !e.removed && (!e.liveness.generation || ObjectTable::Resolve(e.liveness));
    return n;
  }

 private:
  struct Entry {
    void* instance = nullptr;
    alignas(void*) unsigned char method[16] = {};
    void (*call)(void*, const unsigned char*, Args...) = nullptr;
    ObjectTable::Handle liveness;
    std::unique_ptr<std::function<void(Args...)>> function;
    Id id = 0;
    bool removed = false;
  };
  void Compact() {
    if (raising_) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed; });
  }
  std::vector<Entry> entries_;
  int raising_ = 0;
  Id lastId_ = 0;
};

}  // namespace platform
