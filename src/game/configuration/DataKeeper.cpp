/*
 * Loads JSON configuration through the world's resource loader. Level files are read anew on each
 * call and handed to the caller, while the attraction table is kept in a static that does not
 * depend on the keeper's lifetime. The first keeper claims staticThis, persists and fills the
 * table; a later one removes itself while the first still stands.
 */
#include "game/configuration/DataKeeper.h"

#include <fmt/format.h>

#include "game/configuration/ContentFiles.h"
#include "platform/content/JsonRead.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Entity.h"
#include "platform/core/World.h"

namespace Kelmont::Configuration {
using namespace platform;

namespace {
/// The file a text resource came from, as content errors name it.
std::string FileLabel(const ResourceLoader& loader, const std::string& path) {
  return (loader.Root() / (path + ".json")).string();
}
}  // namespace

Ref<DataKeeper> DataKeeper::staticThis;
std::unique_ptr<Data::AttractionDependencies> DataKeeper::attractionDependencies;

void DataKeeper::ResetStatics() {
  staticThis.Reset();
  attractionDependencies.reset();
}

std::string DataKeeper::LevelPath(int levelNumber) {
  return fmt::format("{0}{1}{2}", LEVELS_PATH, LevelData::FILE_NAME, levelNumber);
}

DataKeeper::LevelFile DataKeeper::ReadLevelFile(int levelNumber) {
  using enum LevelFile::Outcome;
  World* world = World::Current();
  // No current world gives the default result, Missing, the same as an absent file.
  if (!world) return {};
  std::string path = LevelPath(levelNumber);
  ResourceLoader& loader = world->Resources();
  auto file = LoadTextIfPresent(loader, path);
  if (!file.present) return {};
  if (!file.text) return {Unreadable, nullptr};
  auto level = ReadJsonText<LevelData>(*file.text, FileLabel(loader, path));
  if (!level) return {Unreadable, nullptr};
  return {Read, std::make_unique<LevelData>(std::move(*level))};
}

void DataKeeper::OnCreate() {
  // A keeper already on its way out does not count, so its replacement takes over and reads the
  // table again.
  if (staticThis && !staticThis->GetEntity().IsBeingDestroyed()) {
    GetEntity().Destroy();
    return;
  }
  staticThis = this;
  GetEntity().MarkPersistent();
  LoadData(GetWorld().Resources());
}

void DataKeeper::LoadData(ResourceLoader& loader) {
  std::string path = fmt::format("{}{}", CONFIGURATIONS_PATH, Data::AttractionDependencies::FILE_NAME);
  auto file = LoadTextIfPresent(loader, path);
  if (!file.text) return;
  // A file that cannot be read has said so in the log; the table keeps what it had.
  auto table = ReadJsonText<Data::AttractionDependencies>(*file.text, FileLabel(loader, path));
  // Replacing the table frees the old one, so a pointer taken earlier from
  // AttractionDependencies() must not be kept across this.
  if (table) SetAttractionDependencies(std::make_unique<Data::AttractionDependencies>(std::move(*table)));
}

}  // namespace Kelmont::Configuration
