/*
 * Turns time spent in the game into analytics reports and one-time unlocks. OnCreate restores the
 * unlock flags from the preferences, then OnFrameTick gathers frame time until a minute is there
 * and moves it into the stored total. When that total is a whole number of minutes, the minute
 * count goes into the profile, the events and CheckPlayTimeAchievements, which unlocks what is due
 * and stores the flags.
 */
#include "monetization/achievements/PlaytimeAchivements.h"

#include <fmt/format.h>

#include "monetization/achievements/ImpressionAchivements.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/services/AppMetrics.h"
#include "platform/services/Attribution.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/ServiceSettings.h"

namespace Quillon::Internal::Analytics {
using namespace platform;

void PlaytimeAchivements::ResetStatics() {
  instance.Reset();
  // This resets the in-memory copy alone; a total still in the preferences is read again by the
  // next value() call.
  playTime.Reset(0);
  oneMin = 0;
}

std::string PlaytimeAchivements::FlagKey(const PlaytimeAchivement& a) {
  return ACHIVEMENT_FLAG_PREFIX + std::to_string(a.NumberOfAchivement);
}

void PlaytimeAchivements::OnCreate() {
  if (!instance || instance->GetEntity().IsBeingDestroyed()) instance = this;
  Preferences& prefs = GetWorld().Prefs();
  // Flag 0, which belongs to the 40-minute entry, stands for the whole set: the else branch writes
  // all flags together, so finding it means there are stored flags to load.
  if (prefs.HasKey(std::string(ACHIVEMENT_FLAG_PREFIX) + "0")) {
    for (auto& a : Achivements) a.Achived = prefs.GetInt(FlagKey(a)) == 1;
  } else {
    for (auto& a : Achivements) prefs.SetInt(FlagKey(a), 0);
  }
  prefs.Save();
  GetEntity().MarkPersistent();
}

void PlaytimeAchivements::OnFrameTick() {
  World& world = GetWorld();
  // Play time is the player's time: fast-forward does not make it pass quicker.
  oneMin += world.GetTime().normalSpeedDeltaTime;
  if (oneMin < 60) return;
  // The cast drops the fraction: 60.02 gathered seconds add 60 to the total.
  playTime.value(playTime.value() + static_cast<int>(oneMin));
  oneMin = 0;
  const int seconds = playTime.value();
  if (seconds % 60 != 0) return;
  const int m = seconds / 60;
  Log::Info("[Quillon SDK] <color=blue>PlayTime: {} min.</color>", m);
  if (seconds % 1500 == 0 && seconds <= 6000) EventAnalytics::Of(world).LogEvent(fmt::format("PlayTime:{}minutes", m));

  UserProfile profile;
  profile.Apply("PlayTime", m);
  if (ImpressionAchivements* impressions = ImpressionAchivements::instance()) {
    // Testing for at least 1 keeps the division away from zero.
    if (impressions->userRewardedImpressions >= 1) profile.Apply("Rewarded Density", m / impressions->userRewardedImpressions);
    if (impressions->userInterImpressions >= 1) profile.Apply("Inter Density", m / impressions->userInterImpressions);
  }
  AppMetrics& metrics = AppMetrics::Of(world);
  metrics.ReportProfile(profile);
  metrics.SendEventsBuffer();
  CheckPlayTimeAchievements(m);
}

void PlaytimeAchivements::CheckPlayTimeAchievements(int minutes) {
  Preferences& prefs = GetWorld().Prefs();
  for (auto& a : Achivements) {
    HandlePlaytimeAchivement(a, minutes);
    if (a.Achived) prefs.SetInt(FlagKey(a), 1);
  }
  prefs.Save();
}

void PlaytimeAchivements::HandlePlaytimeAchivement(PlaytimeAchivement& a, int minutes) {
  // Strictly past the threshold: the 5-minute achievement unlocks at minute 6.
  if (a.Value >= static_cast<float>(minutes)) return;
  // Flags loaded by OnCreate stop an unlock of an earlier session from being sent again.
  if (a.Achived) return;
  World& world = GetWorld();
  EventAnalytics::Of(world).LogEvent(fmt::format("PlayTime_{}", a.Value));
  Log::Warning("Achivement unlocked and send: PlayTime_{}", a.Value);
  Attribution::Of(world).TrackEvent(world.Service<ServiceSettings>().Accounts().TokenOf(fmt::format("playtime_{}", a.Value)));
  a.Achived = true;
}

}  // namespace Quillon::Internal::Analytics
