// The publisher settings asset (Quillon/Settings.json), in a copy of the shipped content: read
// as the publisher's start-up reads it, then handed to what the start-up gives it to: the
// analytics providers and the reminders' time of day.
#include "FuzzSupport.h"
#include "monetization/publisher/NotificationController.h"
#include "monetization/publisher/PublisherAnalytics.h"
#include "monetization/publisher/QuillonSettings.h"
#include "platform/content/ResourceLoader.h"
#include "platform/services/WallClock.h"

using namespace Quillon::Internal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (fuzz::Quiet(), true);
  (void)quiet;
  static fuzz::ContentCopy content("Quillon/Settings.json");
  content.Use(fuzz::Text(data, size));
  fuzz::FreshStatics statics;
  platform::World world;
  world.EmplaceService<platform::ResourceLoader>(content.Root());
  app::Options options;
  options.offline = true;
  app::ConfigureServices(world, options);
  bool present = false;
  auto settings = QuillonSettings::Load(&present);
  if (!present) fuzz::Broken("the asset is not found");
  if (!settings) return 0;
  Analytics::AnalyticsManager::Initialize(*settings);
  if (Notifications::NotificationController::SetNotificationTime(settings->pushNotificationTime)) {
    const auto at = Notifications::NotificationController::NotificationTime();
    const auto now = world.Service<platform::WallClock>().Now();
    if (std::chrono::abs(at - now) > std::chrono::hours(25)) fuzz::Broken("a reminder time not on today's date");
  }
  world.StepFrame(1.0 / 60.0);
  return 0;
}
