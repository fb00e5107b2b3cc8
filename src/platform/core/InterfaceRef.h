#pragma once
// A reference to a component seen through one of its interfaces (a class it implements that
// is no component itself): it reads as empty once the component is destroyed, like Ref, and
// hands back the interface without a cast per use.
#include "platform/core/Component.h"
#include "platform/core/Entity.h"

namespace platform {

template <class I>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  /// The component's I part, or empty when `component` is none or is not an I.
  explicit InterfaceRef(Component* component) : component_(component), interface_(component ? component->As<I>() : nullptr) {
    if (!interface_) component_.Reset();
  }
  I* Get() const { return component_ ? interface_ : nullptr; }
  I* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  Component* GetComponent() const { return component_.Get(); }
  void Reset() { *this = {}; }

 private:
  Ref<Component> component_;
  I* interface_ = nullptr;
};

/// The first component of `entity` that implements I; empty when none does.
template <class I>
InterfaceRef<I> FindInterface(const Entity& entity) {
  for (size_t i = 0; i < entity.ComponentCount(); ++i)
    if (entity.ComponentAt(i)->As<I>()) return InterfaceRef<I>(entity.ComponentAt(i));
  return {};
}

}  // namespace platform
