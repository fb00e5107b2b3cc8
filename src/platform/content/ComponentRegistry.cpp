/*
 * Finds component types by name, makes instances and writes their settings out through the type's
 * own description.
 */
#include "platform/content/ComponentRegistry.h"

namespace platform {

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) const { return types_.Find(name); }

std::unique_ptr<Component> ComponentRegistry::Make(const Entry& entry) const {
  auto c = entry.make();
  // Points at the entry's name instead of copying it, so the entry has to outlive the component.
  c->typeName_ = &entry.name;
  return c;
}

Json ComponentRegistry::Settings(Component& c) const {
  Json out = Json::object();
  if (const Entry* e = Find(c.TypeName())) {
    JsonWriter w(out);
    e->write(c, w);
  }
  return out;
}

}  // namespace platform
