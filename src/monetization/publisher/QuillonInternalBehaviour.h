#pragma once
// The publisher run time's start-up, once per application run: the player's settings, the
// analytics providers, the reminder notifications; the attribution SDK starts again at every
// return to the foreground.
#include <optional>

#include "monetization/publisher/QuillonSettings.h"
#include "platform/core/Component.h"

namespace Quillon::Internal {

class QuillonInternalBehaviour : public platform::Component {
 public:
  static QuillonInternalBehaviour* Instance() { return _instance.Get(); }
  const std::optional<QuillonSettings>& Settings() const { return _quillonSettings; }

  void OnCreate() override;
  void OnDestroy() override;

  static void ResetStatics() { _instance.Reset(); }

 private:
  platform::Routine StartUp();
  /// Part of the start-up: schedules the reminders with the settings' time of day.
  platform::Routine NotificationStartUp(QuillonSettings settings);
  void OnApplicationPause(bool paused);

  static inline platform::Ref<QuillonInternalBehaviour> _instance;
  std::optional<QuillonSettings> _quillonSettings;
};

}  // namespace Quillon::Internal
