#pragma once
// The store's in-app review service, in its two asynchronous steps: request the review flow,
// then launch it with what the request gave. Each step completes later on the main thread
// with an error code (0: none). Journal service name "review".
#include <memory>

#include "platform/services/ServiceTypes.h"

namespace platform {

class World;

/// What a successful request hands to the launch.
struct ReviewInfo {
  int flow = 0;  // 0: none
};

struct ReviewFlowRequest : ServiceOperation {
  ReviewInfo info;  // valid once done without an error
};

class StoreReview {
 public:
  virtual ~StoreReview() = default;
  /// The world's store review service (see ServiceTypes.h).
  static StoreReview& Of(World& world);

  // Error codes of both steps.
  static constexpr int kNoError = 0;
  static constexpr int kStoreNotFound = 1;
  static constexpr int kInvalidRequest = 2;
  static constexpr int kNoReviewInfo = 3;  // a launch with info from no successful request

  virtual std::shared_ptr<ReviewFlowRequest> RequestReviewFlow() = 0;
  virtual std::shared_ptr<ServiceOperation> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

}  // namespace platform
