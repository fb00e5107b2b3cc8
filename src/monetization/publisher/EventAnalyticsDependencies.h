#pragma once
// Makes the event-analytics SDK usable: its asynchronous dependency check, once per run.
#include "platform/core/Component.h"
#include "platform/services/EventAnalytics.h"

namespace Quillon::Internal::Analytics {

class EventAnalyticsDependencies : public platform::Component {
 public:
  static constexpr const char* SERVICE_NAME = "Event analytics";

  static EventAnalyticsDependencies* Instance() { return instance.Get(); }
  /// The SDK's application instance, once the check found it available.
  const platform::EventAnalyticsApp& App() const { return app; }

  void OnCreate() override;
  void OnStart() override;

  static void ResetStatics() { instance.Reset(); }

 private:
  platform::Routine CheckDependencies();

  static inline platform::Ref<EventAnalyticsDependencies> instance;
  platform::EventAnalyticsApp app;
};

}  // namespace Quillon::Internal::Analytics
