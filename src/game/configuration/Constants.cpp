#include "game/configuration/Constants.h"

#include <string>

#include "platform/core/Layers.h"

namespace Kelmont::Configuration {

void ConfigureLayerTable() {
  // Clearing first keeps a stale name at another number from shadowing ours in name lookups.
  platform::LayerTable::Clear();
  for (const auto& layer : Constants::Layers::All)
    platform::LayerTable::SetName(layer.number, std::string(layer.name));
}

}  // namespace Kelmont::Configuration
