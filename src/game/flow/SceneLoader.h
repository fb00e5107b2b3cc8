#pragma once
// Two small static helpers for authored content: additive scene loading by build index and
// preferences-store initialisers. Content reaches them through a component of each one's name
// ("SceneLoader", "PlayerPrefsHelper") whose steps call them.
#include <string>

#include "platform/core/Component.h"

class SceneLoader {
 public:
  static void LoadScene(int index);
  static void UnloadScene(int index);
  static void ResetStatics() { isSceneLoaded = false; }

 private:
  static bool isSceneLoaded;  // one flag for every scene
};

class PlayerPrefsHelper {
 public:
  static void IncInt(const std::string& key);
  static void InitInt(const std::string& key, int defaultValue);
  static void InitFloat(const std::string& key, float defaultValue);
};

namespace Kelmont {

/// Steps "LoadScene" and "UnloadScene", each given a build index.
class SceneLoaderSteps : public platform::Component {
 public:
  void OnCreate() override;
};

/// Steps "IncInt" (a key), "InitInt" (a key and a whole number) and "InitFloat" (a key and a
/// number); the two-argument ones get them as "key,value".
class PlayerPrefsHelperSteps : public platform::Component {
 public:
  void OnCreate() override;
};

}  // namespace Kelmont
