/*
 * Starts the analytics services through a fixed list of providers and keeps the game's genre for
 * later readers. AnalyticsManager::Initialize runs the list in order; the attribution entry does
 * nothing there, because StartAttribution does that work separately and can be called repeatedly.
 * The services are reached through the current world or the one passed in.
 */
#include "monetization/publisher/PublisherAnalytics.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/AdMediation.h"
#include "platform/services/Attribution.h"
#include "platform/services/GameAnalytics.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/SocialEvents.h"

namespace Quillon::Internal::Analytics {
using namespace platform;

namespace {
constexpr const char* LOG_PREFIX = "[Quillon SDK] ";
constexpr const char* ATTRIBUTION_NAME = "Attribution";
constexpr const char* GAME_ANALYTICS_NAME = "Game events";
constexpr const char* SOCIAL_NAME = "Social events";

/// The attribution SDK starts on every resume, not here.
class AttributionProvider : public IAnalyticsProvider {
 public:
  void Initialize() override {}
};

class GameAnalyticsProvider : public IAnalyticsProvider {
 public:
  void Initialize() override {
    World* world = World::Current();
    // Without a current world the provider returns silently, and no line claims that it was
    // initialized.
    if (!world) return;
    GameAnalytics& analytics = GameAnalytics::Of(*world);
    // The build version is handed over before Initialize, so the service has it when it starts.
    analytics.SetBuildAllPlatforms(world->Service<ServiceSettings>().Accounts().version);
    analytics.Initialize();
    analytics.SubscribeToAdImpressions();
    Log::Info("{}{} initialized", LOG_PREFIX, GAME_ANALYTICS_NAME);
  }
};

class SocialProvider : public IAnalyticsProvider {
 public:
  void Initialize() override {
    World* world = World::Current();
    if (!world) return;
    SocialEvents::Of(*world).Initialize();
    Log::Info("{}{} initialized", LOG_PREFIX, SOCIAL_NAME);
  }
};
}  // namespace

const std::vector<std::unique_ptr<IAnalyticsProvider>>& AnalyticsManager::AnalyticsProviders() {
  // Built on the first call and kept for the life of the process; ResetStatics resets the genre
  // but not this list.
  static const std::vector<std::unique_ptr<IAnalyticsProvider>> providers = [] {
    std::vector<std::unique_ptr<IAnalyticsProvider>> list;
    list.push_back(std::make_unique<AttributionProvider>());
    list.push_back(std::make_unique<GameAnalyticsProvider>());
    list.push_back(std::make_unique<SocialProvider>());
    return list;
  }();
  return providers;
}

void AnalyticsManager::Initialize(const QuillonSettings& quillonSettings) {
  for (const auto& provider : AnalyticsProviders()) provider->Initialize();
  // Stored after the providers have run, so gameGenre() called from inside a provider's Initialize
  // would still give the previous value.
  GameGenre_ = quillonSettings.gameGenre;
}

void StartAttribution(World& world) {
  AttributionConfig config;
  config.appToken = world.Service<ServiceSettings>().Accounts().attributionAppToken;
  config.environment = AttributionEnvironment::Production;
  config.allowSuppressLogLevel = true;
  config.logLevel = AttributionLogLevel::Suppress;
  config.preinstallTracking = true;
  Attribution::Of(world).Start(config);
  Log::Info("{}{} initialized", LOG_PREFIX, ATTRIBUTION_NAME);
}

}  // namespace Quillon::Internal::Analytics
