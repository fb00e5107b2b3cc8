#pragma once
// The record of everything that passes between the game and the outside services: every call
// into a service and every notification out of one, as one JSON line each
//   {"t": game time, "real": real time, "service": "ads", "call": "loadInterstitial", "args": {...}}
// written to the file named on the command line and flushed per line, so a killed run keeps
// all it did. Tests read it instead of mocking the code under test.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class World;

class ServiceJournal {
 public:
  /// The world's journal (a service); it writes nowhere until opened.
  explicit ServiceJournal(World& world);
  ~ServiceJournal();
  ServiceJournal(const ServiceJournal&) = delete;
  ServiceJournal& operator=(const ServiceJournal&) = delete;

  /// Writes from now on to `file`, emptied first. False, with one error line, when it cannot be
  /// opened; the journal then keeps only its tail.
  bool Open(const std::filesystem::path& file);
  bool IsOpen() const { return file_ != nullptr; }

  void Record(std::string_view service, std::string_view call, const nlohmann::json& args = nlohmann::json::object());

  /// The last lines recorded, oldest first, whether or not a file is open.
  const std::deque<std::string>& Tail() const { return tail_; }
  static constexpr size_t kTailLines = 64;

 private:
  World& world_;
  std::FILE* file_ = nullptr;
  std::deque<std::string> tail_;
};

}  // namespace platform
