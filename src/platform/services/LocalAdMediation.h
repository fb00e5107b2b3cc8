#pragma once
// The ad mediation stand-in. It fills loads after a latency (or fails them: a code, or a
// scripted sequence of results), keeps loaded ads ready per ad unit, shows one full-screen ad
// at a time, pays the configured revenue at each impression, grants the reward and hides the
// ad after it has been on screen a while. Its behaviour is ServiceSettings' "ads" section,
// read at each call. Offline (--offline) every load fails with AdError::kNoNetwork.
#include <string>
#include <unordered_map>

#include "platform/services/AdMediation.h"
#include "platform/services/ServiceDelivery.h"

namespace platform {

struct AdFormatBehaviour;

class LocalAdMediation final : public AdMediation, StandIn {
 public:
  explicit LocalAdMediation(World& world);

  void SetSdkKey(const std::string& sdkKey) override;
  void InitializeSdk() override;
  void LoadInterstitial(const std::string& adUnitId) override;
  bool IsInterstitialReady(const std::string& adUnitId) override;
  void ShowInterstitial(const std::string& adUnitId) override;
  void LoadRewardedAd(const std::string& adUnitId) override;
  bool IsRewardedAdReady(const std::string& adUnitId) override;
  void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) override;
  void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;

  // What a test may look at.
  bool IsInitialized() const { return initialized_; }
  bool IsShowingFullscreen() const { return showing_; }
  bool IsBannerVisible(const std::string& adUnitId) const;
  const std::string& SdkKey() const { return sdkKey_; }

 private:
  enum class Kind { Interstitial, Rewarded };
  struct Channels;
  struct Banner {
    bool visible = false;
    AdColor color;
  };
  Channels ChannelsOf(Kind kind);
  const AdFormatBehaviour& BehaviourOf(Kind kind) const;
  void Load(Kind kind, const std::string& adUnitId);
  bool IsReady(Kind kind, const std::string& adUnitId);
  void Show(Kind kind, const std::string& adUnitId, const std::string& placement);
  AdInfo InfoOf(Kind kind, const std::string& adUnitId, const std::string& placement, double revenue) const;

  std::string sdkKey_;
  bool initializing_ = false;
  bool initialized_ = false;
  bool showing_ = false;
  size_t loads_[2] = {0, 0};  // per kind, to walk the scripted sequence
  std::unordered_map<std::string, bool> ready_[2];
  std::unordered_map<std::string, Banner> banners_;
};

}  // namespace platform
