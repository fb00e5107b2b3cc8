#pragma once
// The app-metrics SDK: named events, with or without parameters, and a user profile of number
// attributes. Journal service name "appMetrics". Events are buffered by the SDK until it
// sends them (on its own, or when told by SendEventsBuffer); nothing is raised back.
#include <string>
#include <vector>

#include "platform/services/ServiceTypes.h"

namespace platform {

class World;

/// A user profile update: custom number attributes, applied in order (a later value of the
/// same name wins), sent with ReportProfile.
class UserProfile {
 public:
  struct Attribute {
    std::string name;
    double value;
  };
  UserProfile& Apply(std::string name, double value) {
    attributes_.push_back({std::move(name), value});
    return *this;
  }
  const std::vector<Attribute>& Attributes() const { return attributes_; }

 private:
  std::vector<Attribute> attributes_;
};

class AppMetrics {
 public:
  virtual ~AppMetrics() = default;
  /// The world's app-metrics service (see ServiceTypes.h).
  static AppMetrics& Of(World& world);

  virtual void ReportEvent(const std::string& name) = 0;
  /// The parameters are a dictionary for this SDK.
  virtual void ReportEvent(const std::string& name, const ServiceParameters& parameters) = 0;
  virtual void ReportProfile(const UserProfile& profile) = 0;
  /// Sends the events buffered so far now.
  virtual void SendEventsBuffer() = 0;
};

}  // namespace platform
