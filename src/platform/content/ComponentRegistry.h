#pragma once
// Component classes known to content, by type name. Each entry keeps how to make the class
// and how to visit its settings; reading, instantiation and the settings editor all use that one
// description.
#include <memory>
#include <string>
#include <string_view>

#include "platform/content/JsonEvents.h"
#include "platform/content/JsonRefs.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Component.h"

namespace platform {

class ComponentRegistry {
 public:
  struct Entry : DescribedType<Component> {
    uint8_t tickMask = 0;
  };

  static ComponentRegistry& Instance();

  template <class T>
  void Register(std::string name) {
    types_.template Add<T>(std::move(name)).tickMask = TickMaskOf<T>();
  }

  const Entry* Find(std::string_view name) const;
  /// Makes a component of a registered type, carrying its type name.
  std::unique_ptr<Component> Make(const Entry& entry) const;
  /// The settings of a live component as JSON (for the settings editor).
  Json Settings(Component& c) const;

 private:
  DescribedTypeTable<Component, Entry> types_;
};

}  // namespace platform
