#pragma once
// A value kept in the preferences store under a fixed key, as the JSON text {"value": v}, with
// an in-memory copy that answers while the key is absent.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"

namespace Quillon::Internal::Analytics {

template <class T>
class Saveable {
 public:
  Saveable(std::string name, T defaultValue) : name(std::move(name)), _value(std::move(defaultValue)) {}

  /// The stored value when the key exists (and reads), the in-memory copy otherwise.
  T value() {
    platform::Preferences* prefs = Prefs();
    if (!prefs || !prefs->HasKey(name)) return _value;
    // A text that does not hold a value of this kind leaves the copy as it was: the next write
    // replaces it.
    nlohmann::json stored = nlohmann::json::parse(prefs->GetString(name), nullptr, false);
    if (stored.is_object() && stored.contains("value")) {
      try {
        _value = stored["value"].template get<T>();
        return _value;
      } catch (const nlohmann::json::exception&) {
      }
    }
    platform::Log::Error("Stored value \"{}\" cannot be read: {}", name, prefs->GetString(name));
    return _value;
  }
  /// Stores `v` unless it equals the in-memory copy.
  void value(const T& v) {
    if (v == _value) return;
    Save(v);
  }
  bool IsSetted() const {
    platform::Preferences* prefs = Prefs();
    return prefs && prefs->HasKey(name);
  }
  const std::string& Name() const { return name; }

  /// Back to the default, as a fresh process has it (tests).
  void Reset(T defaultValue) { _value = std::move(defaultValue); }

 private:
  void Save(const T& v) {
    _value = v;
    if (platform::Preferences* prefs = Prefs()) prefs->SetString(name, nlohmann::json{{"value", v}}.dump());
  }
  static platform::Preferences* Prefs() {
    platform::World* world = platform::World::Current();
    return world ? &world->Prefs() : nullptr;
  }

  std::string name;
  T _value;
};

}  // namespace Quillon::Internal::Analytics
