/*
 * Translates game occurrences into event names and sends them to the analytics services. OnCreate
 * opens the game-analytics session and registers the operations as steps, so content can trigger
 * them by name with at most one text argument. Level operations send a progression status to game
 * analytics and a suffixed name to app metrics, while tutorial and single occurrences go through
 * Design, which gives both services the same name. The session calls reach game analytics alone.
 */
#include "monetization/analytics/AnalyticsManager.h"

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/services/AppMetrics.h"
#include "platform/services/GameAnalytics.h"

namespace ThirdParty::Analytics {
using namespace platform;

namespace {
/// "number,phase" from content: the two arguments of a tutorial step, split at the first comma.
std::pair<std::string, std::string> TwoArguments(const std::string& text) {
  // "3,intro" gives "3" and "intro", and "3,a,b" gives "3" and "a,b". Without a comma the whole
  // text is the number and the phase is empty.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return {text, ""};
  return {text.substr(0, comma), text.substr(comma + 1)};
}
}  // namespace

void AnalyticsManager::OnCreate() {
  platform::GameAnalytics& analytics = platform::GameAnalytics::Of(GetWorld());
  // Initialisation comes before the session start, which relies on it.
  analytics.Initialize();
  analytics.StartSession();
  GetEntity().MarkPersistent();
  // OnDestroy removes this subscription with the same object and method; the two must stay paired,
  // or the quit event would keep a handler on a destroyed manager.
  GetWorld().onApplicationQuit.Subscribe(this, &AnalyticsManager::OnApplicationQuit);

  RegisterStep("LevelStarted", [this](const std::string& n) { LevelStarted(n); });
  RegisterStep("LevelFailed", [this](const std::string& n) { LevelFailed(n); });
  RegisterStep("LevelComplete", [this](const std::string& n) { LevelComplete(n); });
  // A step passes a single text, so number and phase travel together and are split here.
  RegisterStep("TutorialStart", [this](const std::string& a) { auto [n, p] = TwoArguments(a); TutorialStart(n, p); });
  RegisterStep("TutorialComplete", [this](const std::string& a) { auto [n, p] = TwoArguments(a); TutorialComplete(n, p); });
  RegisterStep("WinRewardNotTaken", [this] { WinRewardNotTaken(); });
  RegisterStep("LoseRewardNotTaken", [this] { LoseRewardNotTaken(); });
  RegisterStep("FirstBagSpawned", [this] { FirstBagSpawned(); });
  RegisterStep("FirstBagSold", [this] { FirstBagSold(); });
  RegisterStep("PercentLeaves25", [this] { PercentLeaves25(); });
  RegisterStep("PercentLeaves50", [this] { PercentLeaves50(); });
  RegisterStep("StartSession", [this] { StartSession(); });
  RegisterStep("EndSession", [this] { EndSession(); });
  RegisterStep("SendEvent", [this](const std::string& name) { SendEvent(name, {}); });
}

void AnalyticsManager::OnDestroy() { GetWorld().onApplicationQuit.Unsubscribe(this, &AnalyticsManager::OnApplicationQuit); }

void AnalyticsManager::OnApplicationQuit() { EndSession(); }

void AnalyticsManager::LevelStarted(const std::string& levelNumber) {
  // For level "7" game analytics gets the status Start on "level_7", and app metrics gets
  // "level_7_started", with the outcome inside the name.
  platform::GameAnalytics::Of(GetWorld()).ProgressionEvent(ProgressionStatus::Start, "level_" + levelNumber);
  AppMetrics::Of(GetWorld()).ReportEvent("level_" + levelNumber + "_started");
}

void AnalyticsManager::LevelFailed(const std::string& levelNumber) {
  platform::GameAnalytics::Of(GetWorld()).ProgressionEvent(ProgressionStatus::Fail, "level_" + levelNumber);
  AppMetrics::Of(GetWorld()).ReportEvent("level_" + levelNumber + "_failed");
}

void AnalyticsManager::LevelComplete(const std::string& levelNumber) {
  platform::GameAnalytics::Of(GetWorld()).ProgressionEvent(ProgressionStatus::Complete, "level_" + levelNumber);
  // The suffix is "_completed" although the status is Complete; reports that match on the name
  // depend on this exact text.
  AppMetrics::Of(GetWorld()).ReportEvent("level_" + levelNumber + "_completed");
}

void AnalyticsManager::TutorialStart(const std::string& number, const std::string& phase) {
  // Colons separate the parts: number "3" and phase "intro" give "Tutorial:3:intro:start". An
  // empty phase keeps its place, as in "Tutorial:3::start".
  Design("Tutorial:" + number + ":" + phase + ":start");
}
void AnalyticsManager::TutorialComplete(const std::string& number, const std::string& phase) {
  Design("Tutorial:" + number + ":" + phase + ":complete");
}
// The names sent by these one-line operations differ in places from the method names, so renaming
// a method must leave the text alone to keep its event continuous.
void AnalyticsManager::WinRewardNotTaken() { Design("NoThanksWin"); }
void AnalyticsManager::LoseRewardNotTaken() { Design("NoThanksLose"); }
void AnalyticsManager::FirstBagSpawned() { Design("FirstBagSpawned"); }
void AnalyticsManager::FirstBagSold() { Design("FirstBagSold"); }
void AnalyticsManager::PercentLeaves25() { Design("25PercentLeaves"); }
void AnalyticsManager::PercentLeaves50() { Design("50PercentLeaves"); }
// OnCreate has already started a session by the time a step can call this.
void AnalyticsManager::StartSession() { platform::GameAnalytics::Of(GetWorld()).StartSession(); }
void AnalyticsManager::EndSession() { platform::GameAnalytics::Of(GetWorld()).EndSession(); }
void AnalyticsManager::SendEvent(const std::string&, const std::map<std::string, std::any>&) {}

void AnalyticsManager::Design(const std::string& eventName) {
  // Both services receive the name unchanged, including the colons of tutorial events.
  platform::GameAnalytics::Of(GetWorld()).DesignEvent(eventName);
  AppMetrics::Of(GetWorld()).ReportEvent(eventName);
}

}  // namespace ThirdParty::Analytics
