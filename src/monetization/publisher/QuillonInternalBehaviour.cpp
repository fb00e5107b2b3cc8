#include "monetization/publisher/QuillonInternalBehaviour.h"

#include <functional>
#include <algorithm>
#include <cctype>
#include <fmt/format.h>

#include "monetization/publisher/NotificationController.h"
#include "monetization/publisher/PublisherAnalytics.h"
#include "monetization/publisher/Settings.h"
#include "platform/core/Entity.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Quillon::Internal {
using namespace platform;

void QuillonInternalBehaviour::OnCreate() {
  if (GetEntity().Parent()) {
    Log::Error("[Quillon SDK] Quillon prefab must be at the Root level.");
    return;
  }
  bool present = false;
  _quillonSettings = QuillonSettings::Load(&present);
  if (!_quillonSettings) {
    // An asset that is there but unreadable has said where; one line is enough.
    if (!present) Log::Error("[Quillon SDK] Cannot find Quillon settings file.");
    return;
  }
  if (_instance && !_instance->GetEntity().IsBeingDestroyed()) {
    GetEntity().Destroy();
    return;
  }
  _instance = this;
  GetEntity().MarkPersistent();
  // The world reports a resume right after the first activation too, so this also starts
  // the attribution SDK at launch.
  GetWorld().onApplicationPause.Subscribe(this, &QuillonInternalBehaviour::OnApplicationPause);
  StartRoutine(StartUp());
}

void QuillonInternalBehaviour::OnDestroy() {
  GetWorld().onApplicationPause.Unsubscribe(this, &QuillonInternalBehaviour::OnApplicationPause);
}

void QuillonInternalBehaviour::OnApplicationPause(bool paused) {
  if (!paused) Analytics::StartAttribution(GetWorld());
}

Routine QuillonInternalBehaviour::StartUp() {
  Scripts::Settings::Load();
  co_await NextFrame{};  // the tracking-consent step; this build has nothing more to ask
  Analytics::AnalyticsManager::Initialize(*_quillonSettings);
  RoutineHandle notifications = StartRoutine(NotificationStartUp(*_quillonSettings));
  std::function<bool()> done1 = [notifications] { return !notifications.IsRunning(); };
  co_await WaitUntilTrue{done1};
  Log::Info("{}", fmt::format("<color=#{0:02X}{1:02X}{2:02X}>{3}</color>", 0, 255, 0, "[Quillon SDK] QuillonSDK initialized!"));
}

Routine QuillonInternalBehaviour::NotificationStartUp(QuillonSettings settings) {
  std::string time = settings.pushNotificationTime;
  std::transform(time.begin(), time.end(), time.begin(), [](unsigned char c) { return std::tolower(c); });
  if (!Notifications::NotificationController::instance() || time == "skip") {
    co_await NextFrame{};
    co_return;
  }
  // A malformed time has said so; nothing is scheduled in this run.
  if (!Notifications::NotificationController::SetNotificationTime(settings.pushNotificationTime)) co_return;
  RoutineHandle registering = StartRoutine(Notifications::NotificationController::instance()->RegisterNotifications());
  std::function<bool()> done2 = [registering] { return !registering.IsRunning(); };
  co_await WaitUntilTrue{done2};
}

}  // namespace Quillon::Internal
