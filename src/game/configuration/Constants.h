#pragma once
// The game's physics layers. A layer is the kind of the entity that carries it, so these
// numbers and names must match what templates and the attraction file use.
#include <array>
#include <string_view>

namespace Kelmont {

struct Constants {
  /// One layer: its number in the layer table and the name content refers to it by.
  struct Layer {
    int number;
    std::string_view name;
  };

  struct Layers {
    static constexpr Layer obstacle{6, "obstacle"};
    static constexpr Layer obstacleButShootable{7, "obstacleButShootable"};
    static constexpr Layer building{9, "building"};
    static constexpr Layer shelter{10, "shelter"};
    static constexpr Layer player{12, "player"};
    static constexpr Layer soldier{13, "soldier"};
    static constexpr Layer bomber{14, "bomber"};
    static constexpr Layer mechanic{15, "mechanic"};
    static constexpr Layer medic{16, "medic"};
    static constexpr Layer zombie{18, "zombie"};
    static constexpr Layer zombieBoss{19, "zombieBoss"};

    static constexpr std::array<Layer, 11> All{obstacle, obstacleButShootable, building, shelter, player, soldier,
                                               bomber,   mechanic,             medic,    zombie,  zombieBoss};

    /// Zombies and bosses: what must be gone before a wave counts as cleared.
    static constexpr bool IsEnemy(int layer) { return layer == zombie.number || layer == zombieBoss.number; }
  };
};

namespace Configuration {
/// The same table, reachable from the configuration code's own namespace.
using Constants = Kelmont::Constants;

/// Names the platform's layers as the game knows them; everything else stays unnamed apart
/// from the platform's own default layer. Safe to call again.
void ConfigureLayerTable();
}  // namespace Configuration

}  // namespace Kelmont
