#pragma once
// The social app-events SDK: initialised once, then app events with a name, an optional
// amount to sum and a dictionary of parameters. Journal service name "social". Nothing is
// raised back (it is initialised without callbacks).
#include <optional>
#include <string>

#include "platform/services/ServiceTypes.h"

namespace platform {

class World;

class SocialEvents {
 public:
  virtual ~SocialEvents() = default;
  /// The world's social app-events service (see ServiceTypes.h).
  static SocialEvents& Of(World& world);

  /// The SDK's standard event for an unlocked achievement.
  static constexpr const char* kAchievementUnlockedEvent = "achievement_unlocked";

  virtual void Initialize() = 0;
  virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                           const ServiceParameters& parameters) = 0;
};

}  // namespace platform
