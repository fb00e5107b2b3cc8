/*
 * Flattens a JSON tree into depth-first rows, and takes an edit back by patching a fresh copy of
 * the settings and giving the reader just the changed top field. Both directions apply the same
 * reference test to that top field, so an editable row is not refused for holding references.
 * Nothing is kept between calls: rows hold copies, and a pointer is resolved anew at each write. A
 * separate walk down the entity tree counts units by layer.
 */
#include "app/debug/SettingRows.h"

#include "game/ai/Target.h"
#include "platform/content/ComponentRegistry.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"

namespace app::debug {
using platform::Json;
using Kind = SettingRow::Kind;

namespace {

// One null or "<ref>" at any depth is enough: {"a": [1, null]} gives true, an empty object or list
// gives false.
bool HoldsReference(const Json& j) {
  if (j.is_null()) return true;
  if (j.is_string()) return j.get_ref<const std::string&>() == "<ref>";
  if (j.is_structured())
    for (const Json& member : j)
      if (HoldsReference(member)) return true;
  return false;
}

// A list of one number, or of five and more, is left a group, so each element gets its own row.
bool IsVector(const Json& j) {
  if (!j.is_array() || j.size() < 2 || j.size() > 4) return false;
  for (const Json& e : j)
    if (!e.is_number()) return false;
  return true;
}

// The narrower test has to come first, since is_number also accepts integers and a vector is also
// structured. So 3 is Integer, 3.5 is Number, [1, 2] is Vector and [1, "a"] is Group.
Kind KindOf(const Json& j) {
  if (j.is_boolean()) return Kind::Bool;
  if (j.is_number_integer()) return Kind::Integer;
  if (j.is_number()) return Kind::Number;
  if (IsVector(j)) return Kind::Vector;
  if (j.is_structured()) return Kind::Group;
  if (j.is_string() && j.get_ref<const std::string&>() != "<ref>") return Kind::Text;
  return Kind::Fixed;
}

/// JSON pointer escaping of one key.
std::string Escape(std::string_view key) {
  std::string out;
  for (char c : key) {
    // Escaping in a single pass keeps the new tildes from being escaped again: "a/b~c" becomes
    // "a~1b~0c".
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// The parent's row is pushed before the recursion, which gives the depth-first order. The editable
// flag is decided once for the top field and handed down unchanged, so one reference in a list
// locks all its siblings too.
void AddRows(std::vector<SettingRow>& rows, const std::string& pointer, std::string label, const Json& value, int depth,
             bool editable) {
  SettingRow row{pointer, std::move(label), depth, KindOf(value), Json(), editable && KindOf(value) != Kind::Fixed};
  const bool group = row.kind == Kind::Group;
  // A group's value stays null, as its content appears in the rows that follow.
  if (!group) row.value = value;
  rows.push_back(std::move(row));
  if (!group) return;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it)
      AddRows(rows, pointer + "/" + Escape(it.key()), it.key(), it.value(), depth + 1, editable);
  } else {
    for (size_t i = 0; i < value.size(); ++i)
      AddRows(rows, pointer + "/" + std::to_string(i), "[" + std::to_string(i) + "]", value[i], depth + 1, editable);
  }
}

// An inactive entity ends the walk, since nothing below it can be active in the hierarchy. A layer
// outside 0..31 would index past the array, so that entity is skipped, but its children are still
// visited.
void CountUnder(const platform::Entity& e, std::array<int, 32>& counts) {
  if (!e.ActiveInHierarchy()) return;
  if (e.GetComponent<Kelmont::AI::Target>() && e.Layer() >= 0 && e.Layer() < 32) ++counts[static_cast<size_t>(e.Layer())];
  for (size_t i = 0; i < e.ChildCount(); ++i) CountUnder(*e.Child(i), counts);
}

}  // namespace

std::vector<SettingRow> SettingRows(const Json& settings) {
  std::vector<SettingRow> rows;
  if (!settings.is_object()) return rows;
  // The writer's JSON keeps its keys sorted by name, and so do the rows.
  for (auto it = settings.begin(); it != settings.end(); ++it)
    AddRows(rows, "/" + Escape(it.key()), it.key(), it.value(), 0, !HoldsReference(it.value()));
  return rows;
}

bool WriteSetting(platform::Component& component, std::string_view pointer, const Json& value) {
  const auto& registry = platform::ComponentRegistry::Instance();
  const auto* entry = registry.Find(component.TypeName());
  if (!entry) {
    platform::Log::Error("Settings editor: the component type \"{}\" is not registered", component.TypeName());
    return false;
  }
  Json settings = registry.Settings(component);
  Json::json_pointer at;
  try {
    at = Json::json_pointer(std::string(pointer));
  } catch (const Json::exception&) {
    // The constructor throws on malformed text, such as a pointer with no leading slash. The empty
    // pointer put in its place lets the check below report both cases alike.
    at = Json::json_pointer();
  }
  if (at.empty() || !settings.contains(at)) {
    platform::Log::Error("Settings editor: {} has no setting {}", component.TypeName(), pointer);
    return false;
  }
  // The whole top field goes back, so the reader sees a value of the shape it wrote.
  Json::json_pointer top = at;
  while (!top.parent_pointer().empty()) top = top.parent_pointer();
  // For "/waves/0/delay" the walk up the parents ends at "/waves", and the key is "waves".
  const std::string key = top.back();
  if (HoldsReference(settings[top])) {
    platform::Log::Error("Settings editor: {}.{} holds references and cannot be written back", component.TypeName(), key);
    return false;
  }
  const std::string label = "settings editor: " + component.TypeName();
  // The reader gets an object with this one key, and a refusal shows in the context's failed flag.
  auto read = [&](const Json& field) {
    Json patch = Json::object();
    patch[key] = field;
    platform::ReadContext ctx;
    ctx.label = label;
    platform::JsonReader reader(patch, ctx);
    entry->read(component, reader);
    return !ctx.failed;
  };
  // Copied before the patch, because the failure path reads it back into the component.
  const Json before = settings[top];
  settings[at] = value;
  if (read(settings[top])) return true;
  // A list or an object may have been taken in part before the reader stopped.
  read(before);
  return false;
}

std::array<int, 32> UnitsPerLayer(const platform::World& world) {
  std::array<int, 32> counts{};
  world.ForEachRoot([&](const platform::Entity& root) { CountUnder(root, counts); });
  return counts;
}

}  // namespace app::debug
