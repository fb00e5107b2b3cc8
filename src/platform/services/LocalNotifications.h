#pragma once
// The phone's local notification service: channels, notifications scheduled for a wall-clock
// time (WallClock), their status by id, cancelling. Journal service name "notifications".
//
// Like the phone's, the schedule outlives the run: a notification sent in one run is still
// known (scheduled, or delivered once its time is past) in the next. Ids are positive and
// never reused. Every call answers at once; nothing is raised back.
#include <chrono>
#include <string>

namespace platform {

class World;

struct NotificationChannel {
  std::string id;  // empty: no such channel
  std::string name;
  int importance = 3;  // 3 is the default importance
  std::string description;
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::chrono::system_clock::time_point fireTime;
};

/// The numbers are the service's own; Scheduled (1) means still pending.
enum class NotificationStatus { Unknown = 0, Scheduled = 1, Delivered = 2 };

class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  /// The world's local notification service (see ServiceTypes.h).
  static LocalNotifications& Of(World& world);

  /// The registered channel of that id; a channel with an empty id when there is none.
  virtual NotificationChannel GetChannel(const std::string& id) = 0;
  /// Registers or replaces the channel of `channel.id`.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  /// Unknown for an id never given out or cancelled.
  virtual NotificationStatus CheckScheduledNotificationStatus(int id) = 0;
  /// Schedules the notification on a channel; its id.
  virtual int SendNotification(const LocalNotification& notification, const std::string& channelId) = 0;
  /// A pending notification is dropped; delivered or unknown ones stay as they are.
  virtual void CancelNotification(int id) = 0;
};

}  // namespace platform
