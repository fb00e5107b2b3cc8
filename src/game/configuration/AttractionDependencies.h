#pragma once
// Who targets whom: for each seeking layer, the target layers it is drawn to, each with a
// weight and a search radius. Read once from the attraction file; read-only afterwards.
// Layer names are resolved here, once, so the periodic target search works with numbers only.
#include <string>
#include <string_view>

#include "game/configuration/ReadList.h"
#include "platform/core/Layers.h"

namespace Kelmont::Configuration::Data {

class AttractionDependencies {
 public:
  static constexpr std::string_view FILE_NAME = "attractions";

  class DependencyParameters {
   public:
    // Written out: clang will not default-initialise an optional of it in a class whose
    // members are still incomplete otherwise.
    DependencyParameters() {}
    /// Divisor of a candidate's distance: 2 makes this layer's targets compete as if half as far.
    float AttractionModifier() const { return attractionModifier; }
    /// Radius of the sphere in which this layer's targets are searched.
    float MaxDetectionRange() const { return maxDetectionRange; }

    template <class V> void Describe(V& v) {
      v("attractionModifier", attractionModifier);
      v("maxDetectionRange", maxDetectionRange);
    }

   private:
    float attractionModifier = 0;
    float maxDetectionRange = 0;
  };

  class Dependency {
   public:
    int TargetLayer() const { return targetLayer; }
    const std::string& TargetLayerName() const { return TextOf(targetType); }
    /// None when the file gave no parameters (such a dependency never survives cleaning).
    const DependencyParameters* Parameters() const { return parameters ? &*parameters : nullptr; }
    bool IsValid() const;

    template <class V> void Describe(V& v) {
      v("targetType", targetType);
      v("parameters", parameters);
    }
    void AfterRead();

   private:
    void SetTargetLayer(int layer) { targetLayer = layer; }

    ReadText targetType;
    std::optional<DependencyParameters> parameters;
    int targetLayer = -1;
  };

  class Attraction {
   public:
    /// The seeking layer this entry configures, or -1.
    int TargetLayer() const { return targetLayer; }
    const std::string& TargetLayerName() const { return TextOf(targetType); }
    auto Dependencies() const { return Entries(dependencies); }
    /// Bits of every dependency's layer: what units of the seeking layer may aim at.
    platform::LayerMask TargetMask() const { return targetMask; }
    bool IsValid() const;

    template <class V> void Describe(V& v) {
      v("targetType", targetType);
      v("dependencies", dependencies);
    }
    void AfterRead();

   private:
    void SetTargetLayer(int layer) { targetLayer = layer; }

    ReadText targetType;
    ReadList<Dependency> dependencies = std::vector<std::optional<Dependency>>{};
    int targetLayer = -1;
    platform::LayerMask targetMask = 0;
  };

  auto Attractions() const { return Entries(attractions); }

  template <class V> void Describe(V& v) { v("attractions", attractions); }
  void AfterRead();

 private:
  ReadList<Attraction> attractions = std::vector<std::optional<Attraction>>{};
};

/// The layer number of a layer name; -1 for a blank name or one no layer has.
int ResolveLayer(std::string_view name);

}  // namespace Kelmont::Configuration::Data
