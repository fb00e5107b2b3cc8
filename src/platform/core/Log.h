#pragma once
// The engine's log: informational, warning and error lines. Tests can capture the lines.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error, Off };

namespace Log {
void Write(LogLevel level, std::string_view message);
void SetLevel(LogLevel level);
/// Parses "debug", "info", "warning", "error" or "off"; false when unknown.
bool ParseLevel(std::string_view text, LogLevel& out);

template <class... A> void Debug(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...)); }
template <class... A> void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A> void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
template <class... A> void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }
}  // namespace Log

/// Collects every line logged while it lives (whatever the console level), for tests.
class LogCapture {
 public:
  struct Line { LogLevel level; std::string text; };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  const std::vector<Line>& Lines() const { return lines_; }
  size_t Count(LogLevel level) const;
  /// Number of lines of `level` containing `fragment`.
  size_t Count(LogLevel level, std::string_view fragment) const;
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Log::Write(LogLevel, std::string_view);
  std::vector<Line> lines_;
  LogCapture* previous_ = nullptr;
};

}  // namespace platform
