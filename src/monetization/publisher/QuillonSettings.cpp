/*
 * Loads the settings asset through the current world's resource loader and parses it as JSON,
 * returning none at the first step that fails.
 */
#include "monetization/publisher/QuillonSettings.h"

#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/World.h"

namespace Quillon::Internal {
using namespace platform;

std::optional<QuillonSettings> QuillonSettings::Load(bool* present) {
  if (present) *present = false;
  World* world = World::Current();
  if (!world) return std::nullopt;
  ResourceLoader& loader = world->Resources();
  auto file = loader.Resolve(SETTINGS_PATH, ".json");
  std::error_code error;
  if (!file || !std::filesystem::is_regular_file(*file, error)) return std::nullopt;
  // Set before the text is read, so a later failure to load or parse still reports the asset as
  // present.
  if (present) *present = true;
  auto text = loader.LoadText(SETTINGS_PATH);
  if (!text) return std::nullopt;
  return ReadJsonText<QuillonSettings>(*text, file->string());
}

}  // namespace Quillon::Internal
