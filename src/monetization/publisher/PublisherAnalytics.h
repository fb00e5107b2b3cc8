#pragma once
// The publisher's start of the analytics services: attribution, game analytics and social, in
// that order. Not the facade of ThirdParty::Analytics.
#include <memory>
#include <vector>

#include "monetization/publisher/QuillonSettings.h"

namespace platform {
class World;
}

namespace Quillon::Internal::Analytics {

class IAnalyticsProvider {
 public:
  virtual ~IAnalyticsProvider() = default;
  virtual void Initialize() = 0;
};

class AnalyticsManager {
 public:
  static void Initialize(const QuillonSettings& quillonSettings);
  static GameGenre gameGenre() { return GameGenre_; }
  static const std::vector<std::unique_ptr<IAnalyticsProvider>>& AnalyticsProviders();

  static void ResetStatics() { GameGenre_ = GameGenre::Hypercasual; }

 private:
  static inline GameGenre GameGenre_ = GameGenre::Hypercasual;
};

/// Starts the attribution SDK with the operator's app token; run at launch and at every return
/// to the foreground.
void StartAttribution(platform::World& world);

}  // namespace Quillon::Internal::Analytics
