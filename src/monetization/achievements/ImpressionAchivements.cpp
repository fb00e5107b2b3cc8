/*
 * Turns each paid ad callback into reports, running totals and one-time unlocks. OnCreate
 * subscribes to the revenue events and OnStart loads the saved totals and flags, or writes the
 * starting ones. Each handler then adds its format name and calls OnImpressionTrackedEvent, which
 * reports the impression, updates and saves that kind's totals, and tests the achievements still
 * open against both kinds combined. The member p is filled for one achievement, sent by
 * ReportUnlocked if it unlocks, and cleared before the next.
 */
#include "monetization/achievements/ImpressionAchivements.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AppMetrics.h"
#include "platform/services/Attribution.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/GameAnalytics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/SocialEvents.h"
#include "platform/storage/Preferences.h"

namespace Quillon::Internal::Analytics {
using namespace platform;

Ref<ImpressionAchivements> ImpressionAchivements::instance_;

namespace {
constexpr const char* REWARDED_IMPRESSIONS = "userRewardedImpressions";
constexpr const char* REWARDED_REVENUE = "userRewardedAdRevenue";
constexpr const char* REWARDED_ECPM = "userRewardedECPM";
constexpr const char* INTER_IMPRESSIONS = "userInterImpressions";
constexpr const char* INTER_REVENUE = "userInterAdRevenue";
constexpr const char* INTER_ECPM = "userInterECPM";

/// The shortest decimal text of a number (0.5, 1, 15).
std::string Number(float v) { return fmt::format("{}", v); }

// One list serves three reports, two to event analytics and one to app metrics, so a change here
// reaches them all.
ServiceParameters ImpressionParameters(const AdInfo& info, const std::string& adFormat) {
  return {{"ad_platform", std::string("max")},
          {"ad_source", info.networkName},
          {"ad_unit_name", info.adUnitIdentifier},
          {"ad_format", adFormat},
          {"currency", std::string("USD")},
          {"value", info.revenue}};
}

// Overwrites the entry of that name or appends a new one, so a name set twice still appears once.
void Set(ServiceParameters& p, const std::string& name, std::string value) {
  for (auto& entry : p)
    if (entry.name == name) { entry.value = std::move(value); return; }
  p.push_back({name, std::move(value)});
}
}  // namespace

// Keeps the point out of event names: threshold 0.5 gives ad_revenue_05_usd, while 15 passes
// through unchanged.
std::string ImpressionAchivements::ImpressionAchivement::ValueWithoutComma() const {
  std::string text = Number(Value);
  std::erase_if(text, [](char c) { return c == ',' || c == '.'; });
  return text;
}

ImpressionAchivements::ImpressionAchivements() {
  using T = ImpressionAchivementType;
  // Each pair is a threshold and an achievement number. The number ends the stored flag's key, so
  // renumbering an entry would hand a player's saved unlock to another threshold. The three tables
  // together use 0 to 24 once each; a new entry needs a number of its own, as 20 impressions has
  // 24 between 18 and 19.
  const std::pair<float, int> revenue[] = {{0.5f, 8}, {1, 9}, {2, 10}, {4, 11}, {6, 12}, {7, 13}, {10, 14}, {15, 15}};
  const std::pair<float, int> ecpm[] = {{5, 0}, {15, 1}, {25, 2}, {35, 3}, {45, 4}, {65, 5}, {85, 6}, {100, 7}};
  const std::pair<float, int> impressions[] = {{1, 16},  {5, 17},  {10, 18},  {20, 24}, {25, 19},
                                               {45, 20}, {100, 21}, {200, 22}, {500, 23}};
  for (auto [v, n] : revenue) Achivements.push_back({T::TotalRevenue, v, false, n});
  for (auto [v, n] : ecpm) Achivements.push_back({T::TotalEcpm, v, false, n});
  for (auto [v, n] : impressions) Achivements.push_back({T::TotalImpressions, v, false, n});
}

std::string ImpressionAchivements::FlagKey(const ImpressionAchivement& a) {
  return ACHIVEMENT_FLAG_PREFIX + std::to_string(a.NumberOfAchivement);
}

void ImpressionAchivements::OnCreate() {
  // The first instance keeps the slot; a later one takes it only when the slot is empty or its
  // holder's entity is being destroyed.
  if (!instance_ || instance_->GetEntity().IsBeingDestroyed()) instance_ = this;
  AdMediation& ads = AdMediation::Of(GetWorld());
  ads.onRewardedAdRevenuePaid.Subscribe(this, &ImpressionAchivements::RewardHandle);
  ads.onInterstitialRevenuePaid.Subscribe(this, &ImpressionAchivements::InterHandle);
}

void ImpressionAchivements::OnStart() {
  Preferences& prefs = GetWorld().Prefs();
  // This one key stands for the whole set, because the first run writes all counters and flags
  // together.
  if (prefs.HasKey(REWARDED_IMPRESSIONS)) {
    userRewardedImpressions = prefs.GetInt(REWARDED_IMPRESSIONS);
    userRewardedAdRevenue = prefs.GetFloat(REWARDED_REVENUE);
    userRewardedECPM = prefs.GetFloat(REWARDED_ECPM);
    userInterImpressions = prefs.GetInt(INTER_IMPRESSIONS);
    userInterAdRevenue = prefs.GetFloat(INTER_REVENUE);
    userInterECPM = prefs.GetFloat(INTER_ECPM);
    for (auto& a : Achivements) a.Achived = prefs.GetInt(FlagKey(a)) != 0;
  } else {
    StoreCounters();
    for (auto& a : Achivements) prefs.SetInt(FlagKey(a), 0);
  }
  prefs.Save();
}

void ImpressionAchivements::StoreCounters() {
  Preferences& prefs = GetWorld().Prefs();
  prefs.SetInt(REWARDED_IMPRESSIONS, userRewardedImpressions);
  prefs.SetFloat(REWARDED_REVENUE, userRewardedAdRevenue);
  prefs.SetFloat(REWARDED_ECPM, userRewardedECPM);
  prefs.SetInt(INTER_IMPRESSIONS, userInterImpressions);
  prefs.SetFloat(INTER_REVENUE, userInterAdRevenue);
  prefs.SetFloat(INTER_ECPM, userInterECPM);
}

void ImpressionAchivements::RewardHandle(const std::string& adUnitId, const AdInfo& adInfo) {
  Log::Info("OnRewardedAdDisplayedEvent: {}", adUnitId);
  OnImpressionTrackedEvent(adUnitId, REWARDED_FORMAT, adInfo);
}

void ImpressionAchivements::InterHandle(const std::string& adUnitId, const AdInfo& adInfo) {
  Log::Info("OnInterstitialDisplayedEvent: {}", adUnitId);
  OnImpressionTrackedEvent(adUnitId, INTER_FORMAT, adInfo);
}

void ImpressionAchivements::OnImpressionTrackedEvent(const std::string&, const std::string& adFormat, const AdInfo& adInfo) {
  World& world = GetWorld();
  const double r = adInfo.revenue;
  Log::Info("[Quillon SDK] ImpressionSuccessEvent: {}", adFormat);
  SocialEvents::Of(world).LogAppEvent("Ad Revenue", 0.0f, {{"AdRevenue", fmt::format("{}", r)}});
  const ServiceParameters impression = ImpressionParameters(adInfo, adFormat);
  EventAnalytics& events = EventAnalytics::Of(world);
  events.LogEvent("ad_impression_mediation", impression);
  events.LogEvent("ad_impression", impression);
  events.LogEvent("total_revenue", {{EventAnalytics::kParameterValue, r}, {EventAnalytics::kParameterCurrency, std::string("USD")}});
  AppMetrics::Of(world).ReportEvent("ad_impression_mediation", impression);

  if (adFormat == REWARDED_FORMAT) {
    userRewardedImpressions += 1;
    userRewardedAdRevenue += static_cast<float>(r);
    // Revenue per thousand impressions: 0.06 over 4 impressions gives 15. The count is raised
    // before the division, so a first impression divides by 1, not 0.
    userRewardedECPM = userRewardedAdRevenue / userRewardedImpressions * 1000;
    events.LogEvent("ad_reward");
    Preferences& prefs = world.Prefs();
    prefs.SetInt(REWARDED_IMPRESSIONS, userRewardedImpressions);
    prefs.SetFloat(REWARDED_REVENUE, userRewardedAdRevenue);
    prefs.SetFloat(REWARDED_ECPM, userRewardedECPM);
  } else if (adFormat == INTER_FORMAT) {
    userInterImpressions += 1;
    userInterAdRevenue += static_cast<float>(r);
    userInterECPM = userInterAdRevenue / userInterImpressions * 1000;
    Preferences& prefs = world.Prefs();
    prefs.SetInt(INTER_IMPRESSIONS, userInterImpressions);
    prefs.SetFloat(INTER_REVENUE, userInterAdRevenue);
    prefs.SetFloat(INTER_ECPM, userInterECPM);
  }
  world.Prefs().Save();

  const int T = userRewardedImpressions + userInterImpressions;
  const float R = userRewardedAdRevenue + userInterAdRevenue;
  // Worked out from the summed totals, not by averaging the two stored eCPMs: 0.06 over 4 rewarded
  // and 0.04 over 16 interstitial impressions give 0.10 / 20 * 1000 = 5, where the average of 15
  // and 2.5 would be 8.75.
  const float E = R / static_cast<float>(T) * 1000;
  Log::Warning("total rev: {} ecpm: {} impression: {}", Number(R), Number(E), T);

  // One impression can unlock several entries. A very first one paying 1.2 makes the totals 1.2,
  // 1200 and 1, which passes two revenue thresholds, all eight eCPM thresholds and the first
  // count.
  for (auto& a : Achivements) {
    if (a.Achived) continue;
    switch (a.Type) {
      case ImpressionAchivementType::TotalRevenue:
        // The text must be in p before the handler runs, since the handler's shared report sends p
        // as it stands.
        Set(p, "Ad Revenue", "> " + Number(a.Value) + "$");
        HandleTotalRevenueAchivement(R, a);
        break;
      case ImpressionAchivementType::TotalEcpm:
        Set(p, "eCPM", "> " + Number(a.Value) + "$");
        HandleTotalEcpmAchivement(E, a);
        break;
      case ImpressionAchivementType::TotalImpressions:
        Set(p, "Ad Impressions", "> " + Number(a.Value));
        HandleTotalImpressionAchivement(static_cast<float>(T), a);
        break;
    }
    // Reached only by entries that were open at the start of this pass, so a flag is written once,
    // at its unlock.
    if (a.Achived) world.Prefs().SetInt(FlagKey(a), 1);
    p.clear();
  }
}

// Relies on the caller's loop having filled p for the achievement at hand; total is the combined
// figure that crossed the threshold, not the threshold.
void ImpressionAchivements::ReportUnlocked(float total) {
  World& world = GetWorld();
  AppMetrics::Of(world).ReportEvent("impressionAchivements", p);
  SocialEvents::Of(world).LogAppEvent(SocialEvents::kAchievementUnlockedEvent, total, p);
}

void ImpressionAchivements::HandleTotalRevenueAchivement(float total, ImpressionAchivement& a) {
  // Reaching the threshold is enough: a total of exactly 2 unlocks the entry for 2.
  if (a.Value > total) return;
  World& world = GetWorld();
  const std::string key = "ad_revenue_" + a.ValueWithoutComma() + "_usd";
  EventAnalytics::Of(world).LogEvent(
      key, {{EventAnalytics::kParameterCurrency, std::string("USD")}, {EventAnalytics::kParameterValue, Number(a.Value)}});
  ReportUnlocked(total);
  // The event name doubles as the lookup key for the attribution token, so renaming the event also
  // needs the token's entry renamed.
  Attribution::Of(world).TrackEvent(world.Service<ServiceSettings>().Accounts().TokenOf(key));
  Log::Warning("[Quillon SDK] Achivement unlocked and send: ad_revenue_{}$", Number(a.Value));
  // Tells the loop in OnImpressionTrackedEvent to store the flag, and later passes to skip this
  // entry.
  a.Achived = true;
}

void ImpressionAchivements::HandleTotalEcpmAchivement(float total, ImpressionAchivement& a) {
  if (a.Value > total) return;
  World& world = GetWorld();
  // The eCPM thresholds are whole numbers, so the plain text is enough for the key: 45 gives
  // ecpm_45_usd. A fractional one would put a point in it.
  const std::string key = "ecpm_" + Number(a.Value) + "_usd";
  EventAnalytics::Of(world).LogEvent(key);
  ReportUnlocked(total);
  Attribution::Of(world).TrackEvent(world.Service<ServiceSettings>().Accounts().TokenOf(key));
  Log::Warning("[Quillon SDK] Achivement unlocked and send: eCPM > {}$", Number(a.Value));
  a.Achived = true;
}

void ImpressionAchivements::HandleTotalImpressionAchivement(float total, ImpressionAchivement& a) {
  if (a.Value > total) return;
  World& world = GetWorld();
  const std::string key = "ad_impressions_" + Number(a.Value);
  EventAnalytics::Of(world).LogEvent(key);
  ReportUnlocked(total);
  // Count achievements go to game analytics as well, which the revenue and eCPM ones do not.
  GameAnalytics::Of(world).DesignEvent(key);
  Attribution::Of(world).TrackEvent(world.Service<ServiceSettings>().Accounts().TokenOf(key));
  Log::Warning("[Quillon SDK] Achivement unlocked and send: ad_impressions_{}", Number(a.Value));
  a.Achived = true;
}

}  // namespace Quillon::Internal::Analytics
