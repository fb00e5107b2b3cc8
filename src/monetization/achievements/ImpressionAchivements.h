#pragma once
// Every paid rewarded or interstitial impression goes to event analytics, app metrics and social
// app events with its revenue; running totals per ad kind persist across sessions, and 25
// one-time achievements unlock as the totals pass thresholds of revenue, eCPM and count.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/services/AdMediation.h"
#include "platform/services/ServiceTypes.h"

namespace Quillon::Internal::Analytics {

enum class ImpressionAchivementType : int32_t { TotalRevenue = 0, TotalEcpm = 1, TotalImpressions = 2 };

class ImpressionAchivements : public platform::Component {
 public:
  class ImpressionAchivement {
   public:
    ImpressionAchivementType Type;
    float Value;
    bool Achived = false;
    int NumberOfAchivement;
    /// Value as text without its decimal separator (0.5 gives 05).
    std::string ValueWithoutComma() const;
  };

  static constexpr const char* ACHIVEMENT_FLAG_PREFIX = "impressionAchivement_";
  static constexpr const char* REWARDED_FORMAT = "rewarded video";
  static constexpr const char* INTER_FORMAT = "fullscreen";

  static ImpressionAchivements* instance() { return instance_.Get(); }
  int RewardedImpressions() const { return userRewardedImpressions; }
  int InterImpressions() const { return userInterImpressions; }

  std::vector<ImpressionAchivement> Achivements;
  int userRewardedImpressions = 0;
  float userRewardedAdRevenue = 0;
  float userRewardedECPM = 0;
  int userInterImpressions = 0;
  float userInterAdRevenue = 0;
  float userInterECPM = 0;

  ImpressionAchivements();
  void OnCreate() override;
  void OnStart() override;

  static void ResetStatics() { instance_.Reset(); }

 private:
  static platform::Ref<ImpressionAchivements> instance_;

  void RewardHandle(const std::string& adUnitId, const platform::AdInfo& adInfo);
  void InterHandle(const std::string& adUnitId, const platform::AdInfo& adInfo);
  void OnImpressionTrackedEvent(const std::string& adUnitId, const std::string& adFormat, const platform::AdInfo& adInfo);
  void HandleTotalRevenueAchivement(float total, ImpressionAchivement& achivement);
  void HandleTotalEcpmAchivement(float total, ImpressionAchivement& achivement);
  void HandleTotalImpressionAchivement(float total, ImpressionAchivement& achivement);
  /// The steps every unlocked achievement shares after its own event-analytics event.
  void ReportUnlocked(float total);
  void StoreCounters();
  static std::string FlagKey(const ImpressionAchivement& a);

  /// The parameter set of achievement reports, reused.
  platform::ServiceParameters p;
};

}  // namespace Quillon::Internal::Analytics
