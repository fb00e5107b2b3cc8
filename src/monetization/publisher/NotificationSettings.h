#pragma once
// The reminder texts, one per day in order.
#include <string>
#include <vector>

namespace Quillon::Internal::Notifications {

struct NotificationDescription {
  std::string Title;
  std::string Message;
  template <class V> void Describe(V& v) {
    v("Title", Title);
    v("Message", Message);
  }
};

struct NotificationSettings {
  std::vector<NotificationDescription> Notifications;
  template <class V> void Describe(V& v) { v("Notifications", Notifications); }
};

}  // namespace Quillon::Internal::Notifications
