#pragma once
// The preferences store: typed values by key, kept in one JSON file that is written
// atomically. An unreadable file is set aside (never overwritten) and the store starts empty.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace platform {

class Preferences {
 public:
  /// A store that lives in memory only.
  Preferences() = default;
  /// A store backed by `file`; reads it now if it exists.
  explicit Preferences(std::filesystem::path file);

  bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
  /// The stored value, or `fallback` when the key is absent or holds another type.
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetInt(const std::string& key, int value) { values_[key] = value; }
  void SetFloat(const std::string& key, float value) { values_[key] = value; }
  void SetString(const std::string& key, std::string value) { values_[key] = std::move(value); }
  void DeleteKey(const std::string& key) { values_.erase(key); }
  void DeleteAll() { values_.clear(); }
  /// Writes the file (temporary file, flush, rename). False, with an error line, on failure.
  /// A memory-only store has nothing to write and succeeds.
  bool Save() const;
  const std::filesystem::path& File() const { return file_; }

 private:
  void Load();
  std::filesystem::path file_;
  std::map<std::string, std::variant<int, float, std::string>> values_;
};

}  // namespace platform
