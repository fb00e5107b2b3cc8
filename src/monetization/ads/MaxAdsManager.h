#pragma once
// The ad controller: initialises the mediation SDK, keeps an interstitial and a rewarded video
// loaded (retrying failed loads with a back-off of 2, 4 ... 64 seconds), shows ads under the
// stored suppression settings and reports each shown ad to game analytics.
#include <functional>
#include <string>

#include "monetization/ads/IMediationAdManager.h"
#include "platform/core/Component.h"
#include "platform/services/AdMediation.h"

class InternetChecker;

class MaxAdsManager : public platform::Component, public IMediationAdManager {
 public:
  static constexpr const char* ADS_REMOVED = "ads_removed";
  static constexpr const char* BANNER_REMOVED = "banner_removed";
  static constexpr const char* MAIN_SCREEN_PLACEMENT = "MainScreen";

  static MaxAdsManager* Instance() { return instance.Get(); }

  bool AdsInit() const { return adsInit; }
  bool IsInternetAvailable() const;
  bool IsInterAvailable() const;
  bool IsRewardAvailable() const;
  bool IsAdsRemoved() const { return ReadSetting(ADS_REMOVED); }
  void SetIsAdsRemoved(bool value);
  bool IsBannerRemoved() const { return ReadSetting(BANNER_REMOVED); }
  void SetIsBannerRemoved(bool value);

  void ShowInter(const std::string& placement);
  void ShowRewardVideo(const std::string& placement, std::function<void()> func);
  void ShowBaner(const std::string& placement);
  void HideBanner();
  void RemoveAds();
  void RemoveBanner();
  void RequestAllAds() override;

  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeBannerAds();

  std::function<void()> rewardDelegate;
  int interRetryAttempt = 0;
  int rewardRetryAttempt = 0;

  // The operator's ad account, read from the account settings when the controller is made.
  std::string SdkKey;
  std::string interstitialAdUnit;
  std::string rewardedAdUnit;
  std::string bannerAdUnit;

  void OnCreate() override;
  void OnStart() override;

  static void ResetStatics() { instance.Reset(); }

 private:
  static platform::Ref<MaxAdsManager> instance;

  /// A missing key is stored as 0 first; 1 is true, anything else false.
  bool ReadSetting(const char* key) const;
  void WriteSetting(const char* key, bool value, const std::function<void()>& changed);
  void LoadInterstitial();
  void LoadRewardedAd();
  /// 2, 4, 8, 16, 32, then 64 seconds for every further failure in a row.
  static float RetryDelay(int attempt);

  void OnSdkInitialized();
  void OnInterstitialLoaded(const std::string& adUnitId, const platform::AdInfo& info);
  void OnInterstitialLoadFailed(const std::string& adUnitId, const platform::AdError& error);
  void OnInterstitialFailedToDisplay(const std::string& adUnitId, const platform::AdError& error, const platform::AdInfo& info);
  void OnInterstitialHidden(const std::string& adUnitId, const platform::AdInfo& info);
  void OnRewardedLoaded(const std::string& adUnitId, const platform::AdInfo& info);
  void OnRewardedLoadFailed(const std::string& adUnitId, const platform::AdError& error);
  void OnRewardedFailedToDisplay(const std::string& adUnitId, const platform::AdError& error, const platform::AdInfo& info);
  void OnRewardedClicked(const std::string& adUnitId, const platform::AdInfo& info);
  void OnRewardedHidden(const std::string& adUnitId, const platform::AdInfo& info);
  void OnRewardedReceivedReward(const std::string& adUnitId, const platform::AdReward& reward, const platform::AdInfo& info);

  platform::Ref<InternetChecker> internetChecker;
  bool adsInit = false;
  std::function<void()> OnRemoveAdsStateChanged;
  std::function<void()> OnRemoveBannerStateChanged;
};
