#pragma once
// Asks the store for its in-app review prompt when content calls AskReview.
#include "monetization/publisher/Singleton.h"

namespace Quillon::Internal {

class StoreReviewManager : public Scripts::Singleton<StoreReviewManager> {
 public:
  void AskReview();
  void OnCreate() override;

 private:
  platform::Routine Review();
};

}  // namespace Quillon::Internal
