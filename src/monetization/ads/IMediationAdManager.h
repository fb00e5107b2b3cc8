#pragma once

/// What the connectivity watcher asks of the ad controller when the network comes back.
class IMediationAdManager {
 public:
  virtual ~IMediationAdManager() = default;
  virtual void RequestAllAds() = 0;
};
