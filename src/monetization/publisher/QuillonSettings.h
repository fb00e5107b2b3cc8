#pragma once
// The publisher's settings asset, "Quillon/Settings": the analytics keys, the reminder time of
// day and the game's genre.
#include <cstdint>
#include <optional>
#include <string>

namespace Quillon::Internal {

enum class GameGenre : int32_t { Hypercasual = 0, Idle = 1 };

class QuillonSettings {
 public:
  static constexpr const char* SETTINGS_PATH = "Quillon/Settings";

  // The game-analytics service's keys for the two platforms and the social SDK's application
  // id; the services read their own copies, so nothing here reads these.
  std::string androidGameKey;
  std::string androidSecretKey;
  std::string otherPlatformGameKey;
  std::string otherPlatformSecretKey;
  std::string socialAppId;
  /// "hh:mm", or "skip" in any letter case for no reminders.
  std::string pushNotificationTime = "20:00";
  GameGenre gameGenre = GameGenre::Hypercasual;

  template <class V> void Describe(V& v) {
    v("androidGameKey", androidGameKey);
    v("androidSecretKey", androidSecretKey);
    v("otherPlatformGameKey", otherPlatformGameKey);
    v("otherPlatformSecretKey", otherPlatformSecretKey);
    v("socialAppId", socialAppId);
    v("pushNotificationTime", pushNotificationTime);
    v("gameGenre", gameGenre, {{"Hypercasual", GameGenre::Hypercasual}, {"Idle", GameGenre::Idle}});
  }

  /// The asset, or none. An asset that exists but cannot be read has logged one error line
  /// naming the file and the place; `present` tells the two apart.
  static std::optional<QuillonSettings> Load(bool* present = nullptr);
};

}  // namespace Quillon::Internal
