#pragma once
// Finds and reads the game's data files: a level's file on each level start, and the
// attraction table once per run, when the first keeper is created. Survives scene loads.
#include <memory>
#include <string_view>

#include "game/configuration/AttractionDependencies.h"
#include "game/configuration/LevelData.h"
#include "platform/core/Component.h"

namespace platform {
class ResourceLoader;
}

namespace Kelmont::Configuration {

class DataKeeper : public platform::Component {
 public:
  /// The attraction table read at start-up; none until read (or when there is no file).
  static const Data::AttractionDependencies* AttractionDependencies() { return attractionDependencies.get(); }

  /// What reading a level's file found. A missing file is an ordinary answer (a level with no
  /// data); an unreadable one has logged one error line and must stop the level start.
  struct LevelFile {
    enum class Outcome { Missing, Unreadable, Read };
    Outcome outcome = Outcome::Missing;
    std::unique_ptr<LevelData> data;  // set only when read
  };
  /// A fresh, cleaned copy of the level's file, with how it went. Needs no keeper instance.
  static LevelFile ReadLevelFile(int levelNumber);
  /// The level's data alone: none when there is no file (silently) or it cannot be read.
  static std::unique_ptr<LevelData> LoadLevelData(int levelNumber) { return ReadLevelFile(levelNumber).data; }
  /// The resource path of a level's file: level 3 is "Kelmont/Configuration/Levels/level_3".
  static std::string LevelPath(int levelNumber);

  void OnCreate() override;

  static void ResetStatics();

 private:
  static constexpr std::string_view CONFIGURATIONS_PATH = "Kelmont/Configuration/";
  static constexpr std::string_view LEVELS_PATH = "Kelmont/Configuration/Levels/";

  static void LoadData(platform::ResourceLoader& loader);
  static void SetAttractionDependencies(std::unique_ptr<Data::AttractionDependencies> table) {
    attractionDependencies = std::move(table);
  }

  static platform::Ref<DataKeeper> staticThis;
  static std::unique_ptr<Data::AttractionDependencies> attractionDependencies;
};

}  // namespace Kelmont::Configuration
