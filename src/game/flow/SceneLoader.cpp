#include "game/flow/SceneLoader.h"

#include "platform/content/ResourceLoader.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"

using platform::World;

bool SceneLoader::isSceneLoaded = false;

void SceneLoader::LoadScene(int index) {
  if (isSceneLoaded) return;
  World::Current()->LoadSceneAsync(index, platform::SceneLoadMode::Additive);
  isSceneLoaded = true;
}

void SceneLoader::UnloadScene(int index) {
  if (!isSceneLoaded) return;
  World& world = *World::Current();
  world.UnloadSceneAsync(index);
  world.Resources().ReleaseUnused();
  isSceneLoaded = false;
}

void PlayerPrefsHelper::IncInt(const std::string& key) {
  auto& prefs = World::Current()->Prefs();
  prefs.SetInt(key, prefs.GetInt(key, 0) + 1);
}

void PlayerPrefsHelper::InitInt(const std::string& key, int defaultValue) {
  auto& prefs = World::Current()->Prefs();
  if (!prefs.HasKey(key)) prefs.SetInt(key, defaultValue);
}

void PlayerPrefsHelper::InitFloat(const std::string& key, float defaultValue) {
  auto& prefs = World::Current()->Prefs();
  if (!prefs.HasKey(key)) prefs.SetFloat(key, defaultValue);
}
