#pragma once
// One operation per reportable occurrence, each sent to game analytics (a progression or
// design event) and then to app metrics (a plain named event). Opens the game-analytics session
// when made and closes it when the application quits.
#include <any>
#include <map>
#include <string>

#include "platform/core/Component.h"

namespace ThirdParty::Analytics {

class AnalyticsManager : public platform::Component {
 public:
  void LevelStarted(const std::string& levelNumber);
  void LevelFailed(const std::string& levelNumber);
  void LevelComplete(const std::string& levelNumber);
  void TutorialStart(const std::string& number, const std::string& phase);
  void TutorialComplete(const std::string& number, const std::string& phase);
  void WinRewardNotTaken();
  void LoseRewardNotTaken();
  void FirstBagSpawned();
  void FirstBagSold();
  void PercentLeaves25();
  void PercentLeaves50();
  void StartSession();
  void EndSession();
  /// Sends nothing.
  void SendEvent(const std::string& eventName, const std::map<std::string, std::any>& parameters);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Design(const std::string& eventName);
  void OnApplicationQuit();
};

}  // namespace ThirdParty::Analytics
