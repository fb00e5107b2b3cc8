// The attraction file (Kelmont/Configuration/attractions.json): the reader the data keeper
// uses, then what the target search reads of it.
#include <cmath>

#include "FuzzSupport.h"
#include "game/configuration/AttractionDependencies.h"
#include "platform/content/JsonRead.h"

using Kelmont::Configuration::Data::AttractionDependencies;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression runs on the first input only, and its reset also configures the game's
  // layers, so they are in place before the first table is read.
  static bool once = (fuzz::Quiet(), fuzz::FreshStatics::Reset(), true);
  (void)once;
  auto table = platform::ReadJsonText<AttractionDependencies>(fuzz::Text(data, size), "attractions_fuzz.json");
  if (!table) return 0;
  for (const auto& a : table->Attractions()) {
    if (!a.IsValid()) fuzz::Broken("an invalid attraction survived the cleaning");
    if (a.TargetLayer() < 0 || a.TargetLayer() >= 32) fuzz::Broken("an attraction's layer is not a layer");
    // Rebuilt from the dependencies to compare with the stored mask below. OR counts a layer
    // shared by two dependencies once, and an attraction with no dependencies must have a mask of
    // 0.
    platform::LayerMask mask = 0;
    for (const auto& d : a.Dependencies()) {
      if (!d.IsValid() || !d.Parameters()) fuzz::Broken("an invalid dependency survived the cleaning");
      // Checked before Bit is called, so the mask is built only from layers 0 to 31.
      if (d.TargetLayer() < 0 || d.TargetLayer() >= 32) fuzz::Broken("a dependency's layer is not a layer");
      if (!std::isfinite(d.Parameters()->AttractionModifier()) || !std::isfinite(d.Parameters()->MaxDetectionRange()))
        fuzz::Broken("a parameter that is not finite");
      mask |= platform::LayerTable::Bit(d.TargetLayer());
    }
    if (mask != a.TargetMask()) fuzz::Broken("the target mask is not the dependencies' layers");
  }
  return 0;
}
