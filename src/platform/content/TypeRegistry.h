#pragma once
// Classes that content names by type, kept by name with how to make them and how to visit
// their settings (the `Describe` visitor of JsonRead.h). Components have their registry
// (ComponentRegistry); other families of content types get one per base class:
//
//   struct StateBehaviour { virtual ~StateBehaviour() = default; ... };
//   struct Flash : StateBehaviour { float seconds = 0.2f; template <class V> void Describe(V& v) { v("seconds", seconds); } };
//   TypeRegistry<StateBehaviour>::Instance().Register<Flash>("Flash");
//
// Content writes one as an object with its type name beside its settings,
// { "type": "Flash", "seconds": 0.5 }, read as a field of type Typed<StateBehaviour> or through
// TypeRegistry::Make. A missing or unknown type, or a bad setting, fails the read with one
// error line naming file and place.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/content/JsonRead.h"

namespace platform {

/// How to make one registered class and visit its settings.
template <class Base>
struct DescribedType {
  std::string name;
  std::function<std::unique_ptr<Base>()> make;
  std::function<void(Base&, JsonReader&)> read;
  std::function<void(Base&, JsonWriter&)> write;
  /// The class's own AfterRead, if it has one; none otherwise.
  std::function<void(Base&)> afterRead;
};

/// Registered classes by name; the storage both registries share. Entry is DescribedType<Base>
/// or a class derived from it with more to keep. Entries stay where they are once added.
template <class Base, class Entry = DescribedType<Base>>
class DescribedTypeTable {
 public:
  /// Adds T under `name` (registering a name again replaces it) and gives the entry.
  template <class T>
  Entry& Add(std::string name) {
    Entry& e = entries_[name];
    e = Entry{};
    e.name = std::move(name);
    e.make = [] { return std::unique_ptr<Base>(new T()); };
    e.read = [](Base& b, JsonReader& r) {
      if constexpr (requires(T& t) { t.Describe(r); }) static_cast<T&>(b).Describe(r);
    };
    e.write = [](Base& b, JsonWriter& w) {
      if constexpr (requires(T& t) { t.Describe(w); }) static_cast<T&>(b).Describe(w);
    };
    if constexpr (HasAfterRead<T>) e.afterRead = [](Base& b) { static_cast<T&>(b).AfterRead(); };
    return e;
  }
  const Entry* Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

template <class Base> class TypeRegistry;

/// A field holding one Base made from content by its "type". Empty until read or set.
template <class Base>
class Typed {
 public:
  Typed() = default;
  Base* Get() const { return value_.get(); }
  Base* operator->() const { return value_.get(); }
  explicit operator bool() const { return value_ != nullptr; }
  /// The registered type name; empty when empty.
  const std::string& TypeName() const {
    static const std::string none;
    return entry_ ? entry_->name : none;
  }
  std::unique_ptr<Base> Release() { entry_ = nullptr; return std::move(value_); }

  void Describe(JsonReader& r) {
    ReadContext& ctx = r.Context();
    std::string type;
    r("type", type);
    if (ctx.failed) return;
    if (type.empty()) return ctx.Fail("expected an object with a \"type\"");
    const DescribedType<Base>* entry = TypeRegistry<Base>::Instance().Find(type);
    if (!entry) return ctx.Fail("unknown type \"" + type + "\"");
    std::unique_ptr<Base> made = entry->make();
    entry->read(*made, r);
    if (ctx.failed) return;
    if (entry->afterRead) entry->afterRead(*made);
    value_ = std::move(made);
    entry_ = entry;
  }
  void Describe(JsonWriter& w) {
    if (!value_) return;
    w("type", entry_->name);
    entry_->write(*value_, w);
  }

 private:
  std::unique_ptr<Base> value_;
  const DescribedType<Base>* entry_ = nullptr;
};

/// The registry of one family of content types, by base class.
template <class Base>
class TypeRegistry {
 public:
  using Entry = DescribedType<Base>;

  static TypeRegistry& Instance() {
    static TypeRegistry registry;
    return registry;
  }

  template <class T>
    requires std::is_base_of_v<Base, T>
  void Register(std::string name) {
    static_assert(std::is_same_v<Base, T> || std::has_virtual_destructor_v<Base>,
                  "a registered family's base needs a virtual destructor");
    types_.template Add<T>(std::move(name));
  }
  const Entry* Find(std::string_view name) const { return types_.Find(name); }

  /// Makes one from {"type": ..., settings} as part of a larger read; none once `ctx` failed.
  std::unique_ptr<Base> Make(const Json& j, ReadContext& ctx) const {
    Typed<Base> typed;
    ReadValue(j, typed, ctx);
    return ctx.failed ? nullptr : typed.Release();
  }
  /// The same for a whole document; `label` names it in the error line.
  std::unique_ptr<Base> Make(const Json& j, std::string_view label) const {
    ReadContext ctx;
    ctx.label = label;
    return Make(j, ctx);
  }

 private:
  DescribedTypeTable<Base> types_;
};

}  // namespace platform
