#pragma once
// The ad mediation SDK: interstitials, rewarded videos and a banner, each addressed by its ad
// unit id. Journal service name "ads".
//
// The surface is what the ad controller and the impression tracker use, no more:
// - set the SDK key, then initialise; onSdkInitialized follows once (the SDK takes no user
//   id here: nothing of ours sets one);
// - loads end in a loaded or a load-failed notification (ad unit id, error code); a loaded ad
//   stays ready until it is shown; the ready tests answer at once, without a notification;
// - showing a ready interstitial raises its revenue-paid notification (the impression is paid
//   when it appears), then hidden when the player closes it; a show that cannot happen raises
//   display-failed instead; the show call takes no placement (the SDK's interstitial call has
//   none), the rewarded one does;
// - a rewarded video raises revenue-paid, then received-reward (and clicked if the player
//   taps it), then hidden;
// - the banner is created hidden at a position, coloured, shown and hidden; it raises nothing.
// A displayed notification is left out on purpose: nothing of ours listens to it, and the
// revenue-paid notification comes at the same moment.
//
// Notifications are Events, so a destroyed subscriber is never called.
#include <string>

#include "platform/core/Event.h"
#include "platform/services/ServiceTypes.h"

namespace platform {

/// What the SDK tells about one ad: for a loaded or shown ad, and with each impression.
struct AdInfo {
  std::string adUnitIdentifier;
  std::string format;       // "INTER", "REWARDED", "BANNER"
  std::string networkName;  // the network that filled it
  std::string placement;    // as given to the show call; empty for interstitials
  double revenue = 0;       // US dollars; what this impression paid (0 before it was shown)
};

/// Why a load or a show failed.
struct AdError {
  int code = 0;
  std::string message;

  // The codes our stand-in gives; a caller treats every code alike (retry or reload).
  static constexpr int kNoFill = 204;             // no network had an ad
  static constexpr int kNoNetwork = -1009;        // the device is offline
  static constexpr int kNetworkTimeout = -1001;
  static constexpr int kNotInitialized = -5601;   // a load before initialisation completed
  static constexpr int kAdNotReady = -24;         // show without a loaded ad
  static constexpr int kFullscreenAlreadyShowing = -23;
};

/// The reward a rewarded video grants.
struct AdReward {
  std::string label;
  int amount = 0;
};

enum class BannerPosition { BottomCenter };

/// A colour for the banner's background, components 0 to 1.
struct AdColor {
  float r = 1, g = 1, b = 1, a = 1;
};

class AdMediation {
 public:
  virtual ~AdMediation() = default;
  /// The world's ad mediation service (see ServiceTypes.h).
  static AdMediation& Of(World& world);

  // Start-up.
  virtual void SetSdkKey(const std::string& sdkKey) = 0;
  /// Raises onSdkInitialized once, later. A second call does nothing more.
  virtual void InitializeSdk() = 0;

  // Interstitials.
  virtual void LoadInterstitial(const std::string& adUnitId) = 0;
  virtual bool IsInterstitialReady(const std::string& adUnitId) = 0;
  virtual void ShowInterstitial(const std::string& adUnitId) = 0;

  // Rewarded videos.
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual bool IsRewardedAdReady(const std::string& adUnitId) = 0;
  virtual void ShowRewardedAd(const std::string& adUnitId, const std::string& placement) = 0;

  // The banner. Showing or hiding a banner that was never created does nothing.
  virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;
  virtual void SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) = 0;
  virtual void ShowBanner(const std::string& adUnitId) = 0;
  virtual void HideBanner(const std::string& adUnitId) = 0;

  // Notifications, each with the ad unit id first.
  Event<> onSdkInitialized;

  Event<const std::string&, const AdInfo&> onInterstitialLoaded;
  Event<const std::string&, const AdError&> onInterstitialLoadFailed;
  Event<const std::string&, const AdError&, const AdInfo&> onInterstitialDisplayFailed;
  Event<const std::string&, const AdInfo&> onInterstitialHidden;
  Event<const std::string&, const AdInfo&> onInterstitialRevenuePaid;

  Event<const std::string&, const AdInfo&> onRewardedAdLoaded;
  Event<const std::string&, const AdError&> onRewardedAdLoadFailed;
  Event<const std::string&, const AdError&, const AdInfo&> onRewardedAdDisplayFailed;
  Event<const std::string&, const AdInfo&> onRewardedAdClicked;
  Event<const std::string&, const AdInfo&> onRewardedAdHidden;
  Event<const std::string&, const AdReward&, const AdInfo&> onRewardedAdReceivedReward;
  Event<const std::string&, const AdInfo&> onRewardedAdRevenuePaid;
};

}  // namespace platform
