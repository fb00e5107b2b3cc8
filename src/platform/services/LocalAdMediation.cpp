/*
 * Simulates interstitial, rewarded and banner ads in-process, with no ad network behind them. The
 * public calls for the two full-screen kinds funnel into Load, IsReady and Show, which tell the
 * kinds apart through Channels and the per-kind arrays. A full-screen ad needs the SDK
 * initialized, then a load, then a show; the outcome is settled when the call is made and raised
 * later as an event through Later. The members initialized_, ready_ and showing_ link these steps.
 * Banners are just a visibility flag and a colour per ad unit, with no delay and no events.
 */
#include "platform/services/LocalAdMediation.h"

#include "platform/services/ServiceSettings.h"

namespace platform {

AdMediation& AdMediation::Of(World& world) { return world.Service<LocalAdMediation>(); }

namespace {
// One JSON shape for the impression details, so the records of loaded, paid, clicked, rewarded and
// hidden ads carry the same fields.
nlohmann::json InfoJson(const AdInfo& info) {
  return {{"adUnitId", info.adUnitIdentifier}, {"format", info.format}, {"network", info.networkName},
          {"placement", info.placement}, {"revenue", info.revenue}};
}
}  // namespace

// The notifications both full-screen kinds share, and their journal names.
struct LocalAdMediation::Channels {
  // Joined with a suffix to name an outcome in the journal: "onRewardedAd" and "Hidden" give
  // "onRewardedAdHidden".
  const char* prefix;  // "onInterstitial", "onRewardedAd"
  const char* load;
  const char* ready;
  const char* show;
  // These refer to the service's own event members, so a Channels value must not outlive the
  // service that made it.
  Event<const std::string&, const AdInfo&>& loaded;
  Event<const std::string&, const AdError&>& loadFailed;
  Event<const std::string&, const AdError&, const AdInfo&>& displayFailed;
  Event<const std::string&, const AdInfo&>& hidden;
  Event<const std::string&, const AdInfo&>& revenuePaid;
};

LocalAdMediation::LocalAdMediation(World& world) : StandIn(world, "ads") {}

LocalAdMediation::Channels LocalAdMediation::ChannelsOf(Kind kind) {
  if (kind == Kind::Interstitial)
    return {"onInterstitial", "loadInterstitial", "isInterstitialReady", "showInterstitial", onInterstitialLoaded,
            onInterstitialLoadFailed, onInterstitialDisplayFailed, onInterstitialHidden, onInterstitialRevenuePaid};
  return {"onRewardedAd", "loadRewardedAd", "isRewardedAdReady", "showRewardedAd", onRewardedAdLoaded,
          onRewardedAdLoadFailed, onRewardedAdDisplayFailed, onRewardedAdHidden, onRewardedAdRevenuePaid};
}

// Returns a reference into the settings. The deferred deliveries don't hold on to it: they capture
// copies of the values settled at the call.
const AdFormatBehaviour& LocalAdMediation::BehaviourOf(Kind kind) const {
  const AdBehaviour& ads = world_.Service<ServiceSettings>().Behaviour().ads;
  return kind == Kind::Interstitial ? ads.interstitial : ads.rewarded;
}

AdInfo LocalAdMediation::InfoOf(Kind kind, const std::string& adUnitId, const std::string& placement,
                                double revenue) const {
  return {adUnitId, kind == Kind::Interstitial ? "INTER" : "REWARDED",
          world_.Service<ServiceSettings>().Behaviour().ads.networkName, placement, revenue};
}

void LocalAdMediation::SetSdkKey(const std::string& sdkKey) {
  Record("setSdkKey", {{"sdkKey", sdkKey}});
  sdkKey_ = sdkKey;
}

void LocalAdMediation::InitializeSdk() {
  Record("initializeSdk");
  // A repeated call is recorded but starts no second delivery, so onSdkInitialized is raised at
  // most once.
  if (initializing_) return;
  initializing_ = true;
  Later(world_.Service<ServiceSettings>().Behaviour().ads.initializeDelay, [this] {
    // Set before the event is raised, so a handler that loads an ad straight away is no longer
    // refused as not initialized.
    initialized_ = true;
    Record("onSdkInitialized");
    onSdkInitialized.Raise();
  });
}

void LocalAdMediation::Load(Kind kind, const std::string& adUnitId) {
  const Channels c = ChannelsOf(kind);
  Record(c.load, {{"adUnitId", adUnitId}});
  const AdFormatBehaviour& behaviour = BehaviourOf(kind);
  // The result is settled now, in the order the loads were asked for.
  const size_t n = loads_[static_cast<int>(kind)]++;
  // Later lines override earlier ones: offline beats not initialized, which beats the scripted
  // sequence, which beats the fill setting. With fill on and a loadSequence of {0, 5}, the first
  // load succeeds, the second fails with 5 and the third is past the end, so it succeeds again. A
  // load refused for being offline or too early still uses up its place in the sequence.
  int code = behaviour.fill ? 0 : behaviour.failureCode;
  if (n < behaviour.loadSequence.size()) code = behaviour.loadSequence[n];
  if (!initialized_) code = AdError::kNotInitialized;
  if (world_.Service<ServiceSettings>().offline) code = AdError::kNoNetwork;
  // The code is captured by value, so a change of settings, or an initialization that finishes
  // during the latency, doesn't alter a result already settled.
  Later(behaviour.latency, [this, kind, adUnitId, code] {
    const Channels c = ChannelsOf(kind);
    if (code == 0) {
      // Marked ready before the event, so a handler may show the ad at once. Readiness is a flag,
      // not a count: two loads of the same unit still give one show. A failed load leaves an
      // earlier ready ad in place.
      ready_[static_cast<int>(kind)][adUnitId] = true;
      AdInfo info = InfoOf(kind, adUnitId, "", 0);
      Record(std::string(c.prefix) + "Loaded", InfoJson(info));
      c.loaded.Raise(adUnitId, info);
    } else {
      AdError error{code, code == AdError::kNoFill ? "No fill" : "Load failed"};
      Record(std::string(c.prefix) + "LoadFailed", {{"adUnitId", adUnitId}, {"code", code}});
      c.loadFailed.Raise(adUnitId, error);
    }
  });
}

bool LocalAdMediation::IsReady(Kind kind, const std::string& adUnitId) {
  auto& ready = ready_[static_cast<int>(kind)];
  // Looked up with find, so asking about an unknown ad unit adds no entry.
  auto it = ready.find(adUnitId);
  const bool answer = initialized_ && it != ready.end() && it->second;
  Record(ChannelsOf(kind).ready, {{"adUnitId", adUnitId}, {"ready", answer}});
  return answer;
}

void LocalAdMediation::Show(Kind kind, const std::string& adUnitId, const std::string& placement) {
  const Channels c = ChannelsOf(kind);
  nlohmann::json args = {{"adUnitId", adUnitId}};
  if (kind == Kind::Rewarded) args["placement"] = placement;
  Record(c.show, args);

  const AdFormatBehaviour& behaviour = BehaviourOf(kind);
  // The index adds a false entry for a unit that was never loaded, which then fails below as not
  // ready.
  bool& ready = ready_[static_cast<int>(kind)][adUnitId];
  int failure = 0;
  if (showing_) failure = AdError::kFullscreenAlreadyShowing;
  else if (!ready || !initialized_) failure = AdError::kAdNotReady;
  else if (behaviour.displayFailureCode != 0) failure = behaviour.displayFailureCode;
  // A successful show and a configured display failure both consume the ad, so the unit must be
  // loaded again. A refusal because nothing was ready or another ad was on screen leaves the flag
  // as it was.
  if (failure != AdError::kAdNotReady && failure != AdError::kFullscreenAlreadyShowing) ready = false;  // used up
  if (failure != 0) {
    // The failure reaches the caller as an event, like the other outcomes, and carries a revenue
    // of 0 because no impression took place.
    Later(0, [this, kind, adUnitId, placement, failure] {
      const Channels c = ChannelsOf(kind);
      AdInfo info = InfoOf(kind, adUnitId, placement, 0);
      Record(std::string(c.prefix) + "DisplayFailed", {{"adUnitId", adUnitId}, {"code", failure}});
      c.displayFailed.Raise(adUnitId, AdError{failure, "Display failed"}, info);
    });
    return;
  }

  // Set at the call itself rather than in a delivery, so a second show is refused from this point
  // until the hidden delivery below.
  showing_ = true;
  const AdInfo info = InfoOf(kind, adUnitId, placement, behaviour.revenue);
  // Deliveries due at the same moment keep this order: reward before hidden.
  Later(0, [this, kind, adUnitId, info] {
    const Channels c = ChannelsOf(kind);
    Record(std::string(c.prefix) + "RevenuePaid", InfoJson(info));
    c.revenuePaid.Raise(adUnitId, info);
  });
  if (kind == Kind::Rewarded) {
    const AdBehaviour& ads = world_.Service<ServiceSettings>().Behaviour().ads;
    // The click falls halfway through: with showSeconds of 4 the revenue is due at 0, the click at
    // 2, and the reward and then hidden at 4.
    if (ads.clickRewarded)
      Later(behaviour.showSeconds / 2, [this, adUnitId, info] {
        Record("onRewardedAdClicked", InfoJson(info));
        onRewardedAdClicked.Raise(adUnitId, info);
      });
    AdReward reward{ads.rewardLabel, ads.rewardAmount};
    Later(behaviour.showSeconds, [this, adUnitId, info, reward] {
      nlohmann::json args = InfoJson(info);
      args["label"] = reward.label;
      args["amount"] = reward.amount;
      Record("onRewardedAdReceivedReward", args);
      onRewardedAdReceivedReward.Raise(adUnitId, reward, info);
    });
  }
  Later(behaviour.showSeconds, [this, kind, adUnitId, info] {
    const Channels c = ChannelsOf(kind);
    // Cleared before the event, so a handler of the hidden event can show the next ad right away.
    showing_ = false;
    Record(std::string(c.prefix) + "Hidden", InfoJson(info));
    c.hidden.Raise(adUnitId, info);
  });
}

void LocalAdMediation::LoadInterstitial(const std::string& adUnitId) { Load(Kind::Interstitial, adUnitId); }
bool LocalAdMediation::IsInterstitialReady(const std::string& adUnitId) { return IsReady(Kind::Interstitial, adUnitId); }
void LocalAdMediation::ShowInterstitial(const std::string& adUnitId) { Show(Kind::Interstitial, adUnitId, ""); }
void LocalAdMediation::LoadRewardedAd(const std::string& adUnitId) { Load(Kind::Rewarded, adUnitId); }
bool LocalAdMediation::IsRewardedAdReady(const std::string& adUnitId) { return IsReady(Kind::Rewarded, adUnitId); }
void LocalAdMediation::ShowRewardedAd(const std::string& adUnitId, const std::string& placement) {
  Show(Kind::Rewarded, adUnitId, placement);
}

void LocalAdMediation::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  Record("createBanner", {{"adUnitId", adUnitId}, {"position", position == BannerPosition::BottomCenter ? "bottomCenter" : ""}});
  // Creating a banner again keeps its present colour and visibility. The position goes to the
  // journal and is not stored.
  banners_.try_emplace(adUnitId);
}

void LocalAdMediation::SetBannerBackgroundColor(const std::string& adUnitId, AdColor color) {
  Record("setBannerBackgroundColor", {{"adUnitId", adUnitId}, {"color", {color.r, color.g, color.b, color.a}}});
  // As with showing and hiding, a call for a banner that was never created is recorded and changes
  // nothing else.
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.color = color;
}

void LocalAdMediation::ShowBanner(const std::string& adUnitId) {
  Record("showBanner", {{"adUnitId", adUnitId}});
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.visible = true;
}

void LocalAdMediation::HideBanner(const std::string& adUnitId) {
  Record("hideBanner", {{"adUnitId", adUnitId}});
  if (auto it = banners_.find(adUnitId); it != banners_.end()) it->second.visible = false;
}

bool LocalAdMediation::IsBannerVisible(const std::string& adUnitId) const {
  auto it = banners_.find(adUnitId);
  return it != banners_.end() && it->second.visible;
}

}  // namespace platform
