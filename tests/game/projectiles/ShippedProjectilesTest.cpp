#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/projectiles/CurvilinearMover.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/content/ResourceLoader.h"
#include "platform/core/Log.h"
#include "support/Content.h"
#include "support/Frames.h"

using Kelmont::CurvilinearMover;
using Kelmont::Projectile;
using platform::Vector3;

// Every shipped shot flies: it carries a mover with a main curve and both curvature lists, a
// speed, and lands where it was aimed. A bomb is launched as an area launcher does, with a
// target and the destination left at the zero vector, and must land on the target.
TEST(ShippedProjectiles, EveryTemplateFliesToWhereItIsAimed) {
  const struct {
    const char* id;
    bool explodes;
  } cases[] = {{"Bullet", false}, {"Rocket", true}, {"Bomb", true}};
  test::GameWorld game;
  platform::World& world = game.world;
  world.EmplaceService<platform::ResourceLoader>(KELMONT_CONTENT_DIR);
  world.CreateScene("Main");
  test::InstantiateJson(world, R"({"name": "Resources", "components": [{"type": "ResourcesManager"}]})");
  platform::Entity* target = test::InstantiateJson(world, R"({"name": "Target", "position": [6, 0, 9]})");

  for (const auto& c : cases) {
    platform::LogCapture log;
    Projectile* p = Kelmont::ResourcesManager::Get<Projectile>(c.id);
    ASSERT_NE(p, nullptr) << c.id;
    EXPECT_TRUE(log.Lines().empty()) << c.id;
    EXPECT_FALSE(p->GetEntity().ActiveSelf()) << c.id << " waits in the pool";
    EXPECT_GT(p->MovementSpeed(), 0.f) << c.id;
    auto* mover = p->GetEntity().GetComponent<CurvilinearMover>();
    ASSERT_NE(mover, nullptr) << c.id;
    EXPECT_TRUE(mover->MainCurve().has_value()) << c.id;
    EXPECT_FALSE(mover->CurvaturesInX().empty()) << c.id;
    EXPECT_FALSE(mover->CurvaturesInY().empty()) << c.id;

    auto shot = std::make_shared<Projectile::LaunchData>();
    shot->position = {0, 1, 0};
    shot->target = target;
    int arrivals = 0;
    shot->onDestinationReached = [&](Projectile* projectile, const Projectile::LaunchData&) {
      ++arrivals;
      EXPECT_EQ(projectile->GetEntity().Position(), Vector3(6, 0, 9)) << c.id;
      projectile->Deactivate();
    };
    p->Launch(shot);
    test::StepSeconds(world, 3);
    EXPECT_EQ(arrivals, 1) << c.id;
    EXPECT_TRUE(p->ReadyForReuse()) << c.id;
    EXPECT_TRUE(log.Lines().empty()) << c.id;
  }
}
