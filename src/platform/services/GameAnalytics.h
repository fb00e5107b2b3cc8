#pragma once
// The game-analytics SDK: sessions, progression, design and ad events. Journal service name
// "gameEvents". Its keys come from its own settings, so initialising takes no arguments.
// Every call is fire-and-forget: it raises nothing back.
#include <string>

namespace platform {

class World;

/// The SDK's progression statuses (the numbers are the SDK's own).
enum class ProgressionStatus { Start = 1, Complete = 2, Fail = 3 };
/// The SDK's ad actions and ad types, used by ad events.
enum class AdAction { Show = 2, FailedShow = 3 };
enum class AdType { RewardedVideo = 2, Interstitial = 4, Banner = 6 };

class GameAnalytics {
 public:
  virtual ~GameAnalytics() = default;
  /// The world's game-analytics service (see ServiceTypes.h).
  static GameAnalytics& Of(World& world);

  /// The build version reported for every platform; set before initialising.
  virtual void SetBuildAllPlatforms(const std::string& version) = 0;
  virtual void Initialize() = 0;
  /// From now on every paid impression the ad mediation SDK reports is sent as an ad
  /// impression event by this SDK itself (recorded as "adImpression").
  virtual void SubscribeToAdImpressions() = 0;

  virtual void StartSession() = 0;
  virtual void EndSession() = 0;

  /// One progression level only, e.g. (Start, "level_7").
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& progression) = 0;
  virtual void DesignEvent(const std::string& eventName) = 0;
  /// `adSdkName` names the mediation ("MAX" in our calls).
  virtual void AdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement) = 0;
};

}  // namespace platform
