#include "platform/services/WallClock.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

#include "platform/core/World.h"

namespace platform {

namespace {
using Clock = std::chrono::system_clock;

std::string Format(WallClock::TimePoint t, const char* format) {
  std::tm local = WallClock::ToLocal(t);
  std::ostringstream out;
  out.imbue(std::locale());
  out << std::put_time(&local, format);
  return out.str();
}

/// The current C++ locale's own pattern behind %c or %x: the library's reader does not
/// expand those two itself (it reads nothing), so it is given the pattern they stand for.
std::string PatternOf(nl_item item) {
  std::string name = std::locale().name();
  locale_t c = newlocale(LC_ALL_MASK, name == "*" ? "C" : name.c_str(), locale_t(0));
  if (!c) c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  std::string pattern = nl_langinfo_l(item, c);
  freelocale(c);
  return pattern;
}

/// Reads `text` in the form `format` writes. The reader stops quietly at a short text and
/// skips what it does not check (the weekday's agreement), so the date read must write
/// back to exactly the text.
std::optional<std::tm> Parse(std::string_view text, const char* format, nl_item item) {
  std::tm local{};
  std::istringstream in{std::string(text)};
  in.imbue(std::locale());
  const std::string pattern = PatternOf(item);
  in >> std::get_time(&local, pattern.c_str());
  if (in.fail()) return std::nullopt;
  local.tm_isdst = -1;
  std::tm check = local;
  const std::time_t t = std::mktime(&check);
  if (t == -1 || Format(std::chrono::system_clock::from_time_t(t), format) != text) return std::nullopt;
  return local;
}

WallClock::TimePoint FromTm(std::tm local) {
  local.tm_isdst = -1;  // let the time zone say whether summer time applies
  const std::time_t t = std::mktime(&local);
  // The clock counts nanoseconds, about 292 years either side of 1970. Dates are kept within
  // half of that, so the difference of any two still fits: "the earliest date" (year 1) reads
  // as 1824, which is as many days ago for every use.
  constexpr std::time_t kReach =
      std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count() / 2;
  return Clock::from_time_t(std::clamp<std::time_t>(t, -kReach, kReach));
}
}  // namespace

WallClock::WallClock(World& world)
    : world_(world), start_(Clock::now()), startRealtime_(world.GetTime().realtime) {}

void WallClock::SetStart(TimePoint start) {
  start_ = start;
  startRealtime_ = world_.GetTime().realtime;
}

WallClock::TimePoint WallClock::Now() const {
  const std::chrono::duration<double> passed(world_.GetTime().realtime - startRealtime_);
  return start_ + std::chrono::duration_cast<Clock::duration>(passed);
}

std::tm WallClock::ToLocal(TimePoint t) {
  const std::time_t seconds = Clock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

WallClock::TimePoint WallClock::FromLocal(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  return FromTm(local);
}

WallClock::TimePoint WallClock::AtTimeOfDay(TimePoint day, int hour, int minute, int second) {
  std::tm local = ToLocal(day);
  return FromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, hour, minute, second);
}

WallClock::TimePoint WallClock::AddDays(TimePoint t, int days) {
  // Calendar days, not 24-hour steps: across a change to or from summer time the clock time
  // of day stays.
  std::tm local = ToLocal(t);
  const auto fraction = t - std::chrono::floor<std::chrono::seconds>(t);
  return FromLocal(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday + days, local.tm_hour, local.tm_min,
                   local.tm_sec) +
         fraction;
}

std::optional<WallClock::TimePoint> WallClock::ParseIso(std::string_view text) {
  int y, mo, d, h, mi, s;
  char tail;
  const std::string copy(text);
  if (copy.size() != 19 || std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  TimePoint t = FromLocal(y, mo, d, h, mi, s);
  // A day past the month's end (2023-02-30) rolls over in mktime; refuse it instead.
  if (ToLocal(t).tm_mday != d) return std::nullopt;
  return t;
}

std::string WallClock::FormatIso(TimePoint t) { return Format(t, "%Y-%m-%dT%H:%M:%S"); }

std::string WallClock::FormatGeneral(TimePoint t) { return Format(t, "%c"); }

std::optional<WallClock::TimePoint> WallClock::ParseGeneral(std::string_view text) {
  auto local = Parse(text, "%c", D_T_FMT);
  if (!local) return std::nullopt;
  return FromTm(*local);
}

std::string WallClock::FormatShortDate(TimePoint t) { return Format(t, "%x"); }

std::optional<WallClock::TimePoint> WallClock::ParseShortDate(std::string_view text) {
  auto local = Parse(text, "%x", D_FMT);
  if (!local) return std::nullopt;
  local->tm_hour = local->tm_min = local->tm_sec = 0;
  return FromTm(*local);
}

}  // namespace platform
