/*
 * Checks that a file exists before asking the loader for it, so absence gives an empty answer
 * instead of an error.
 */
#include "game/configuration/ContentFiles.h"

#include <filesystem>

namespace Kelmont::Configuration {
namespace {
bool IsRegularFile(const platform::ResourceLoader& loader, std::string_view name, std::string_view extension) {
  auto file = loader.Resolve(name, extension);
  std::error_code ec;
  // With the error_code overload a failed file query yields false rather than an exception; a
  // directory counts as absent too.
  return file && std::filesystem::is_regular_file(*file, ec);
}
}  // namespace

TextIfPresent LoadTextIfPresent(platform::ResourceLoader& loader, std::string_view name) {
  if (!IsRegularFile(loader, name, ".json")) return {};
  return {true, loader.LoadText(name)};
}

std::shared_ptr<const platform::EntityTemplate> LoadTemplateIfPresent(platform::ResourceLoader& loader,
                                                                      std::string_view name) {
  if (!IsRegularFile(loader, name, ".entity.json")) return nullptr;
  return loader.LoadTemplate(name);
}

}  // namespace Kelmont::Configuration
