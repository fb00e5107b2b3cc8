#pragma once
// Total play time across sessions in whole minutes of game time: a profile update every minute,
// a play-time event every 25 minutes up to 100, and eight one-time play-time achievements.
#include <vector>

#include "monetization/achievements/Saveable.h"
#include "platform/core/Component.h"

namespace Quillon::Internal::Analytics {

class PlaytimeAchivements : public platform::Component {
 public:
  class PlaytimeAchivement {
   public:
    float Value;  // minutes
    bool Achived = false;
    int NumberOfAchivement;
  };

  static constexpr const char* ACHIVEMENT_FLAG_PREFIX = "playTimeAchivements_";

  static PlaytimeAchivements* Instance() { return instance.Get(); }
  /// Seconds played, in whole seconds, over every session.
  static inline Saveable<int> playTime{"playTime", 0};
  static inline float oneMin = 0;

  std::vector<PlaytimeAchivement> Achivements{{5, false, 5},   {10, false, 6},  {20, false, 7},  {40, false, 0},
                                              {80, false, 1},  {150, false, 2}, {250, false, 3}, {400, false, 4}};

  void OnCreate() override;
  void OnFrameTick() override;

  void CheckPlayTimeAchievements(int minutes);
  void HandlePlaytimeAchivement(PlaytimeAchivement& achivement, int minutes);

  static void ResetStatics();

 private:
  static inline platform::Ref<PlaytimeAchivements> instance;
  static std::string FlagKey(const PlaytimeAchivement& a);
};

}  // namespace Quillon::Internal::Analytics
