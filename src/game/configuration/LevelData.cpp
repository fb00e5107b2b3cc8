#include "game/configuration/LevelData.h"

#include "game/extensions/StringExtensions.h"

namespace Kelmont {

void LevelData::Wave::AfterRead() {
  Configuration::CleanList(units, [](const Unit& u) { return !Extensions::IsNullOrWhiteSpace(u.SourceID()); });
}

void LevelData::AfterRead() {
  // A wave read as null, without a list or emptied by its own cleaning: nothing to play.
  Configuration::CleanList(waves, [](const Wave& w) { return w.units && !w.units->empty(); });
}

}  // namespace Kelmont
