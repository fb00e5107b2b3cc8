/*
 * Puts a readiness check in front of MaxAdsManager: a request goes on to it when the last probe
 * was online and the ad is loaded, and otherwise a failed show is reported under the same
 * placement.
 */
#include "monetization/ads/AdsManager.h"

#include "monetization/ads/MaxAdsManager.h"
#include "platform/services/GameAnalytics.h"

namespace ThirdParty::Ads {
using namespace platform;

namespace {
constexpr const char* AD_SDK_NAME = "MAX";
}

void AdsManager::OnCreate() {
  RegisterStep("ShowInterstitialAdMax", [this](const std::string& placement) { ShowInterstitialAdMax(placement); });
  // A step carries just a placement, so a video started this way has no reward callback.
  RegisterStep("ShowRewarded", [this](const std::string& placement) { ShowRewarded(placement, nullptr); });
}

void AdsManager::ShowInterstitialAdMax(const std::string& placement) {
  MaxAdsManager* ads = MaxAdsManager::Instance();
  if (ads && ads->IsInternetAvailable() && ads->IsInterAvailable()) {
    ads->ShowInter(placement);
    return;
  }
  GameAnalytics::Of(GetWorld()).AdEvent(AdAction::FailedShow, AdType::Interstitial, AD_SDK_NAME, placement);
}

// If no video can be shown, the callback is dropped without being run, and the controller keeps
// the one it had.
void AdsManager::ShowRewarded(const std::string& placement, std::function<void()> callback) {
  MaxAdsManager* ads = MaxAdsManager::Instance();
  if (ads && ads->IsInternetAvailable() && ads->IsRewardAvailable()) {
    ads->ShowRewardVideo(placement, std::move(callback));
    return;
  }
  GameAnalytics::Of(GetWorld()).AdEvent(AdAction::FailedShow, AdType::RewardedVideo, AD_SDK_NAME, placement);
}

}  // namespace ThirdParty::Ads
