#pragma once
// Shows ads only when the device is online and one is loaded; otherwise reports a failed show.
#include <functional>
#include <string>

#include "platform/core/Component.h"

namespace ThirdParty::Ads {

class AdsManager : public platform::Component {
 public:
  void ShowInterstitialAdMax(const std::string& placement);
  void ShowRewarded(const std::string& placement, std::function<void()> callback);

  void OnCreate() override;
};

}  // namespace ThirdParty::Ads
