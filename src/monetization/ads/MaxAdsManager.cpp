/*
 * Runs the ad life cycle on top of AdMediation. OnCreate copies the ad units from the account
 * settings and registers the steps, and OnStart initialises the SDK unless it finds a second
 * controller. OnSdkInitialized then sets up the banner and subscribes the interstitial and
 * rewarded handlers, which start the next load after a failed load, a failed display or a closed
 * ad. The show methods test their conditions at the moment of the call, so a changed setting needs
 * no reload.
 */
#include "monetization/ads/MaxAdsManager.h"

#include <algorithm>
#include <cmath>

#include "monetization/ads/DisconnectionAdRequester.h"
#include "monetization/ads/InternetChecker.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AdMediation.h"
#include "platform/services/GameAnalytics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/storage/Preferences.h"

using namespace platform;

Ref<MaxAdsManager> MaxAdsManager::instance;

namespace {
// A ref may still resolve while its entity is on the way out, so both conditions are needed before
// the shared instance is kept.
bool Lives(const Ref<MaxAdsManager>& m) { return m && !m->GetEntity().IsBeingDestroyed(); }
// The match is exact: "1" and "true" give true, while "True" or "yes" give false.
bool StepFlag(const std::string& text) { return text == "1" || text == "true"; }
constexpr const char* AD_SDK_NAME = "MAX";

/// A notification about another ad unit than ours changes nothing here.
bool IsOurs(const std::string& adUnitId, const std::string& ours) {
  if (adUnitId == ours) return true;
  Log::Warning("Ad notification for unknown ad unit \"{}\" ignored", adUnitId);
  return false;
}
}  // namespace

void MaxAdsManager::OnCreate() {
  // The engine's way of saying the controller needs its probe and its watcher beside it.
  if (!GetEntity().GetComponent<InternetChecker>()) GetEntity().AddComponent<InternetChecker>();
  if (!GetEntity().GetComponent<DisconnectionAdRequester>()) GetEntity().AddComponent<DisconnectionAdRequester>();
  // A live instance is left in place; otherwise the world is searched, and OnStart falls back to
  // this controller if that found none.
  if (!Lives(instance)) instance = GetWorld().FindComponent<MaxAdsManager>();

  const AccountSettings& account = GetWorld().Service<ServiceSettings>().Accounts();
  SdkKey = account.sdkKey;
  interstitialAdUnit = account.interstitialAdUnit;
  rewardedAdUnit = account.rewardedAdUnit;
  bannerAdUnit = account.bannerAdUnit;

  RegisterStep("ShowInter", [this](const std::string& placement) { ShowInter(placement); });
  RegisterStep("ShowRewardVideo", [this](const std::string& placement) { ShowRewardVideo(placement, nullptr); });
  RegisterStep("ShowBaner", [this](const std::string& placement) { ShowBaner(placement); });
  RegisterStep("HideBanner", [this] { HideBanner(); });
  RegisterStep("RemoveAds", [this] { RemoveAds(); });
  RegisterStep("RemoveBanner", [this] { RemoveBanner(); });
  RegisterStep("RequestAllAds", [this] { RequestAllAds(); });
  RegisterStep("SetIsAdsRemoved", [this](const std::string& v) { SetIsAdsRemoved(StepFlag(v)); });
  RegisterStep("SetIsBannerRemoved", [this](const std::string& v) { SetIsBannerRemoved(StepFlag(v)); });
  // The retries are timed invocations of these two by name.
  RegisterStep("LoadInterstitial", [this] { LoadInterstitial(); });
  RegisterStep("LoadRewardedAd", [this] { LoadRewardedAd(); });
}

void MaxAdsManager::OnStart() {
  World& world = GetWorld();
  if (!Lives(instance)) instance = this;
  if (!internetChecker) internetChecker = GetEntity().GetComponent<InternetChecker>();
  int controllers = 0;
  world.ForEachRoot([&](Entity& root) {
    std::vector<MaxAdsManager*> found;
    root.GetComponentsInChildren<MaxAdsManager>(found);
    for (MaxAdsManager* m : found)
      if (!m->GetEntity().IsBeingDestroyed()) ++controllers;
  });
  // Controllers already being destroyed are not counted. When two start together, the first to get
  // here destroys its entity, and the second then counts one and carries on. Returning here also
  // keeps the surplus controller from subscribing to the SDK or initialising it.
  if (controllers >= 2) {
    GetEntity().Destroy();
    return;
  }
  if (world.Service<ServiceSettings>().developmentBuild) world.Prefs().SetInt(BANNER_REMOVED, 1);  // no banner while developing
  AdMediation& ads = AdMediation::Of(world);
  // The handler is subscribed and the key set before initialisation starts, so the notification
  // cannot arrive with nobody listening.
  ads.onSdkInitialized.Subscribe(this, &MaxAdsManager::OnSdkInitialized);
  ads.SetSdkKey(SdkKey);
  ads.InitializeSdk();
  GetEntity().MarkPersistent();
}

// Gives the result of the last finished probe, not a fresh check. It is also false until OnStart
// has found the checker.
bool MaxAdsManager::IsInternetAvailable() const { return internetChecker && internetChecker->IsInternetAvilable(); }
bool MaxAdsManager::IsInterAvailable() const { return AdMediation::Of(GetWorld()).IsInterstitialReady(interstitialAdUnit); }
bool MaxAdsManager::IsRewardAvailable() const { return AdMediation::Of(GetWorld()).IsRewardedAdReady(rewardedAdUnit); }

bool MaxAdsManager::ReadSetting(const char* key) const {
  Preferences& prefs = GetWorld().Prefs();
  if (!prefs.HasKey(key)) prefs.SetInt(key, 0);
  return prefs.GetInt(key) == 1;
}

void MaxAdsManager::WriteSetting(const char* key, bool value, const std::function<void()>& changed) {
  // The value is stored before the callback runs, so a callback that reads the setting sees the
  // new one. The callback runs even when the value did not change.
  GetWorld().Prefs().SetInt(key, value ? 1 : 0);
  if (changed) changed();
}

// Unlike RemoveAds and RemoveBanner, these two setters do not hide a banner that is already on
// screen.
void MaxAdsManager::SetIsAdsRemoved(bool value) { WriteSetting(ADS_REMOVED, value, OnRemoveAdsStateChanged); }
void MaxAdsManager::SetIsBannerRemoved(bool value) { WriteSetting(BANNER_REMOVED, value, OnRemoveBannerStateChanged); }

// Stops interstitials and banners. Rewarded videos stay available, because ShowRewardVideo does
// not look at this setting.
void MaxAdsManager::RemoveAds() {
  WriteSetting(ADS_REMOVED, true, OnRemoveAdsStateChanged);
  HideBanner();
  Log::Info("Ads removed");
}

void MaxAdsManager::RemoveBanner() {
  WriteSetting(BANNER_REMOVED, true, OnRemoveBannerStateChanged);
  HideBanner();
  Log::Info("Banner removed");
}

// DisconnectionAdRequester calls this when the network returns. Both loads go out whatever the
// removal settings say, while ShowBaner applies them itself. A banner that passes its checks is
// reported as shown again on each such call.
void MaxAdsManager::RequestAllAds() {
  LoadInterstitial();
  LoadRewardedAd();
  ShowBaner(MAIN_SCREEN_PLACEMENT);
}

void MaxAdsManager::OnSdkInitialized() {
  // The flag has to be set first: InitializeBannerAds ends in ShowBaner, which returns at once
  // while adsInit is false.
  if (MaxAdsManager* live = Instance()) live->adsInit = true;
  InitializeBannerAds();
  InitializeInterstitialAds();
  InitializeRewardedAds();
}

void MaxAdsManager::InitializeBannerAds() {
  AdMediation& ads = AdMediation::Of(GetWorld());
  // The banner is created even when the settings suppress it; ShowBaner decides whether it
  // appears, so a later call can show it without creating it again.
  ads.CreateBanner(bannerAdUnit, BannerPosition::BottomCenter);
  ads.SetBannerBackgroundColor(bannerAdUnit, AdColor{1, 1, 1, 1});
  ShowBaner(MAIN_SCREEN_PLACEMENT);
}

void MaxAdsManager::InitializeInterstitialAds() {
  AdMediation& ads = AdMediation::Of(GetWorld());
  // Subscribing comes before the first load, so that its success or failure reaches the handlers
  // and the retry chain can begin.
  ads.onInterstitialLoaded.Subscribe(this, &MaxAdsManager::OnInterstitialLoaded);
  ads.onInterstitialLoadFailed.Subscribe(this, &MaxAdsManager::OnInterstitialLoadFailed);
  ads.onInterstitialDisplayFailed.Subscribe(this, &MaxAdsManager::OnInterstitialFailedToDisplay);
  ads.onInterstitialHidden.Subscribe(this, &MaxAdsManager::OnInterstitialHidden);
  LoadInterstitial();
}

void MaxAdsManager::InitializeRewardedAds() {
  AdMediation& ads = AdMediation::Of(GetWorld());
  ads.onRewardedAdLoaded.Subscribe(this, &MaxAdsManager::OnRewardedLoaded);
  ads.onRewardedAdLoadFailed.Subscribe(this, &MaxAdsManager::OnRewardedLoadFailed);
  ads.onRewardedAdDisplayFailed.Subscribe(this, &MaxAdsManager::OnRewardedFailedToDisplay);
  ads.onRewardedAdClicked.Subscribe(this, &MaxAdsManager::OnRewardedClicked);
  ads.onRewardedAdHidden.Subscribe(this, &MaxAdsManager::OnRewardedHidden);
  ads.onRewardedAdReceivedReward.Subscribe(this, &MaxAdsManager::OnRewardedReceivedReward);
  // Comes last for the same reason as with interstitials: the outcome of this load drives the
  // retries.
  LoadRewardedAd();
}

void MaxAdsManager::LoadInterstitial() { AdMediation::Of(GetWorld()).LoadInterstitial(interstitialAdUnit); }
void MaxAdsManager::LoadRewardedAd() { AdMediation::Of(GetWorld()).LoadRewardedAd(rewardedAdUnit); }

// The cap is on the exponent: attempt 3 gives 8 seconds, and attempt 9 is cut to 6 and gives 64.
float MaxAdsManager::RetryDelay(int attempt) { return std::pow(2.0f, static_cast<float>(std::min(6, attempt))); }

void MaxAdsManager::OnInterstitialLoaded(const std::string& id, const AdInfo&) {
  // A successful load ends the run of failures, so the next failure waits 2 seconds again.
  if (IsOurs(id, interstitialAdUnit)) interRetryAttempt = 0;
}
void MaxAdsManager::OnInterstitialLoadFailed(const std::string& id, const AdError&) {
  if (!IsOurs(id, interstitialAdUnit)) return;
  // Counted before the delay is computed, so the first failure is attempt 1 and waits 2 seconds
  // rather than 1.
  ++interRetryAttempt;
  // The text must match the step name registered in OnCreate, since the retry is found by that
  // name.
  Invoke("LoadInterstitial", RetryDelay(interRetryAttempt));
}
void MaxAdsManager::OnInterstitialFailedToDisplay(const std::string& id, const AdError&, const AdInfo&) {
  // A failed display reloads at once; the back-off applies to failed loads alone.
  if (IsOurs(id, interstitialAdUnit)) LoadInterstitial();
}
void MaxAdsManager::OnInterstitialHidden(const std::string& id, const AdInfo&) {
  // The closed ad has been used, so the next one is requested now to be ready for a later
  // ShowInter.
  if (IsOurs(id, interstitialAdUnit)) LoadInterstitial();
}

void MaxAdsManager::OnRewardedLoaded(const std::string& id, const AdInfo&) {
  if (IsOurs(id, rewardedAdUnit)) rewardRetryAttempt = 0;
}
void MaxAdsManager::OnRewardedLoadFailed(const std::string& id, const AdError&) {
  if (!IsOurs(id, rewardedAdUnit)) return;
  // Rewarded videos have their own count, so their failures do not lengthen the interstitial
  // delay.
  ++rewardRetryAttempt;
  Invoke("LoadRewardedAd", RetryDelay(rewardRetryAttempt));
}
void MaxAdsManager::OnRewardedFailedToDisplay(const std::string& id, const AdError&, const AdInfo&) {
  if (IsOurs(id, rewardedAdUnit)) LoadRewardedAd();
}
void MaxAdsManager::OnRewardedClicked(const std::string&, const AdInfo&) {}
void MaxAdsManager::OnRewardedHidden(const std::string& id, const AdInfo&) {
  if (IsOurs(id, rewardedAdUnit)) LoadRewardedAd();
}
void MaxAdsManager::OnRewardedReceivedReward(const std::string& id, const platform::AdReward&, const AdInfo&) {
  // The callback depends on this notification and not on the video closing, so a video closed
  // without a reward runs nothing. The delegate stays set afterwards, until the next
  // ShowRewardVideo replaces it.
  if (IsOurs(id, rewardedAdUnit) && rewardDelegate) rewardDelegate();
}

void MaxAdsManager::ShowInter(const std::string& placement) {
  if (!adsInit || GetWorld().Prefs().GetInt(ADS_REMOVED) == 1 || !IsInterAvailable()) return;
  AdMediation::Of(GetWorld()).ShowInterstitial(interstitialAdUnit);
  // Reported right after the show call, without waiting for the SDK to confirm the display. The
  // early return above reports nothing.
  GameAnalytics::Of(GetWorld()).AdEvent(AdAction::Show, AdType::Interstitial, AD_SDK_NAME, placement);
}

void MaxAdsManager::ShowRewardVideo(const std::string& placement, std::function<void()> func) {
  // Replaced whether or not a video is ready: a later reward runs the newest callback.
  rewardDelegate = std::move(func);
  if (!IsRewardAvailable()) return;
  AdMediation::Of(GetWorld()).ShowRewardedAd(rewardedAdUnit, placement);
  GameAnalytics::Of(GetWorld()).AdEvent(AdAction::Show, AdType::RewardedVideo, AD_SDK_NAME, placement);
}

void MaxAdsManager::ShowBaner(const std::string& placement) {
  Preferences& prefs = GetWorld().Prefs();
  // Either setting is enough to stop the banner: ads_removed covers it together with
  // interstitials, banner_removed covers it alone.
  if (!adsInit || prefs.GetInt(ADS_REMOVED) == 1 || prefs.GetInt(BANNER_REMOVED) == 1) return;
  AdMediation::Of(GetWorld()).ShowBanner(bannerAdUnit);
  GameAnalytics::Of(GetWorld()).AdEvent(AdAction::Show, AdType::Banner, AD_SDK_NAME, placement);
}

void MaxAdsManager::HideBanner() { AdMediation::Of(GetWorld()).HideBanner(bannerAdUnit); }
