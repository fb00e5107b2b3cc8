#include "monetization/publisher/StoreReviewManager.h"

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
  co_await WaitUntilTrue{[request] { return request->isDone; }};
  if (request->error != StoreReview::kNoError) co_return;
  // The launch's own error is not reported.
  std::shared_ptr<ServiceOperation> launch = review.LaunchReviewFlow(request->info);
  co_await WaitUntilTrue{[launch] { return launch->isDone; }};
}

}  // namespace Quillon::Internal
