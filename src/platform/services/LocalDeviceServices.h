#pragma once
// Stand-ins of the phone's own services: local notifications and the store's review flow.
#include <filesystem>
#include <vector>

#include "platform/services/LocalNotifications.h"
#include "platform/services/ServiceDelivery.h"
#include "platform/services/StoreReview.h"

namespace platform {

/// Keeps channels and scheduled notifications in the data directory ("notifications.json",
/// written whole on every change, through a temporary file), so a later run sees this run's
/// schedule as a phone would. A notification's status turns Delivered once the wall clock
/// passes its fire time. Without a data directory the schedule lives only as long as the
/// world. A file that cannot be read: one error line, and the schedule starts empty.
class LocalNotificationService final : public LocalNotifications, StandIn {
 public:
  explicit LocalNotificationService(World& world);

  NotificationChannel GetChannel(const std::string& id) override;
  void RegisterChannel(const NotificationChannel& channel) override;
  NotificationStatus CheckScheduledNotificationStatus(int id) override;
  int SendNotification(const LocalNotification& notification, const std::string& channelId) override;
  void CancelNotification(int id) override;

  struct Scheduled {
    int id;
    std::string channel;
    LocalNotification notification;
  };
  const std::vector<Scheduled>& Schedule() const { return scheduled_; }
  std::filesystem::path File() const;

 private:
  NotificationStatus StatusOf(const Scheduled& s) const;
  void Read();
  void Write() const;

  int nextId_ = 1;
  std::vector<NotificationChannel> channels_;
  std::vector<Scheduled> scheduled_;
};

/// Completes or fails each step after a delay, as ServiceSettings' "review" section says.
class LocalStoreReview final : public StoreReview, StandIn {
 public:
  explicit LocalStoreReview(World& world) : StandIn(world, "review") {}
  std::shared_ptr<ReviewFlowRequest> RequestReviewFlow() override;
  std::shared_ptr<ServiceOperation> LaunchReviewFlow(const ReviewInfo& info) override;

  int LaunchedCount() const { return launched_; }

 private:
  int nextFlow_ = 1;
  int launched_ = 0;
};

}  // namespace platform
