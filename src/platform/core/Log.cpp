/*
 * Passes each line first to the innermost live LogCapture, if there is one, and then to a single
 * spdlog logger that writes to stderr. Captures form a chain through their previous_ pointers,
 * with g_capture at its head.
 */
#include "platform/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace platform {
namespace {
LogCapture* g_capture = nullptr;

// Built on first use, so logging works even from static constructors; spdlog refuses a second
// logger of the same name, so it must be made once.
spdlog::logger& Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_st("kelmont");
    l->set_pattern("[%l] %v");
    l->set_level(spdlog::level::info);
    return l;
  }();
  return *logger;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    case LogLevel::Off: return spdlog::level::off;
  }
  return spdlog::level::info;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  // Recorded ahead of the level check, so a debug line counts even while the console shows only
  // info and above.
  if (g_capture) g_capture->lines_.push_back({level, std::string(message)});
  // The message is passed as an argument, since braces in its text would otherwise be read as
  // format fields.
  Logger().log(ToSpd(level), "{}", message);
}

void Log::SetLevel(LogLevel level) { Logger().set_level(ToSpd(level)); }

// On unknown text `out` keeps its earlier value.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
  if (text == "debug") out = LogLevel::Debug;
  else if (text == "info") out = LogLevel::Info;
  else if (text == "warning" || text == "warn") out = LogLevel::Warning;
  else if (text == "error") out = LogLevel::Error;
  else if (text == "off") out = LogLevel::Off;
  else return false;
  return true;
}

// Captures nest: the newest takes the lines and its destructor hands them back to the one before,
// so they must end in reverse order of creation.
LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = previous_; }

size_t LogCapture::Count(LogLevel level) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

size_t LogCapture::Count(LogLevel level, std::string_view fragment) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level && l.text.find(fragment) != std::string::npos;
  return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace platform
