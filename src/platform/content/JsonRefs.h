#pragma once
// Ref fields in content: {"ref": "id"} names a local id of an entity or a component in the
// same file. Reading only notes the field; the instantiation fixes it up once every entity of
// the file exists. Plain data classes have no Ref fields and need only JsonRead.h.
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/content/JsonRead.h"
#include "platform/core/Entity.h"
#include "platform/core/Object.h"

namespace platform {

template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };

/// Reference fields of one file, waiting until every entity of it exists.
struct RefFixups {
  struct Fixup {
    std::string_view id;          // inside the document, which outlives the fix-up
    uint32_t pathBegin, pathEnd;  // the field's place, in `paths`, for messages
    std::function<bool(Object* target, Entity* entity)> assign;
  };
  std::vector<Fixup> list;
  std::vector<ReadContext::Step> paths;

  void Clear() { list.clear(); paths.clear(); }
  /// "file: /components/2/bar" for the fix-up's field.
  std::string Where(const Fixup& f, std::string_view label) const;
};

/// Notes a reference field read at `ctx`'s place; fails the read when `j` is not {"ref": id}
/// or references cannot be resolved here.
void ResolveFixupLater(ReadContext& ctx, const Json& j, std::function<bool(Object*, Entity*)> assign);

template <class Target>
void ReadValue(const Json& j, Ref<Target>& out, ReadContext& ctx) {
  if (j.is_null()) { out.Reset(); return; }
  Ref<Target>* field = &out;
  ResolveFixupLater(ctx, j, [field](Object* target, Entity* entity) -> bool {
    Target* t = nullptr;
    if constexpr (std::is_base_of_v<Entity, Target>) t = entity;
    else {
      t = dynamic_cast<Target*>(target);
      if (!t && entity) t = entity->template GetComponent<Target>();
    }
    *field = Ref<Target>(t);
    return t != nullptr;
  });
}

template <class Target>
Json WriteValue(const Ref<Target>& v) {
  return v ? Json("<ref>") : Json(nullptr);
}

}  // namespace platform
