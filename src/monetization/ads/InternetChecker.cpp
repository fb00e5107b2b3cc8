/*
 * Starts a web request from the fixed ticks and keeps its outcome as the online state, which holds
 * until the next probe finishes.
 */
#include "monetization/ads/InternetChecker.h"

#include <functional>

#include "platform/core/World.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/WebRequests.h"

using namespace platform;

void InternetChecker::OnFixedTick() {
  counter += GetWorld().GetTime().fixedDeltaTime;
  if (!isRequareInternetCheckRequest()) return;
  probeInFlight = StartRoutine(Probe());
  // The count goes on while a probe runs, so after one of 7 seconds the next starts without a
  // further wait of 5.
  counter = 0;
}

Routine InternetChecker::Probe() {
  World& world = GetWorld();
  // The request has its own timeouts; none is added here.
  std::shared_ptr<WebRequest> request = WebRequests::Of(world).Get(world.Service<ServiceSettings>().ProbeUrl());
  auto* requestState = request.get();
  // The raw pointer stays valid because the coroutine holds the shared request across the wait.
  std::function<bool()> done1 = [requestState] { return requestState->isDone; };
  co_await WaitUntilTrue{done1};
  SetIsInternetAvilable(request->Succeeded());
  probeInFlight = {};
}
