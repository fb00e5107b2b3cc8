/*
 * Keeps the sound and vibration switches in static fields, backed by the preferences, and reads
 * back the first-run date. Load must run before the switches reflect stored values; until then
 * they are both on.
 */
#include "monetization/publisher/Settings.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/WallClock.h"
#include "platform/storage/Preferences.h"

namespace Quillon::Internal::Scripts {
using namespace platform;

void Settings::Load() {
  isLoad = true;
  World* world = World::Current();
  if (!world) return;
  Preferences& prefs = world->Prefs();
  // Both keys must exist. With a stored vibration of 0 but no sound key, both switches go back to
  // 1 and the date is written anew.
  if (prefs.HasKey(VIBRO_KEY) && prefs.HasKey(SOUND_KEY)) {
    vibrationIsActive = prefs.GetInt(VIBRO_KEY) != 0;
    soundIsActive = prefs.GetInt(SOUND_KEY) != 0;
    return;
  }
  vibrationIsActive = true;
  soundIsActive = true;
  isFirstRun = true;
  prefs.SetInt(VIBRO_KEY, 1);
  prefs.SetInt(SOUND_KEY, 1);
  prefs.SetString(START_GAME_STAMP_KEY, WallClock::FormatShortDate(world->Service<WallClock>().Now()));
}

WallClock::TimePoint Settings::GetStartGameDate() {
  World* world = World::Current();
  // The earliest date, 1 January of year 1, stands for no date.
  if (!world || !world->Prefs().HasKey(START_GAME_STAMP_KEY)) return WallClock::FromLocal(1, 1, 1, 0, 0, 0);
  const std::string stamp = world->Prefs().GetString(START_GAME_STAMP_KEY);
  // A stamp written under another locale reads as the earliest date, like a missing one.
  if (auto date = WallClock::ParseShortDate(stamp)) return *date;
  return WallClock::FromLocal(1, 1, 1, 0, 0, 0);
}

void Settings::ResetStatics() {
  vibrationIsActive = true;
  soundIsActive = true;
  isFirstRun = false;
  isLoad = false;
}

}  // namespace Quillon::Internal::Scripts
