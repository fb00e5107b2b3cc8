#pragma once
// Two small static helpers for authored content: additive scene loading by build index and
// preferences-store initialisers.
#include <string>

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
