/*
 * Makes the ad controller request its ads again when the fixed ticks see the connection return.
 * Being offline re-arms the request flag, and the first online tick afterwards uses it up.
 */
#include "monetization/ads/DisconnectionAdRequester.h"

#include "monetization/ads/IMediationAdManager.h"
#include "monetization/ads/InternetChecker.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"

using namespace platform;

bool DisconnectionAdRequester::IsInternetAvailable() const {
  return internetChecker && internetChecker->IsInternetAvilable();
}

void DisconnectionAdRequester::OnStart() {
  internetChecker = GetEntity().GetComponent<InternetChecker>();
  for (size_t i = 0; i < GetEntity().ComponentCount(); ++i) {
    Component* c = GetEntity().ComponentAt(i);
    if (auto* manager = c->As<IMediationAdManager>()) {
      currentMediationAdManagerOwner = c;
      currentMediationAdManager = manager;
      break;
    }
  }
}

void DisconnectionAdRequester::OnFixedTick() {
  // A missing checker counts as offline, and the checker itself starts offline, so the first
  // successful probe also leads to a request.
  if (!IsInternetAvailable()) {
    isConnectAfterDisconnect = false;
    isAdWasRequestedAfterDisconnect = false;
    return;
  }
  isConnectAfterDisconnect = true;
  if (isAdWasRequestedAfterDisconnect) return;
  Log::Info("Ads was requested after network connect");
  isAdWasRequestedAfterDisconnect = true;
  // The owner ref is tested because the plain interface pointer cannot tell that its component is
  // gone.
  if (currentMediationAdManagerOwner) currentMediationAdManager->RequestAllAds();
}
