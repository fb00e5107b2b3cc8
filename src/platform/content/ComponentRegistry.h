#pragma once
// Component classes known to content, by type name. Each entry keeps how to make the class
// and how to visit its settings; reading, instantiation and the inspector all use that one
// description.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/content/JsonRefs.h"
#include "platform/core/Component.h"

namespace platform {

class ComponentRegistry {
 public:
  struct Entry {
    std::string name;
    std::function<std::unique_ptr<Component>()> make;
    uint8_t tickMask = 0;
    std::function<void(Component&, JsonReader&)> read;
    std::function<void(Component&, JsonWriter&)> write;
  };

  static ComponentRegistry& Instance();

  template <class T>
  void Register(std::string name) {
    Entry e;
    e.name = name;
    e.make = [] { return std::unique_ptr<Component>(new T()); };
    e.tickMask = TickMaskOf<T>();
    e.read = [](Component& c, JsonReader& r) {
      if constexpr (requires(T& t) { t.Describe(r); }) static_cast<T&>(c).Describe(r);
    };
    e.write = [](Component& c, JsonWriter& w) {
      if constexpr (requires(T& t) { t.Describe(w); }) static_cast<T&>(c).Describe(w);
    };
    entries_[name] = std::move(e);
  }

  const Entry* Find(std::string_view name) const;
  /// Makes a component of a registered type, carrying its type name.
  std::unique_ptr<Component> Make(const Entry& entry) const;
  /// The settings of a live component as JSON (for the inspector).
  Json Settings(Component& c) const;

 private:
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace platform
