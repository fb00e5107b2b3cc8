/*
 * Waits for the SDK's dependency check, then keeps the SDK's default application if the check
 * reports it available. OnCreate settles which component the static reference names; OnStart
 * leaves one live copy and starts CheckDependencies on it. A failed check logs an error and leaves
 * app as it was.
 */
#include "monetization/publisher/EventAnalyticsDependencies.h"

#include <functional>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Quillon::Internal::Analytics {
using namespace platform;

void EventAnalyticsDependencies::OnCreate() {
  if (!instance || instance->GetEntity().IsBeingDestroyed()) instance = GetWorld().FindComponent<EventAnalyticsDependencies>();
}

void EventAnalyticsDependencies::OnStart() {
  int count = 0;
  GetWorld().ForEachRoot([&](Entity& root) {
    std::vector<EventAnalyticsDependencies*> found;
    root.GetComponentsInChildren<EventAnalyticsDependencies>(found);
    for (auto* c : found)
      if (!c->GetEntity().IsBeingDestroyed()) ++count;
  });
  // Copies already being destroyed are not counted, so of two that start together the first goes
  // and the second, now counting one, stays.
  if (count >= 2) {
    GetEntity().Destroy();
    return;
  }
  GetEntity().MarkPersistent();
  StartRoutine(CheckDependencies());
}

Routine EventAnalyticsDependencies::CheckDependencies() {
  EventAnalytics& events = EventAnalytics::Of(GetWorld());
  std::shared_ptr<DependencyCheck> check = events.CheckAndFixDependencies();
  auto* checkState = check.get();
  std::function<bool()> done1 = [checkState] { return checkState->isDone; };
  co_await WaitUntilTrue{done1};
  if (check->status != DependencyStatus::Available) {
    Log::Error("Could not resolve all {} dependencies: {}", SERVICE_NAME, ToString(check->status));
    co_return;
  }
  app = events.DefaultInstance();
}

}  // namespace Quillon::Internal::Analytics
