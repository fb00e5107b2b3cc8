#pragma once
// Reading plain data classes and component settings from JSON.
//
// A class describes its settings once, by exact field name:
//   template <class V> void Describe(V& v) { v("delay", delay); v("units", units); }
// and may have `void AfterRead()`, run once its fields (and so its children) are read.
// Reading fills fields by name, ignores unknown keys and keeps defaults for missing ones.
// A value of the wrong type fails the whole read with one error line naming file and path.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <utility>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

namespace platform {

using Json = nlohmann::json;

/// Parses text; on failure logs "label:line:column: problem" (or stores it in `problem`) and
/// gives none.
std::optional<Json> ParseJson(std::string_view text, std::string_view label, std::string* problem = nullptr);

/// A layer mask read from a list of layer names (or a plain number).
struct LayerMaskField {
  LayerMask value = 0;
  std::vector<std::string> names;
};


struct ReadContext {
  std::string label;           // file name for messages
  std::vector<std::string> path;
  bool failed = false;
  /// Reference fields wait here until every entity of the file exists.
  struct Fixup {
    std::string id;
    std::string where;
    std::function<bool(Object* target, Entity* entity)> assign;
  };
  std::vector<Fixup> fixups;

  std::string Where() const;
  void Fail(std::string_view problem);
};

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };

class JsonReader;
template <class T> void ReadValue(const Json& j, T& out, ReadContext& ctx);

template <class T>
concept Describable = requires(T& t, JsonReader& r) { t.Describe(r); };
template <class T>
concept HasAfterRead = requires(T& t) { t.AfterRead(); };

class JsonReader {
 public:
  JsonReader(const Json& object, ReadContext& ctx) : object_(object), ctx_(ctx) {}
  template <class T>
  void operator()(const char* name, T& field) {
    if (!object_.is_object()) return;
    auto it = object_.find(name);
    if (it == object_.end()) return;
    ctx_.path.emplace_back(name);
    ReadValue(*it, field, ctx_);
    ctx_.path.pop_back();
  }
  /// An enum field written in content by name (a whole number is accepted too).
  template <class E>
    requires std::is_enum_v<E>
  void operator()(const char* name, E& field, std::initializer_list<std::pair<const char*, E>> names) {
    if (!object_.is_object()) return;
    auto it = object_.find(name);
    if (it == object_.end()) return;
    ctx_.path.emplace_back(name);
    if (it->is_string()) {
      const std::string& text = it->template get_ref<const std::string&>();
      auto match = std::find_if(names.begin(), names.end(), [&](const auto& n) { return text == n.first; });
      if (match != names.end()) field = match->second;
      else ctx_.Fail("unknown value \"" + text + "\"");
    } else {
      ReadValue(*it, field, ctx_);
    }
    ctx_.path.pop_back();
  }
  ReadContext& Context() { return ctx_; }

 private:
  const Json& object_;
  ReadContext& ctx_;
};

/// Writes settings out as JSON (the debug inspector and round-trip tests use it).
class JsonWriter {
 public:
  explicit JsonWriter(Json& out) : out_(out) {}
  template <class T> void operator()(const char* name, const T& field);
  template <class E>
  void operator()(const char* name, const E& field, std::initializer_list<std::pair<const char*, E>> names) {
    for (const auto& n : names)
      if (n.second == field) { out_[name] = n.first; return; }
    (*this)(name, field);
  }

 private:
  Json& out_;
};

void ResolveFixupLater(ReadContext& ctx, const Json& j, std::function<bool(Object*, Entity*)> assign);

template <class T>
void ReadValue(const Json& j, T& out, ReadContext& ctx) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return ctx.Fail("expected true or false");
    out = j.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    if (!j.is_number_integer()) return ctx.Fail("expected a whole number");
    out = static_cast<T>(j.get<int>());
  } else if constexpr (std::is_integral_v<T>) {
    if (!j.is_number_integer()) return ctx.Fail("expected a whole number");
    out = j.get<T>();
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return ctx.Fail("expected a number");
    out = j.get<T>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return ctx.Fail("expected a string");
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, Vector2>) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return ctx.Fail("expected [x, y]");
    out = {j[0].get<float>(), j[1].get<float>()};
  } else if constexpr (std::is_same_v<T, Vector3>) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
      return ctx.Fail("expected [x, y, z]");
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    // Euler angles in degrees [x, y, z], or a quaternion [x, y, z, w].
    bool numbers = j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number(); });
    if (numbers && j.size() == 3) out = Quaternion::Euler(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    else if (numbers && j.size() == 4) out = Quaternion{j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()}.Normalized();
    else ctx.Fail("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
  } else if constexpr (std::is_same_v<T, Color>) {
    bool numbers = j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number(); });
    if (!numbers || (j.size() != 3 && j.size() != 4)) return ctx.Fail("expected a colour [r, g, b] or [r, g, b, a]");
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.f};
  } else if constexpr (std::is_same_v<T, LayerMaskField>) {
    if (j.is_number_unsigned() || j.is_number_integer()) {
      out.value = static_cast<LayerMask>(j.get<int64_t>());
      return;
    }
    if (!j.is_array()) return ctx.Fail("expected a list of layer names");
    out.names.clear();
    for (auto& n : j) {
      if (!n.is_string()) return ctx.Fail("expected a list of layer names");
      out.names.push_back(n.get<std::string>());
    }
    out.value = LayerTable::GetMask(out.names);
  } else if constexpr (IsVector<T>::value) {
    if (!j.is_array()) return ctx.Fail("expected a list");
    // Items are read in place: a reference inside one is fixed up later through its address,
    // which the move into `out` keeps.
    T items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.path.push_back(std::to_string(i));
      ReadValue(j[i], items[i], ctx);
      ctx.path.pop_back();
      if (ctx.failed) return;
    }
    out = std::move(items);
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) { out.reset(); return; }
    out.emplace();
    ReadValue(j, *out, ctx);
  } else if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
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
  } else if constexpr (Describable<T>) {
    if (!j.is_object()) return ctx.Fail("expected an object");
    JsonReader reader(j, ctx);
    out.Describe(reader);
    if constexpr (HasAfterRead<T>) if (!ctx.failed) out.AfterRead();
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading for this field type");
  }
}

/// Reads a whole data class from a parsed document; false (after an error line) on failure.
template <class T>
bool ReadJson(const Json& j, T& out, std::string_view label) {
  ReadContext ctx;
  ctx.label = std::string(label);
  T value{};
  ReadValue(j, value, ctx);
  if (ctx.failed) return false;
  out = std::move(value);
  return true;
}

/// Parses and reads in one go; none on any error.
template <class T>
std::optional<T> ReadJsonText(std::string_view text, std::string_view label) {
  auto doc = ParseJson(text, label);
  if (!doc) return std::nullopt;
  T value{};
  if (!ReadJson(*doc, value, label)) return std::nullopt;
  return value;
}

template <class T>
Json WriteValue(const T& v) {
  if constexpr (std::is_same_v<T, Vector2>) return Json::array({v.x, v.y});
  else if constexpr (std::is_same_v<T, Vector3>) return Json::array({v.x, v.y, v.z});
  else if constexpr (std::is_same_v<T, Quaternion>) { Vector3 e = v.EulerAngles(); return Json::array({e.x, e.y, e.z}); }
  else if constexpr (std::is_same_v<T, Color>) return Json::array({v.r, v.g, v.b, v.a});
  else if constexpr (std::is_same_v<T, LayerMaskField>) return v.names.empty() ? Json(v.value) : Json(v.names);
  else if constexpr (std::is_enum_v<T>) return static_cast<int>(v);
  else if constexpr (IsVector<T>::value) {
    Json a = Json::array();
    for (auto& item : v) a.push_back(WriteValue(item));
    return a;
  } else if constexpr (IsOptional<T>::value) return v ? WriteValue(*v) : Json(nullptr);
  else if constexpr (IsRef<T>::value) return v ? Json("<ref>") : Json(nullptr);
  else if constexpr (requires(T& t, JsonWriter& w) { t.Describe(w); }) {
    Json o = Json::object();
    JsonWriter w(o);
    const_cast<T&>(v).Describe(w);
    return o;
  } else return Json(v);
}

template <class T> void JsonWriter::operator()(const char* name, const T& field) { out_[name] = WriteValue(field); }

}  // namespace platform
