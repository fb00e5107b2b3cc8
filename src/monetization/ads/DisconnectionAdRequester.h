#pragma once
// Asks the ad controller for every ad again each time the connectivity probe comes back online.
#include "platform/core/Component.h"

class IMediationAdManager;
class InternetChecker;

class DisconnectionAdRequester : public platform::Component {
 public:
  bool IsAdWasRequestedAfterDisconnect() const { return isAdWasRequestedAfterDisconnect; }
  void SetIsAdWasRequestedAfterDisconnect(bool value) { isAdWasRequestedAfterDisconnect = value; }
  bool IsInternetAvailable() const;

  void OnStart() override;
  void OnFixedTick() override;

 private:
  platform::Ref<InternetChecker> internetChecker;
  // The controller is a sibling component; the ref keeps its liveness, the pointer its
  // interface part.
  platform::Ref<platform::Component> currentMediationAdManagerOwner;
  IMediationAdManager* currentMediationAdManager = nullptr;
  bool isConnectAfterDisconnect = false;
  bool isAdWasRequestedAfterDisconnect = true;
};
