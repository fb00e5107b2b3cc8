/*
 * Ties the monetization layer to the content system and clears the state it keeps outside any one
 * world. One function enters component classes in the shared registry by name, the other calls
 * ResetStatics class by class. The two lists are kept by hand and differ: Settings is reset
 * without being registered, and some registered components have no reset call.
 */
#include "monetization/MonetizationRegistration.h"

#include "monetization/achievements/ImpressionAchivements.h"
#include "monetization/achievements/PlaytimeAchivements.h"
#include "monetization/ads/AdsManager.h"
#include "monetization/ads/DisconnectionAdRequester.h"
#include "monetization/ads/InternetChecker.h"
#include "monetization/ads/MaxAdsManager.h"
#include "monetization/analytics/AnalyticsManager.h"
#include "monetization/analytics/OpenEventScript.h"
#include "monetization/publisher/EventAnalyticsDependencies.h"
#include "monetization/publisher/NotificationController.h"
#include "monetization/publisher/PublisherAnalytics.h"
#include "monetization/publisher/QuillonInternalBehaviour.h"
#include "monetization/publisher/Settings.h"
#include "monetization/publisher/StoreReviewManager.h"
#include "platform/content/ComponentRegistry.h"

namespace Monetization {

void RegisterMonetizationComponents() {
  auto& r = platform::ComponentRegistry::Instance();
  // The string is what content uses to name the class, so it must change together with the
  // content, unusual spellings included. The names carry no namespace, so two classes of the same
  // name in different namespaces would need different strings.
  r.Register<MaxAdsManager>("MaxAdsManager");
  r.Register<InternetChecker>("InternetChecker");
  r.Register<DisconnectionAdRequester>("DisconnectionAdRequester");
  r.Register<ThirdParty::Ads::AdsManager>("AdsManager");
  r.Register<ThirdParty::Analytics::AnalyticsManager>("AnalyticsManager");
  r.Register<Quillon::Internal::Scripts::OpenEventScript>("OpenEventScript");
  r.Register<Quillon::Internal::Analytics::ImpressionAchivements>("ImpressionAchivements");
  r.Register<Quillon::Internal::Analytics::PlaytimeAchivements>("PlaytimeAchivements");
  r.Register<Quillon::Internal::Analytics::EventAnalyticsDependencies>("EventAnalyticsDependencies");
  r.Register<Quillon::Internal::QuillonInternalBehaviour>("QuillonInternalBehaviour");
  r.Register<Quillon::Internal::Notifications::NotificationController>("NotificationController");
  r.Register<Quillon::Internal::StoreReviewManager>("StoreReviewManager");
}

// Statics outlive the world that filled them; ImpressionAchivements, for one, keeps its current
// instance in one. A class that gains static state needs a line here.
void ResetMonetizationStatics() {
  MaxAdsManager::ResetStatics();
  Quillon::Internal::Analytics::ImpressionAchivements::ResetStatics();
  Quillon::Internal::Analytics::PlaytimeAchivements::ResetStatics();
  Quillon::Internal::Analytics::EventAnalyticsDependencies::ResetStatics();
  Quillon::Internal::Analytics::AnalyticsManager::ResetStatics();
  Quillon::Internal::QuillonInternalBehaviour::ResetStatics();
  Quillon::Internal::Notifications::NotificationController::ResetStatics();
  Quillon::Internal::StoreReviewManager::ResetStatics();
  Quillon::Internal::Scripts::Settings::ResetStatics();
}

}  // namespace Monetization
