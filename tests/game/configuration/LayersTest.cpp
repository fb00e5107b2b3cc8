/*
 * Checks that the game's layer constants and the platform's layer table agree in both directions,
 * name to number and number to name. The table is reached through static calls, so names set by
 * one test can still be there in the next.
 */
#include <gtest/gtest.h>

#include "game/configuration/Constants.h"
#include "platform/core/Layers.h"
#include "support/Frames.h"

using Kelmont::Constants;
using platform::LayerTable;

TEST(Layers, OnlyZombiesAndBossesAreEnemies) {
  struct Case { int layer; bool enemy; };
  for (Case c : {Case{18, true}, Case{19, true}, Case{12, false}, Case{13, false}, Case{-1, false},
                 Case{17, false}, Case{20, false}, Case{10, false}, Case{0, false}})
    EXPECT_EQ(Constants::Layers::IsEnemy(c.layer), c.enemy) << "layer " << c.layer;
}

TEST(Layers, StartUpNamesThePlatformLayersExactlyAsTheGameDoes) {
  // A name left at another number must not shadow the game's one.
  LayerTable::SetName(3, "zombie");
  // The game has no layer 25, so the later -1 for this name shows that ConfigureGameLayers also
  // removes names it does not set itself.
  LayerTable::SetName(25, "leftover");
  Kelmont::ConfigureGameLayers();

  struct Case { const char* name; int number; };
  for (Case c : {Case{"obstacle", 6}, Case{"obstacleButShootable", 7}, Case{"building", 9}, Case{"shelter", 10},
                 Case{"player", 12}, Case{"soldier", 13}, Case{"bomber", 14}, Case{"mechanic", 15},
                 Case{"medic", 16}, Case{"zombie", 18}, Case{"zombieBoss", 19}}) {
    EXPECT_EQ(LayerTable::NameToLayer(c.name), c.number) << c.name;
    EXPECT_EQ(LayerTable::LayerToName(c.number), c.name);
  }
  EXPECT_EQ(LayerTable::NameToLayer("leftover"), -1);
  EXPECT_EQ(LayerTable::NameToLayer("Zombie"), -1) << "names are case-sensitive";
  // Bit 6 is 64 and bit 7 is 128, which together give 192.
  EXPECT_EQ(LayerTable::GetMask({"obstacle", "obstacleButShootable"}), 192u);
  for (int layer : {1, 2, 3, 4, 5, 8, 11, 17, 20, 31}) EXPECT_EQ(LayerTable::LayerToName(layer), "") << layer;
}

TEST(Layers, EveryGameLayerIsNamedInTheWorldOfATest) {
  // Cleared before GameWorld is built, so the names found below must come from its set-up.
  platform::LayerTable::Clear();
  test::GameWorld game;
  for (const auto& layer : Constants::Layers::All)
    EXPECT_EQ(LayerTable::NameToLayer(layer.name), layer.number) << layer.name;
}
