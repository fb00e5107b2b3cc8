/*
 * Declares the local analytics services, each a public SDK interface combined with a privately
 * inherited StandIn that supplies the journal and delayed delivery. Callers work through the
 * interface, while the extra const accessors expose the kept state without adding a journal
 * record. That state starts afresh with each service object and is not saved.
 */
#pragma once
// Local stand-ins of the analytics SDKs. They send nothing anywhere: each records every call
// in the service journal and keeps the little state its SDK has (a session, a start, the
// dependency check), so a caller sees the SDK's answers at the SDK's times.
#include <memory>
#include <vector>

#include "platform/services/AppMetrics.h"
#include "platform/services/Attribution.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/GameAnalytics.h"
#include "platform/services/ServiceDelivery.h"
#include "platform/services/SocialEvents.h"

namespace platform {

// Receives ad impressions as well as direct calls: once subscribed, it is fed by the ad service's
// revenue events.
class LocalGameAnalytics final : public GameAnalytics, StandIn {
 public:
  explicit LocalGameAnalytics(World& world) : StandIn(world, "gameEvents") {}
  void SetBuildAllPlatforms(const std::string& version) override;
  void Initialize() override;
  void SubscribeToAdImpressions() override;
  void StartSession() override;
  void EndSession() override;
  void ProgressionEvent(ProgressionStatus status, const std::string& progression) override;
  void DesignEvent(const std::string& eventName) override;
  void AdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement) override;

  bool IsInitialized() const { return initialized_; }
  bool SessionOpen() const { return sessionOpen_; }
  int AdImpressionsSeen() const { return adImpressions_; }

 private:
  bool initialized_ = false;
  bool sessionOpen_ = false;
  // Set by the first subscription and not cleared again, which keeps the handlers from being added
  // twice.
  bool subscribed_ = false;
  // Counts impressions from the time of subscription; earlier ones are missed.
  int adImpressions_ = 0;
};

// Models the SDK's buffer as a number only. The events themselves go to the journal as they are
// reported, not when the buffer is sent.
class LocalAppMetrics final : public AppMetrics, StandIn {
 public:
  explicit LocalAppMetrics(World& world) : StandIn(world, "appMetrics") {}
  void ReportEvent(const std::string& name) override;
  void ReportEvent(const std::string& name, const ServiceParameters& parameters) override;
  void ReportProfile(const UserProfile& profile) override;
  void SendEventsBuffer() override;

  /// Events reported and not yet sent.
  size_t BufferedEvents() const { return buffered_; }

 private:
  size_t buffered_ = 0;
};

class LocalAttribution final : public Attribution, StandIn {
 public:
  explicit LocalAttribution(World& world) : StandIn(world, "attribution") {}
  void Start(const AttributionConfig& config) override;
  void TrackEvent(const std::string& eventToken) override;

  // Counts every Start, so a value above 1 means the caller started more than once.
  int StartCount() const { return starts_; }

 private:
  int starts_ = 0;
};

// The one service here with a delayed answer: DefaultInstance depends on how the last finished
// dependency check ended.
class LocalEventAnalytics final : public EventAnalytics, StandIn {
 public:
  explicit LocalEventAnalytics(World& world) : StandIn(world, "eventAnalytics") {}
  std::shared_ptr<DependencyCheck> CheckAndFixDependencies() override;
  EventAnalyticsApp DefaultInstance() override;
  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const ServiceParameters& parameters) override;

 private:
  // False until a check completes as Available; starting a check doesn't change it.
  bool available_ = false;
};

class LocalSocialEvents final : public SocialEvents, StandIn {
 public:
  explicit LocalSocialEvents(World& world) : StandIn(world, "social") {}
  void Initialize() override;
  void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                   const ServiceParameters& parameters) override;

  bool IsInitialized() const { return initialized_; }

 private:
  // Kept for IsInitialized; LogAppEvent records events whether or not it is set.
  bool initialized_ = false;
};

}  // namespace platform
