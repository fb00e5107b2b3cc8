/*
 * Resolves layer names to numbers after reading and drops entries that could not take part in a
 * target search. Cleaning goes upwards: an attraction needs its dependencies' layers already
 * resolved, and the outer table then drops attractions left without dependencies.
 */
#include "game/configuration/AttractionDependencies.h"

#include "game/extensions/StringExtensions.h"

namespace Kelmont::Configuration::Data {

using Extensions::IsNullOrWhiteSpace;

int ResolveLayer(std::string_view name) {
  if (IsNullOrWhiteSpace(name)) return -1;
  return platform::LayerTable::NameToLayer(name);
}

void AttractionDependencies::Dependency::AfterRead() { SetTargetLayer(ResolveLayer(TextOf(targetType))); }

bool AttractionDependencies::Dependency::IsValid() const {
  // The modifier divides distances, so zero must not pass.
  return !IsNullOrWhiteSpace(TextOf(targetType)) && targetLayer >= 0 && parameters && parameters->AttractionModifier() > 0 &&
         parameters->MaxDetectionRange() > 0;
}

void AttractionDependencies::Attraction::AfterRead() {
  SetTargetLayer(ResolveLayer(TextOf(targetType)));
  CleanList(dependencies, [](const Dependency& d) { return d.IsValid(); });
  // Built after cleaning, so no layer of -1 reaches Bit(); dependencies on layers 18 and 19 set
  // those two bits.
  targetMask = 0;
  for (const Dependency& d : Entries(dependencies)) targetMask |= platform::LayerTable::Bit(d.TargetLayer());
}

bool AttractionDependencies::Attraction::IsValid() const {
  return !IsNullOrWhiteSpace(TextOf(targetType)) && targetLayer >= 0 && dependencies && !dependencies->empty();
}

void AttractionDependencies::AfterRead() {
  CleanList(attractions, [](const Attraction& a) { return a.IsValid(); });
}

}  // namespace Kelmont::Configuration::Data
