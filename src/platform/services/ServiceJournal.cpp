/*
 * Each recorded call becomes one line of JSON text stamped with game and real time, which goes to
 * the file if one is open and into a short in-memory tail either way.
 */
#include "platform/services/ServiceJournal.h"

#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace platform {

ServiceJournal::ServiceJournal(World& world) : world_(world) {}

ServiceJournal::~ServiceJournal() {
  if (file_) std::fclose(file_);
}

bool ServiceJournal::Open(const std::filesystem::path& file) {
  // The previous file is closed first; if the new one then fails to open, file_ is null and Record
  // skips writing.
  if (file_) std::fclose(file_);
  file_ = std::fopen(file.c_str(), "w");
  if (!file_) Log::Error("Cannot write the service journal {}: {}", file.string(), std::strerror(errno));
  return file_ != nullptr;
}

void ServiceJournal::Record(std::string_view service, std::string_view call, const nlohmann::json& args) {
  const Time& time = world_.GetTime();
  nlohmann::json line = {{"t", time.time}, {"real", time.realtime}, {"service", service}, {"call", call}, {"args", args}};
  // Replace, not throw, on text that is not UTF-8: a journal line must never stop the game.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (file_) {
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
  }
  // Dropping the oldest before adding keeps the tail at 64 lines at most: the 65th pushes out the
  // first.
  if (tail_.size() == kTailLines) tail_.pop_front();
  tail_.push_back(std::move(text));
}

}  // namespace platform
