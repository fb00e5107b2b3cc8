#pragma once
// The player's sound and vibration switches and the date of the first run, kept in the
// preferences store.
#include "platform/services/WallClock.h"

namespace Quillon::Internal::Scripts {

class Settings {
 public:
  static constexpr const char* VIBRO_KEY = "vibro";
  static constexpr const char* SOUND_KEY = "sound";
  static constexpr const char* START_GAME_STAMP_KEY = "start_game_stamp";

  static bool VibrationIsActive() { return vibrationIsActive; }
  static bool SoundIsActive() { return soundIsActive; }
  static bool IsFirstRun() { return isFirstRun; }
  static void SetIsFirstRun(bool value) { isFirstRun = value; }
  static inline bool isLoad = false;

  /// Reads the switches; stores them (both on) and today's date when either is missing.
  static void Load();
  /// The stored first-run date, or the earliest date when it is missing or unreadable.
  static platform::WallClock::TimePoint GetStartGameDate();

  static void ResetStatics();

 private:
  static inline bool vibrationIsActive = true;
  static inline bool soundIsActive = true;
  static inline bool isFirstRun = false;
};

}  // namespace Quillon::Internal::Scripts
