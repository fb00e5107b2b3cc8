/*
 * Gives authored content two sets of steps: loading or unloading an additive scene, and setting up
 * stored preferences. The step components turn a text argument into typed values and call the
 * static helpers only when it parses; otherwise they log one error and change nothing. Scene
 * loading is guarded by a single flag, so once a load is requested, further loads are ignored
 * until an unload, whatever their index.
 */
#include "game/flow/SceneLoader.h"

#include "platform/content/ResourceLoader.h"
#include "platform/core/BindableEvent.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Preferences.h"

using platform::World;

bool SceneLoader::isSceneLoaded = false;

void SceneLoader::LoadScene(int index) {
  if (isSceneLoaded) return;
  World::Current()->LoadSceneAsync(index, platform::SceneLoadMode::Additive);
  // Set once the load is requested, without waiting for it to finish, so a repeated call meanwhile
  // is ignored too.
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
  // A missing key counts as 0, so the first call stores 1.
  prefs.SetInt(key, prefs.GetInt(key, 0) + 1);
}

void PlayerPrefsHelper::InitInt(const std::string& key, int defaultValue) {
  auto& prefs = World::Current()->Prefs();
  // Writes only when the key is absent: with 5 already stored, a default of 3 leaves the 5 in
  // place.
  if (!prefs.HasKey(key)) prefs.SetInt(key, defaultValue);
}

void PlayerPrefsHelper::InitFloat(const std::string& key, float defaultValue) {
  auto& prefs = World::Current()->Prefs();
  if (!prefs.HasKey(key)) prefs.SetFloat(key, defaultValue);
}

namespace Kelmont {
using namespace platform;

namespace {
/// A step taking a build index; a bad one is one error line and nothing done.
std::function<void(const std::string&)> IndexStep(const char* name, void (*run)(int)) {
  // The lambda keeps the bare `name` pointer, so callers must pass text that outlives the step,
  // such as a string literal.
  return [name, run](const std::string& argument) {
    if (auto index = ParseIntArgument(argument)) return run(*index);
    Log::Error("SceneLoader.{}: \"{}\" is not a build index", name, argument);
  };
}

/// A step taking "key,value"; the value is read by `parse`.
template <class T>
std::function<void(const std::string&)> KeyValueStep(const char* name, std::optional<T> (*parse)(std::string_view),
                                                     void (*run)(const std::string&, T), const char* what) {
  return [=](const std::string& argument) {
    auto parts = SplitStepArguments(argument);
    // Anything but exactly two parts leaves `value` empty, and the check below tests that first,
    // so parts[0] is read only when it exists.
    std::optional<T> value = parts.size() == 2 ? parse(parts[1]) : std::nullopt;
    if (!value || parts[0].empty()) {
      Log::Error("PlayerPrefsHelper.{}: expected a key and {}, got \"{}\"", name, what, argument);
      return;
    }
    run(std::string(parts[0]), *value);
  };
}
}  // namespace

void SceneLoaderSteps::OnCreate() {
  RegisterStep("LoadScene", IndexStep("LoadScene", &SceneLoader::LoadScene));
  RegisterStep("UnloadScene", IndexStep("UnloadScene", &SceneLoader::UnloadScene));
}

void PlayerPrefsHelperSteps::OnCreate() {
  RegisterStep("IncInt", [](const std::string& key) {
    if (key.empty()) return Log::Error("PlayerPrefsHelper.IncInt: no key");
    PlayerPrefsHelper::IncInt(key);
  });
  RegisterStep("InitInt", KeyValueStep<int>("InitInt", &ParseIntArgument, &PlayerPrefsHelper::InitInt, "a whole number"));
  RegisterStep("InitFloat", KeyValueStep<float>("InitFloat", &ParseFloatArgument, &PlayerPrefsHelper::InitFloat, "a number"));
}

}  // namespace Kelmont
