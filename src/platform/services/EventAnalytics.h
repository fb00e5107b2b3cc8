#pragma once
// The event-analytics SDK: events by name, with or without named parameters, and its
// asynchronous dependency check. Journal service name "eventAnalytics".
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/ServiceTypes.h"

namespace platform {

class World;

/// The result of the dependency check; only Available lets the SDK be used.
enum class DependencyStatus {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavailableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdateRequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};
/// The status's name ("Available", "UnavailableMissing"...), for log lines.
std::string_view ToString(DependencyStatus status);

struct DependencyCheck {
  bool isDone = false;
  DependencyStatus status = DependencyStatus::UnavailableOther;  // valid once done
};

/// The SDK's application instance, usable once the check found it available.
struct EventAnalyticsApp {
  std::string name;  // empty when there is none
};

class EventAnalytics {
 public:
  virtual ~EventAnalytics() = default;
  /// The world's event-analytics service (see ServiceTypes.h).
  static EventAnalytics& Of(World& world);

  // The SDK's standard parameter names for an amount of money.
  static constexpr const char* kParameterCurrency = "currency";
  static constexpr const char* kParameterValue = "value";

  /// Completes later on the main thread (isDone turns true); the caller keeps the result.
  virtual std::shared_ptr<DependencyCheck> CheckAndFixDependencies() = 0;
  /// Empty name when the dependency check has not completed as Available.
  virtual EventAnalyticsApp DefaultInstance() = 0;

  virtual void LogEvent(const std::string& name) = 0;
  /// The parameters keep their order.
  virtual void LogEvent(const std::string& name, const ServiceParameters& parameters) = 0;
};

}  // namespace platform
