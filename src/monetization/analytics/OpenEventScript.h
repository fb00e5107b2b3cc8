#pragma once
// Tells the attribution service of every start of the application, and of a start on the day
// after the first launch.
#include "platform/core/Component.h"

namespace Quillon::Internal::Scripts {

class OpenEventScript : public platform::Component {
 public:
  static constexpr const char* LAUNCH_DATE_KEY = "LaunchDate";

  void OnStart() override;

 private:
  void RetentionCheck();
};

}  // namespace Quillon::Internal::Scripts
