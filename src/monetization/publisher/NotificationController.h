#pragma once
// Local reminder notifications: one per day at a configured time of day, each with its own
// title and text, keeping the day slots whose notifications are still pending.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "monetization/publisher/NotificationSettings.h"
#include "monetization/publisher/Singleton.h"
#include "platform/services/LocalNotifications.h"
#include "platform/services/WallClock.h"

namespace Quillon::Internal::Notifications {

class NotificationController : public Scripts::Singleton<NotificationController> {
 public:
  using TimePoint = platform::WallClock::TimePoint;

  /// The asset of the texts, by resource name; read when the controller is made.
  std::string notificationSettingsPath = "Quillon/NotificationSettings";
  NotificationSettings NotificationSettings_;
  platform::NotificationChannel defaultNotificationChannel;

  template <class V> void Describe(V& v) { v("NotificationSettings", notificationSettingsPath); }

  /// "hh:mm": today at that time. False, after the error line, when the text is not one.
  static bool SetNotificationTime(const std::string& notificationTime);
  static TimePoint NotificationTime();
  platform::Routine RegisterNotifications();

  void OnCreate() override;

  static void ResetStatics();

 private:
  void Init();
  void ScheduleMessageSequenceWithExactTime(const std::vector<NotificationDescription>& descriptions,
                                            const std::function<TimePoint()>& time);
  static TimePoint Now();
  static std::string NotificationsChannelName();

  static inline std::optional<TimePoint> notificationTime;
};

}  // namespace Quillon::Internal::Notifications
