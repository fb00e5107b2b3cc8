/*
 * Reports each start of this component as an app open, then checks whether the stored first launch
 * lies one whole day back and, if so, reports retention. Both events go to Attribution under
 * tokens looked up by name in the account settings.
 */
#include "monetization/analytics/OpenEventScript.h"

#include <chrono>

#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/Attribution.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/WallClock.h"
#include "platform/storage/Preferences.h"

namespace Quillon::Internal::Scripts {
using namespace platform;

void OpenEventScript::OnStart() {
  Attribution::Of(GetWorld()).TrackEvent(GetWorld().Service<ServiceSettings>().Accounts().TokenOf("app_open"));
  Log::Info("[Quillon SDK] App open event tracked");
  GetEntity().MarkPersistent();
  RetentionCheck();
}

void OpenEventScript::RetentionCheck() {
  World& world = GetWorld();
  Preferences& prefs = world.Prefs();
  const WallClock::TimePoint now = world.Service<WallClock>().Now();
  // Written when no date is stored and left alone afterwards, so later starts measure from the
  // first one. On that first start the difference is about zero and no retention event follows.
  if (prefs.GetString(LAUNCH_DATE_KEY).empty()) prefs.SetString(LAUNCH_DATE_KEY, WallClock::FormatGeneral(now));
  // A date written under another locale reads as the earliest one: many days, no event.
  const WallClock::TimePoint launch =
      WallClock::ParseGeneral(prefs.GetString(LAUNCH_DATE_KEY)).value_or(WallClock::FromLocal(1, 1, 1, 0, 0, 0));
  // Integer division counts full 24-hour spans, not calendar days: 30 hours are 108000 seconds and
  // give 1, 23 hours give 0, and 48 hours give 2.
  const auto wholeDays = std::chrono::duration_cast<std::chrono::seconds>(now - launch).count() / 86400;
  if (wholeDays != 1) return;
  Attribution::Of(world).TrackEvent(world.Service<ServiceSettings>().Accounts().TokenOf("retention"));
  Log::Info("[Quillon SDK] Retention event tracked");
}

}  // namespace Quillon::Internal::Scripts
