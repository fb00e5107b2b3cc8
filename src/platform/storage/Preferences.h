#pragma once
// The preferences store: typed values by key, kept in one JSON file that is written
// atomically. An unreadable file is set aside (never overwritten) and the store starts empty.
//
// A change reaches the file without an explicit Save: a store made as a world's service
// writes what changed at the end of a frame at most once a second (SaveIfDue), on every scene
// load and on application pause and quit, so a killed game loses at most the last second.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/core/World.h"

namespace platform {

class Preferences {
 public:
  /// Real seconds a change may wait in memory; writes are at most this frequent.
  static constexpr double kSaveInterval = 1.0;

  /// A store that lives in memory only.
  Preferences() = default;
  /// A store backed by `file`; reads it now if it exists.
  explicit Preferences(std::filesystem::path file);
  /// The world's store (a service): backed by `file` when one is given, written by itself as
  /// the world runs.
  explicit Preferences(World& world, std::filesystem::path file = {});
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  /// The stored value, or `fallback` when the key is absent or holds another type.
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  /// The stored value as text, whatever its type (a float in its shortest exact form); none
  /// when the key is absent.
  std::optional<std::string> GetText(const std::string& key) const;
  void SetInt(const std::string& key, int value) { Set(key, value); }
  /// A value that is not finite is refused with an error line.
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, std::string value) { Set(key, std::move(value)); }
  void DeleteKey(const std::string& key) { dirty_ |= values_.erase(key) != 0; }
  void DeleteAll() {
    dirty_ |= !values_.empty();
    values_.clear();
  }

  /// Writes the file (temporary file, flush, rename). False, with an error line, on failure.
  /// A memory-only store has nothing to write and succeeds.
  bool Save();
  /// Saves when something changed since the last write.
  bool SaveIfChanged() { return !dirty_ || Save(); }
  /// The once-a-frame step: saves a change when kSaveInterval has passed since the last write
  /// made here, `now` being real seconds. True when it wrote.
  bool SaveIfDue(double now);
  /// Whether the store holds changes the file does not.
  bool Dirty() const { return dirty_; }
  const std::filesystem::path& File() const { return file_; }

 private:
  using Value = std::variant<int, float, std::string>;
  void Set(const std::string& key, Value value) {
    auto [it, added] = values_.try_emplace(key, value);
    if (!added && it->second == value) return;
    it->second = std::move(value);
    dirty_ = true;
  }
  void Load();
  World* world_ = nullptr;  // set for the world's store
  HookHandle hooks_[4];
  std::filesystem::path file_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
  std::optional<double> lastDueWrite_;
};

}  // namespace platform
