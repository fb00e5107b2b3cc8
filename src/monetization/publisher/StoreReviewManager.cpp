/*
 * Runs the store's review prompt in two asynchronous stages, first requesting the review flow and
 * then launching it with the information received. AskReview, also registered as a named step,
 * starts the Review routine and returns at once.
 */
#include "monetization/publisher/StoreReviewManager.h"

#include <functional>

#include "platform/core/Log.h"
#include "platform/services/StoreReview.h"

namespace Quillon::Internal {
using namespace platform;

void StoreReviewManager::OnCreate() { RegisterStep("AskReview", [this] { AskReview(); }); }

void StoreReviewManager::AskReview() {
  Log::Info("AskReview requested");
  StartRoutine(Review());
}

Routine StoreReviewManager::Review() {
  StoreReview& review = StoreReview::Of(GetWorld());
  std::shared_ptr<ReviewFlowRequest> request = review.RequestReviewFlow();
  // The raw pointer stays valid because request, held by the coroutine across the wait, owns the
  // object.
  auto* requestState = request.get();
  std::function<bool()> done1 = [requestState] { return requestState->isDone; };
  co_await WaitUntilTrue{done1};
  // A failed request ends the routine without a log line or a retry.
  if (request->error != StoreReview::kNoError) co_return;
  // The launch's own error is not reported.
  std::shared_ptr<ServiceOperation> launch = review.LaunchReviewFlow(request->info);
  auto* launchState = launch.get();
  std::function<bool()> done2 = [launchState] { return launchState->isDone; };
  co_await WaitUntilTrue{done2};
}

}  // namespace Quillon::Internal
