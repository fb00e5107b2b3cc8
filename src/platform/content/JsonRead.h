#pragma once
// Reading plain data classes and component settings from JSON.
//
// A class describes its settings once, by exact field name:
//   template <class V> void Describe(V& v) { v("delay", delay); v("units", units); }
// and may have `void AfterRead()`, run once its fields (and so its children) are read.
// Reading fills fields by name, ignores unknown keys and keeps defaults for missing ones.
// A value of the wrong type, a number outside its field's range or lists and objects nested
// deeper than kMaxNestingDepth fail the whole read with one error line naming file and path.
//
// Ref fields (resolved by local id once a whole entity tree exists) are read by JsonRefs.h.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/math/Vector.h"

namespace platform {

using Json = nlohmann::json;

/// How deep lists, objects and entity children may nest in one file. Authored content stays
/// far below; anything deeper is a broken (or hostile) file, refused before the stack runs out.
inline constexpr int kMaxNestingDepth = 64;

/// Parses text; on any failure (malformed text, a number beyond what a double holds) logs
/// "label:line:column: problem" (or stores it in `problem`) and gives none.
std::optional<Json> ParseJson(std::string_view text, std::string_view label, std::string* problem = nullptr);

/// A layer mask read from a list of layer names (or a plain number).
struct LayerMaskField {
  LayerMask value = 0;
  std::vector<std::string> names;
};

struct RefFixups;  // JsonRefs.h

struct ReadContext {
  /// One step of the path to the value being read: a key, or a list index when `key` is empty.
  /// Keys are field names from Describe or the reader's own literals, so views do.
  struct Step {
    std::string_view key;
    size_t index = 0;
  };
  std::string_view label;  // file name for messages; outlives the read
  std::vector<Step> path;
  int depth = 0;           // lists and objects entered
  bool failed = false;
  /// Where Ref fields wait for their targets; none where references cannot be resolved.
  RefFixups* fixups = nullptr;

  void Push(std::string_view key) { path.push_back({key, 0}); }
  void Push(size_t index) { path.push_back({{}, index}); }
  void Pop() { path.pop_back(); }
  std::string Where() const;
  void Fail(std::string_view problem);
  /// Enters one more level of lists or objects; false (after the error line) when too deep.
  bool Enter();
  void Leave() { --depth; }
};

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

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
    if (!object_.is_object() || ctx_.failed) return;
    auto it = object_.find(name);
    if (it == object_.end()) return;
    ctx_.Push(name);
    ReadValue(*it, field, ctx_);
    ctx_.Pop();
  }
  /// An enum field written in content by name (a whole number is accepted too).
  template <class E>
    requires std::is_enum_v<E>
  void operator()(const char* name, E& field, std::initializer_list<std::pair<const char*, E>> names) {
    if (!object_.is_object() || ctx_.failed) return;
    auto it = object_.find(name);
    if (it == object_.end()) return;
    ctx_.Push(name);
    if (it->is_string()) {
      const std::string& text = it->template get_ref<const std::string&>();
      auto match = std::find_if(names.begin(), names.end(), [&](const auto& n) { return text == n.first; });
      if (match != names.end()) field = match->second;
      else ctx_.Fail("unknown value \"" + text + "\"");
    } else {
      ReadValue(*it, field, ctx_);
    }
    ctx_.Pop();
  }
  ReadContext& Context() { return ctx_; }

 private:
  const Json& object_;
  ReadContext& ctx_;
};

/// Writes settings out as JSON (the debug settings editor and round-trip tests use it).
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

namespace json_detail {
/// A whole number that fits T; false when the value is not one or does not fit.
template <class T>
bool WholeNumber(const Json& j, T& out, ReadContext& ctx) {
  if (!j.is_number_integer()) { ctx.Fail("expected a whole number"); return false; }
  bool fits = j.is_number_unsigned() ? std::in_range<T>(j.get<uint64_t>()) : std::in_range<T>(j.get<int64_t>());
  if (!fits) {
    ctx.Fail("value " + j.dump() + " out of range");
    return false;
  }
  out = j.is_number_unsigned() ? static_cast<T>(j.get<uint64_t>()) : static_cast<T>(j.get<int64_t>());
  return true;
}
/// A number that T holds as a finite value (a double beyond float's range would become infinity).
template <class T>
bool FiniteNumber(const Json& j, T& out) {
  double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return false;
  out = static_cast<T>(d);
  return true;
}
/// Reads a list of numbers into floats; false when any is not a number or is out of range.
inline bool Floats(const Json& j, float* out, size_t count, ReadContext& ctx) {
  for (size_t i = 0; i < count; ++i) {
    if (!j[i].is_number()) return false;
    if (!FiniteNumber(j[i], out[i])) {
      ctx.Push(i);
      ctx.Fail("value " + j[i].dump() + " out of range");
      ctx.Pop();
      return false;
    }
  }
  return true;
}
inline bool AllNumbers(const Json& j) {
  return j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& v) { return v.is_number(); });
}
}  // namespace json_detail

template <class T>
void ReadValue(const Json& j, T& out, ReadContext& ctx) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return ctx.Fail("expected true or false");
    out = j.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    std::underlying_type_t<T> raw{};
    if (json_detail::WholeNumber(j, raw, ctx)) out = static_cast<T>(raw);
  } else if constexpr (std::is_integral_v<T>) {
    json_detail::WholeNumber(j, out, ctx);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) return ctx.Fail("expected a number");
    if (!json_detail::FiniteNumber(j, out)) ctx.Fail("value " + j.dump() + " out of range");
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return ctx.Fail("expected a string");
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<T, Vector2>) {
    float v[2];
    if (!j.is_array() || j.size() != 2 || !json_detail::Floats(j, v, 2, ctx)) return ctx.Fail("expected [x, y]");
    out = {v[0], v[1]};
  } else if constexpr (std::is_same_v<T, Vector3>) {
    float v[3];
    if (!j.is_array() || j.size() != 3 || !json_detail::Floats(j, v, 3, ctx)) return ctx.Fail("expected [x, y, z]");
    out = {v[0], v[1], v[2]};
  } else if constexpr (std::is_same_v<T, Quaternion>) {
    // Euler angles in degrees [x, y, z], or a quaternion [x, y, z, w].
    float v[4];
    bool numbers = json_detail::AllNumbers(j) && (j.size() == 3 || j.size() == 4);
    if (!numbers || !json_detail::Floats(j, v, j.size(), ctx))
      return ctx.Fail("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    out = j.size() == 3 ? Quaternion::Euler(v[0], v[1], v[2]) : Quaternion{v[0], v[1], v[2], v[3]}.Normalized();
  } else if constexpr (std::is_same_v<T, Color>) {
    float v[4] = {0, 0, 0, 1};
    bool numbers = json_detail::AllNumbers(j) && (j.size() == 3 || j.size() == 4);
    if (!numbers || !json_detail::Floats(j, v, j.size(), ctx))
      return ctx.Fail("expected a colour [r, g, b] or [r, g, b, a]");
    out = {v[0], v[1], v[2], v[3]};
  } else if constexpr (std::is_same_v<T, LayerMaskField>) {
    if (j.is_number_integer()) {
      // A plain mask; negative numbers are the same 32 bits written signed (-1: every layer).
      int64_t raw = 0;
      if (!json_detail::WholeNumber(j, raw, ctx)) return;
      if (raw < std::numeric_limits<int32_t>::min() || raw > std::numeric_limits<uint32_t>::max())
        return ctx.Fail("value " + j.dump() + " out of range");
      out.value = static_cast<LayerMask>(raw);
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
    if (!ctx.Enter()) return;
    // Items are read in place: a reference inside one is fixed up later through its address,
    // which the move into `out` keeps.
    T items(j.size());
    for (size_t i = 0; i < j.size() && !ctx.failed; ++i) {
      ctx.Push(i);
      ReadValue(j[i], items[i], ctx);
      ctx.Pop();
    }
    ctx.Leave();
    if (!ctx.failed) out = std::move(items);
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) { out.reset(); return; }
    out.emplace();
    ReadValue(j, *out, ctx);
  } else if constexpr (Describable<T>) {
    if (!j.is_object()) return ctx.Fail("expected an object");
    if (!ctx.Enter()) return;
    JsonReader reader(j, ctx);
    out.Describe(reader);
    ctx.Leave();
    if constexpr (HasAfterRead<T>) if (!ctx.failed) out.AfterRead();
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading for this field type (Ref fields: include JsonRefs.h)");
  }
}

/// Reads a whole data class from a parsed document; false (after an error line) on failure.
template <class T>
bool ReadJson(const Json& j, T& out, std::string_view label) {
  ReadContext ctx;
  ctx.label = label;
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
  else if constexpr (requires(T& t, JsonWriter& w) { t.Describe(w); }) {
    Json o = Json::object();
    JsonWriter w(o);
    const_cast<T&>(v).Describe(w);
    return o;
  } else return Json(v);
}

template <class T> void JsonWriter::operator()(const char* name, const T& field) { out_[name] = WriteValue(field); }

}  // namespace platform
