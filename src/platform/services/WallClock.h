#pragma once
// The wall clock: what the services and the monetization layer read as "now" and local dates.
// It starts at the system clock, or at the time given by --now, and advances with the world's
// real time (so a headless run on its simulated clock sees the same dates each time).
//
// Local dates are text in the current C++ locale's forms: the general date and time (%c) and
// the short date (%x); these helpers write and read both, so what one run writes the next
// one reads back while the locale stays the same.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class World;

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  explicit WallClock(World& world);

  /// From now on, "now" is `start` plus the real time that passes from this call.
  void SetStart(TimePoint start);
  TimePoint Now() const;

  // Local calendar helpers (the time zone of the process).
  /// Local date and time; seconds past a whole second are dropped.
  static std::tm ToLocal(TimePoint t);
  /// Normalised like mktime (a 32nd of a month rolls into the next).
  static TimePoint FromLocal(int year, int month, int day, int hour, int minute, int second);
  /// The same local date at another time of day.
  static TimePoint AtTimeOfDay(TimePoint day, int hour, int minute, int second);
  /// The same local time of day, `days` calendar days later (or earlier).
  static TimePoint AddDays(TimePoint t, int days);

  /// "YYYY-MM-DDTHH:MM:SS", local, as --now takes it; none for anything else.
  static std::optional<TimePoint> ParseIso(std::string_view text);
  static std::string FormatIso(TimePoint t);

  /// The locale's general form (%c), and its reading back; none when it does not parse.
  static std::string FormatGeneral(TimePoint t);
  static std::optional<TimePoint> ParseGeneral(std::string_view text);
  /// The locale's short date (%x), and its reading back (midnight of that date).
  static std::string FormatShortDate(TimePoint t);
  static std::optional<TimePoint> ParseShortDate(std::string_view text);

 private:
  World& world_;
  TimePoint start_;
  double startRealtime_ = 0;
};

}  // namespace platform
