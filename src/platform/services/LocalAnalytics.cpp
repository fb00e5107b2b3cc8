/*
 * Implements the analytics services as journal writers. A call becomes one record with its
 * arguments as JSON, and a few also change a flag or a counter that a later call or a test reads.
 * Two parts go beyond that: game analytics listens to the ad service's revenue events and counts
 * impressions, and event analytics answers its dependency check after a delay. Calls are not gated
 * on initialization or an open session; they are recorded whenever they come.
 */
#include "platform/services/LocalAnalytics.h"

#include "platform/services/AdMediation.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

GameAnalytics& GameAnalytics::Of(World& world) { return world.Service<LocalGameAnalytics>(); }
AppMetrics& AppMetrics::Of(World& world) { return world.Service<LocalAppMetrics>(); }
Attribution& Attribution::Of(World& world) { return world.Service<LocalAttribution>(); }
EventAnalytics& EventAnalytics::Of(World& world) { return world.Service<LocalEventAnalytics>(); }
SocialEvents& SocialEvents::Of(World& world) { return world.Service<LocalSocialEvents>(); }

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new status. The return after it covers a number outside the enum, which can occur because
// CheckAndFixDependencies casts the status from a plain setting.
std::string_view ToString(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdateRequired: return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

// Game analytics.

void LocalGameAnalytics::SetBuildAllPlatforms(const std::string& version) {
  Record("setBuildAllPlatforms", {{"version", version}});
}

void LocalGameAnalytics::Initialize() {
  Record("initialize");
  initialized_ = true;
}

void LocalGameAnalytics::SubscribeToAdImpressions() {
  Record("subscribeToAdImpressions");
  // Without this guard a second call would subscribe again, and each impression would be counted
  // and recorded twice.
  if (subscribed_) return;
  subscribed_ = true;
  // The ad service may go before this one; the token keeps a late impression from reaching a
  // stand-in that is gone.
  auto seen = [this, alive = std::weak_ptr<const int>(token_)](const char* format, const AdInfo& info) {
    // The handlers stay subscribed in the ad service, so this test must come before any use of
    // this object's members.
    if (alive.expired()) return;
    ++adImpressions_;
    Record("adImpression", {{"format", format}, {"adUnitId", info.adUnitIdentifier}, {"network", info.networkName},
                            {"placement", info.placement}, {"revenue", info.revenue}});
  };
  AdMediation& ads = AdMediation::Of(world_);
  // Revenue events are raised for ads that really go on screen, so a show that fails to display is
  // not counted as an impression. Each handler holds its own copy of the lambda and adds the
  // format name, which AdInfo is not asked for here.
  ads.onInterstitialRevenuePaid.Subscribe([seen](const std::string&, const AdInfo& info) { seen("interstitial", info); });
  ads.onRewardedAdRevenuePaid.Subscribe([seen](const std::string&, const AdInfo& info) { seen("rewarded", info); });
}

void LocalGameAnalytics::StartSession() {
  Record("startSession");
  // A plain flag, not a count: starting twice and ending once leaves the session closed.
  sessionOpen_ = true;
}

void LocalGameAnalytics::EndSession() {
  Record("endSession");
  sessionOpen_ = false;
}

void LocalGameAnalytics::ProgressionEvent(ProgressionStatus status, const std::string& progression) {
  // Enum arguments are recorded as their integer values, here and in adEvent, so renumbering an
  // enum changes what the journal shows.
  Record("progressionEvent", {{"status", static_cast<int>(status)}, {"progression", progression}});
}

void LocalGameAnalytics::DesignEvent(const std::string& eventName) { Record("designEvent", {{"eventName", eventName}}); }

void LocalGameAnalytics::AdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement) {
  Record("adEvent", {{"action", static_cast<int>(action)}, {"adType", static_cast<int>(type)}, {"adSdkName", adSdkName},
                     {"placement", placement}});
}

// App metrics.

void LocalAppMetrics::ReportEvent(const std::string& name) {
  Record("reportEvent", {{"name", name}});
  // Both forms of ReportEvent count towards the buffer, while ReportProfile does not: two events
  // and a profile make the next SendEventsBuffer record 2.
  ++buffered_;
}

void LocalAppMetrics::ReportEvent(const std::string& name, const ServiceParameters& parameters) {
  Record("reportEvent", {{"name", name}, {"parameters", ToJson(parameters)}});
  ++buffered_;
}

void LocalAppMetrics::ReportProfile(const UserProfile& profile) {
  // Starts as an object so that a profile without attributes is recorded as {} rather than null.
  // If a name occurs twice, the last value wins.
  nlohmann::json attributes = nlohmann::json::object();
  for (const auto& a : profile.Attributes()) attributes[a.name] = a.value;
  Record("reportProfile", {{"attributes", attributes}});
}

void LocalAppMetrics::SendEventsBuffer() {
  // The count must be recorded before it is reset, or the journal would show 0 for every send.
  Record("sendEventsBuffer", {{"events", buffered_}});
  buffered_ = 0;
}

// Attribution.

void LocalAttribution::Start(const AttributionConfig& config) {
  Record("start", {{"appToken", config.appToken},
                   {"environment", static_cast<int>(config.environment)},
                   {"allowSuppressLogLevel", config.allowSuppressLogLevel},
                   {"logLevel", static_cast<int>(config.logLevel)},
                   {"preinstallTracking", config.preinstallTracking}});
  // Repeated starts are counted rather than refused, so StartCount can reveal a caller that starts
  // twice.
  ++starts_;
}

void LocalAttribution::TrackEvent(const std::string& eventToken) { Record("trackEvent", {{"token", eventToken}}); }

// Event analytics.

std::shared_ptr<DependencyCheck> LocalEventAnalytics::CheckAndFixDependencies() {
  Record("checkAndFixDependencies");
  // Shared by the caller, who holds it to watch isDone, and the delivery that fills it in. The
  // shared pointer keeps it alive if the caller drops it first.
  auto check = std::make_shared<DependencyCheck>();
  const auto& behaviour = world_.Service<ServiceSettings>().Behaviour().eventAnalytics;
  // Read at the call, so changing the setting during the delay doesn't affect a check already
  // under way.
  const auto status = static_cast<DependencyStatus>(behaviour.dependencyStatus);
  Later(behaviour.dependencyCheckDelay, [this, check, status] {
    // The status is written before isDone, so whoever sees the check done also sees its result.
    check->status = status;
    check->isDone = true;
    // Follows the latest check to finish: one that ends in another status takes availability away
    // again.
    available_ = status == DependencyStatus::Available;
    Record("onDependenciesChecked", {{"status", static_cast<int>(status)}, {"name", ToString(status)}});
  });
  return check;
}

EventAnalyticsApp LocalEventAnalytics::DefaultInstance() {
  // The app gets its default name only while the last finished check was Available, so asking
  // before the delay has passed doesn't give a usable name.
  EventAnalyticsApp app{available_ ? "[DEFAULT]" : ""};
  Record("defaultInstance", {{"name", app.name}});
  return app;
}

void LocalEventAnalytics::LogEvent(const std::string& name) { Record("logEvent", {{"name", name}}); }

void LocalEventAnalytics::LogEvent(const std::string& name, const ServiceParameters& parameters) {
  Record("logEvent", {{"name", name}, {"parameters", ToJson(parameters)}});
}

// Social app events.

void LocalSocialEvents::Initialize() {
  Record("initialize");
  initialized_ = true;
}

void LocalSocialEvents::LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                                    const ServiceParameters& parameters) {
  nlohmann::json args = {{"name", name}, {"parameters", ToJson(parameters)}};
  // A missing value is recorded as null, which keeps it distinct from a given value of 0. Both
  // branches are wrapped as json because the conditional needs one common type.
  args["valueToSum"] = valueToSum ? nlohmann::json(*valueToSum) : nlohmann::json(nullptr);
  Record("logAppEvent", args);
}

}  // namespace platform
