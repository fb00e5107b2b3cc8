/*
 * Schedules a sequence of local notifications, one text per day at a shared time of day. OnCreate
 * loads the texts and registers two named steps; RegisterNotifications then runs Init, which makes
 * sure the channel exists and fills the day slots. The time is static state, so a
 * SetNotificationTime call has to come before RegisterNotifications to affect that schedule. The
 * notification ids live in the preferences, which lets a later run recognise what is still
 * pending.
 */
#include "monetization/publisher/NotificationController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fmt/format.h>

#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/ServiceSettings.h"
#include "platform/storage/Preferences.h"

namespace Quillon::Internal::Notifications {
using namespace platform;

namespace {
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

/// A whole number in [0, limit], with nothing else in the text; none otherwise.
std::optional<int> Part(const std::string& text, int limit) {
  int value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars skips no spaces and takes no plus sign, so " 9" and "+9" are refused; the end check
  // refuses "9a".
  auto [end, error] = std::from_chars(first, last, value);
  if (text.empty() || error != std::errc() || end != last || value < 0 || value > limit) return std::nullopt;
  return value;
}

WallClock& Clock() { return World::Current()->Service<WallClock>(); }
}  // namespace

void NotificationController::ResetStatics() {
  Singleton::ResetStatics();
  notificationTime.reset();
}

NotificationController::TimePoint NotificationController::Now() { return Clock().Now(); }

NotificationController::TimePoint NotificationController::NotificationTime() {
  // 20:00 today, as the class is first used.
  if (!notificationTime) notificationTime = WallClock::AtTimeOfDay(Now(), 20, 0, 0);
  return *notificationTime;
}

std::string NotificationController::NotificationsChannelName() {
  std::string id = World::Current()->Service<ServiceSettings>().Accounts().applicationIdentifier;
  // Dots are dropped, so "com.example.game" gives "comexamplegame_channel". Stored preference keys
  // begin with this name, so changing its form loses track of notifications already scheduled.
  std::erase(id, '.');
  return id + "_channel";
}

bool NotificationController::SetNotificationTime(const std::string& text) {
  if (IsBlank(text)) {
    Log::Error("Notification time is empty");
    return false;
  }
  const size_t colon = text.find(':');
  std::optional<int> hour, minute;
  // Exactly one colon is accepted: "9:05" gives 9 and 5, while "12:30:00" leaves both parts empty
  // and fails below, as does "24:00".
  if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
    hour = Part(text.substr(0, colon), 23);
    minute = Part(text.substr(colon + 1), 59);
  }
  // Parts that are no numbers, or out of range, are as malformed as a missing colon.
  if (!hour || !minute) {
    Log::Error("Notification time format is not valid");
    return false;
  }
  notificationTime = WallClock::AtTimeOfDay(Now(), *hour, *minute, 0);
  return true;
}

void NotificationController::OnCreate() {
  ResourceLoader& loader = GetWorld().Resources();
  auto file = loader.Resolve(notificationSettingsPath, ".json");
  std::error_code error;
  // A missing or unreadable asset leaves the settings as they were; with an empty list the channel
  // is still registered but nothing is scheduled.
  if (file && std::filesystem::is_regular_file(*file, error))
    if (auto text = loader.LoadText(notificationSettingsPath))
      if (auto settings = ReadJsonText<NotificationSettings>(*text, file->string())) NotificationSettings_ = std::move(*settings);
  RegisterStep("RegisterNotifications", [this] { StartRoutine(RegisterNotifications()); });
  RegisterStep("SetNotificationTime", [](const std::string& time) { SetNotificationTime(time); });
}

Routine NotificationController::RegisterNotifications() {
  Init();
  co_await NextFrame{};
}

void NotificationController::Init() {
  LocalNotifications& notifications = LocalNotifications::Of(GetWorld());
  const std::string channel = NotificationsChannelName();
  // An empty id means that the channel is not registered yet.
  if (notifications.GetChannel(channel).id.empty()) {
    defaultNotificationChannel.id = channel;
    defaultNotificationChannel.name = GetWorld().Service<ServiceSettings>().Accounts().productName + " Channel";
    defaultNotificationChannel.importance = 3;
    defaultNotificationChannel.description = "For Generic notifications";
    notifications.RegisterChannel(defaultNotificationChannel);
  }
  ScheduleMessageSequenceWithExactTime(NotificationSettings_.Notifications, [] { return NotificationTime(); });
}

void NotificationController::ScheduleMessageSequenceWithExactTime(const std::vector<NotificationDescription>& descriptions,
                                                                  const std::function<TimePoint()>& time) {
  if (descriptions.empty()) return;
  LocalNotifications& notifications = LocalNotifications::Of(GetWorld());
  Preferences& prefs = GetWorld().Prefs();
  const std::string channel = NotificationsChannelName();
  const TimePoint now = Now();
  // Today's time already passed: the sequence starts tomorrow.
  const int later = now > time() ? 1 : 0;
  for (size_t i = 0; i < descriptions.size(); ++i) {
    // The slot is counted in days from today. At 21:00 with a time of 20:00, later is 1, so text 0
    // goes to day 1 and text 1 to day 2.
    const int day = static_cast<int>(i) + later;
    const std::string key = fmt::format("{0}_{1}", channel, day);
    const int id = prefs.GetInt(key, 0);
    // A slot whose notification is still pending is left alone, which keeps repeated runs from
    // scheduling it twice. Zero stands for no stored id.
    if (id != 0 && notifications.CheckScheduledNotificationStatus(id) == NotificationStatus::Scheduled) continue;
    if (id != 0) prefs.DeleteKey(key);
    const std::tm at = WallClock::ToLocal(time());
    // The day is added first and the clock time set afterwards, so the hour comes from the
    // configured time and not from now.
    const TimePoint fire = WallClock::AtTimeOfDay(WallClock::AddDays(now, day), at.tm_hour, at.tm_min, at.tm_sec);
    const int sent = notifications.SendNotification({descriptions[i].Title, descriptions[i].Message, fire}, channel);
    prefs.SetInt(key, sent);
  }
}

}  // namespace Quillon::Internal::Notifications
