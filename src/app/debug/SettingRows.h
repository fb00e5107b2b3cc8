#pragma once
// The debug overlay's model, kept apart from its widgets so it can be tested without a
// window: a component's settings (the JSON its registry entry writes from its one Describe)
// as rows to show and edit, an edit written back through the entry's reader, and the count
// of live units per layer.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/JsonRead.h"
#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace app::debug {

struct SettingRow {
  enum class Kind {
    Group,    // an object or a list: its members follow, one deeper
    Bool,
    Integer,
    Number,
    Vector,   // a list of two to four numbers: a position, a size, a colour
    Text,
    Fixed,    // shown, never edited: references, empty values
  };
  std::string pointer;  // JSON pointer of the value in the settings, "/center" or "/waves/0/delay"
  std::string label;    // the field's name, or "[i]" in a list
  int depth = 0;
  Kind kind = Kind::Fixed;
  platform::Json value;
  /// Whether writing the row back can work: its top field holds no reference (written out as
  /// "<ref>" or null, which the reader cannot take back).
  bool editable = false;
};

/// The rows of `settings`, fields by name, each followed by its members, depth first.
std::vector<SettingRow> SettingRows(const platform::Json& settings);

/// Puts `value` at `pointer` in `component`'s settings and reads the changed top field back
/// into it through its registry entry. False, with one error line, when the component's type
/// is not registered, the pointer names nothing, the field holds references, or the reader
/// refuses the value (the component then keeps what it had).
bool WriteSetting(platform::Component& component, std::string_view pointer, const platform::Json& value);

/// Live units (active entities with a Target) per layer, over every loaded scene.
std::array<int, 32> UnitsPerLayer(const platform::World& world);

}  // namespace app::debug
