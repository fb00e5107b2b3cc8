/*
 * Flies projectiles built from inline JSON through a simulated world and checks what the callbacks
 * in their launch record hear. The fixture builds projectile and record; a test launches, steps
 * frames and reads `heard`, which the callbacks fill and which must be cleared before a second
 * launch whose counts matter. Hits are decided outside the projectile: handlers like a launcher's
 * query the physics service, deal damage and end the shot with Deactivate. After that
 * ReadyForReuse turns true at once, or a second of game time later when an explosion shows.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FlightWorld.h"
#include "game/ai/Health.h"
#include "game/configuration/Constants.h"
#include "game/projectiles/Projectile.h"
#include "game/projectiles/ResourcesManager.h"
#include "platform/physics/Collider.h"
#include "platform/content/ResourceLoader.h"
#include "platform/content/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/TempDir.h"

using Kelmont::CurvilinearMover;
using Kelmont::Projectile;
using Kelmont::AI::Health;
using platform::Entity;
using platform::Vector3;
using LaunchData = Kelmont::Projectile::LaunchData;

namespace {

// A mask holds one bit per layer, so the layer's number becomes a shift: number 3 would give 8.
const platform::LayerMask kZombies = 1u << Kelmont::Constants::Layers::zombie.number;

/// A projectile of `kind`, inactive as the pool keeps it; `mover` and `explosion` say whether
/// it carries a mover (flat curves, fixed ticks) and an explosion child.
std::string ProjectileJson(const std::string& kind, float speed, bool mover = true, bool explosion = false,
                           const std::string& moverSettings = R"("updateType": "Fixed")") {
  // The mover's entry ends in a comma, which stays valid because the projectile's entry always
  // follows it.
  std::string json = R"({"name": "Shot", "active": false, "components": [)";
  if (mover) json += test::MoverSettings(moverSettings) + ", ";
  json += R"({"type": ")" + kind + R"(", "movementSpeed": )" + std::to_string(speed);
  if (explosion) json += R"(, "explosion": {"ref": "boom"})";
  json += "}]";
  if (explosion)
    json += R"(, "children": [{"name": "Boom", "id": "boom", "active": false, "components": [{"type": "Shape", "kind": "sphere"}]}])";
  return json + "}";
}

/// What a launcher heard of its shots.
struct Heard {
  std::vector<test::Step> steps;
  int arrivals = 0;
  std::vector<const LaunchData*> records;
};

class Shots : public ::testing::Test, public test::FlightWorld {
 protected:
  Projectile* MakeProjectile(const std::string& kind = "Projectile", float speed = 50, bool mover = true,
                             bool explosion = false) {
    Entity* e = Make(ProjectileJson(kind, speed, mover, explosion));
    return e ? e->GetComponent<Projectile>() : nullptr;
  }
  /// A shot that tells `heard` everything, with `hit` run on each step as a launcher's check.
  std::shared_ptr<LaunchData> Shot(Vector3 from, Vector3 to,
                                   std::function<void(Projectile*, const LaunchData&, Vector3, Vector3)> hit = {}) {
    auto data = std::make_shared<LaunchData>();
    data->position = from;
    data->destination = to;
    data->interactionLayerMask = kZombies;
    data->damage = 3;
    data->radius = 2;
    data->onBeforeChangingPosition = [this, hit](Projectile* p, const LaunchData& d, Vector3 current, Vector3 next) {
      // Recorded and checked before `hit` runs: a handler may deactivate the projectile, and the
      // step that ended the shot must still be counted.
      heard.steps.push_back({current, next, world.GetTime().fixedTime});
      heard.records.push_back(&d);
      EXPECT_TRUE(p->GetEntity().ActiveSelf()) << "reported only while flying";
      if (hit) hit(p, d, current, next);
    };
    data->onDestinationReached = [this](Projectile* p, const LaunchData& d) {
      ++heard.arrivals;
      heard.records.push_back(&d);
      EXPECT_TRUE(p->GetEntity().ActiveSelf()) << "still active on arrival";
    };
    return data;
  }
  /// A zombie with a health of 10 and a collider `size` wide in z.
  Health* Zombie(Vector3 at, Vector3 size = {1, 2, 1}) {
    // The layer has to be the one in kZombies or the handlers' queries miss the collider. One hit
    // of 3 leaves 7 of the 10 health, two would leave 4.
    Entity* e = Make(R"({"name": "Zombie", "layer": "zombie", "components": [{"type": "BoxCollider", "size": [)" +
                     std::to_string(size.x) + ", " + std::to_string(size.y) + ", " + std::to_string(size.z) +
                     R"(]}, {"type": "Health", "maxHealth": 10}]})");
    e->SetPosition(at);
    return e->GetComponent<Health>();
  }
  /// Steps whole frames until `seconds` of game time have passed.
  void Seconds(double seconds) { test::StepSeconds(world, seconds, 0.02); }

  Heard heard;
};

// The ranged launcher's check: the nearest collider on the segment, if it has a living Health,
// takes the damage and the shot ends.
void HitNearest(Projectile* p, const LaunchData& d, Vector3 current, Vector3 next) {
  platform::RaycastHit hit;
  auto& physics = p->GetWorld().Service<platform::PhysicsWorld>();
  // Only this step's segment is queried. Since each step starts where the last one ended, the
  // segments together cover the whole path.
  if (!physics.Linecast(current, next, d.interactionLayerMask, platform::QueryTriggers::Include, hit)) return;
  Health* health = hit.entity->GetComponent<Health>();
  // Returning before Deactivate lets the shot fly on past a corpse or a collider without Health.
  // Only the nearest hit is looked at, so a living zombie behind it on the same segment is not
  // struck in this step.
  if (!health || health->IsDead()) return;
  health->TakeDamage(d.damage);
  p->Deactivate();
}

// The area launcher's handlers: an explosion into one shared buffer of ten, set off by the
// first thing on the segment or by arrival, each followed by Deactivate.
std::array<platform::Collider*, 10> g_contacts;
int g_explosions = 0;
void Explode(platform::World& world, Vector3 at, const LaunchData& d) {
  ++g_explosions;
  auto& physics = world.Service<platform::PhysicsWorld>();
  // At most ten colliders fit. Entries from n on may be left over from an earlier blast, so the
  // loop stops at n.
  const int n = physics.OverlapSphere(at, static_cast<float>(d.radius), g_contacts, d.interactionLayerMask);
  for (int i = 0; i < n; ++i)
    if (Health* h = g_contacts[i]->GetEntity().GetComponent<Health>(); h && !h->IsDead()) h->TakeDamage(d.damage);
}
// Blasts at the point of contact, not at the end of the step, which may lie well past the
// obstacle.
void BlastOnContact(Projectile* p, const LaunchData& d, Vector3 current, Vector3 next) {
  platform::RaycastHit hit;
  auto& physics = p->GetWorld().Service<platform::PhysicsWorld>();
  if (!physics.Linecast(current, next, d.interactionLayerMask, platform::QueryTriggers::Include, hit)) return;
  // The guard keeps a projectile that is already off from blasting again, while Deactivate is
  // called either way.
  if (p->IsActiveAndEnabled()) Explode(p->GetWorld(), hit.point, d);
  p->Deactivate();
}
void BlastOnArrival(Projectile* p, const LaunchData& d) {
  if (p->IsActiveAndEnabled()) Explode(p->GetWorld(), p->GetEntity().Position(), d);
  p->Deactivate();
}

}  // namespace

// Fifteen frames are five more than the flight needs, so a step too many or a second arrival would
// show in the counts.
TEST_F(Shots, AFlightReportsEverySegmentFromLaunchToAimAndArrivesOnce) {
  Projectile* p = MakeProjectile("Projectile", 50);
  auto shot = Shot({1, 0, 0}, {1, 0, 10});
  p->Launch(shot);
  EXPECT_TRUE(p->GetEntity().ActiveSelf());
  EXPECT_EQ(p->GetEntity().Position(), Vector3(1, 0, 0)) << "placed at the launch point";
  Frames(15);  // 10 units at 50 per second: 0.2 s, ten fixed ticks

  ASSERT_EQ(heard.steps.size(), 10u);
  EXPECT_EQ(heard.steps.front().current, Vector3(1, 0, 0));
  for (size_t i = 1; i < heard.steps.size(); ++i)
    EXPECT_EQ(heard.steps[i].current, heard.steps[i - 1].next) << "segments join up, step " << i;
  EXPECT_EQ(heard.steps.back().next, Vector3(1, 0, 10));
  EXPECT_EQ(heard.arrivals, 1);
  for (const LaunchData* r : heard.records) EXPECT_EQ(r, shot.get()) << "every callback gets the launcher's record";
  EXPECT_TRUE(p->GetEntity().ActiveSelf()) << "stays until someone deactivates it";
  EXPECT_FALSE(p->ReadyForReuse());
}

// No frame is stepped after Launch, so the step and the arrival must both come from within the
// call, with a mover and without. The step has no length but is still reported, which gives a
// launcher's hit check its one chance to run.
TEST_F(Shots, AShotAtItsOwnLaunchPointLandsWithinTheLaunch) {
  for (bool mover : {true, false}) {
    heard = {};
    Projectile* p = MakeProjectile("Bullet", 50, mover);
    p->Launch(Shot({2, 0, 2}, {2, 0, 2}));
    ASSERT_EQ(heard.steps.size(), 1u) << mover;
    EXPECT_EQ(heard.steps[0].current, Vector3(2, 0, 2));
    EXPECT_EQ(heard.steps[0].next, Vector3(2, 0, 2));
    EXPECT_EQ(heard.arrivals, 1) << mover;
  }
}

// Ten units at 0 or -5 per second give no time of flight to wait for, so the shot lands inside
// Launch.
TEST_F(Shots, AShotWithoutAUsableSpeedLandsWithinItsLaunch) {
  for (float speed : {0.f, -5.f}) {
    SCOPED_TRACE(speed);
    heard = {};
    Projectile* p = MakeProjectile("Bullet", speed);
    p->Launch(Shot({0, 0, 0}, {0, 0, 10}));
    ASSERT_EQ(heard.steps.size(), 1u);
    EXPECT_EQ(heard.steps[0].next, Vector3(0, 0, 10));
    EXPECT_EQ(heard.arrivals, 1);
  }
}

TEST_F(Shots, ACurveValueNoFloatHoldsIsReportedWhereItIsAndMakesNoProjectile) {
  // JSON has no NaN; a number beyond float's range is the nearest a file comes to one.
  test::RegisterAllComponents();  // instantiated directly, so run alone it must register itself
  platform::LogCapture log;
  // 1e39 is a valid JSON number and fits a double, but float ends near 3.4e38. Parsing therefore
  // succeeds and the refusal comes from Instantiate.
  auto json = platform::ParseJson(ProjectileJson("Bullet", 50, true, false,
                                                 R"("updateType": "Fixed", "mainCurve": {"keys": [
                                                     {"time": 0, "value": 0}, {"time": 0.5, "value": 1e39},
                                                     {"time": 1, "value": 1}]})"),
                                  "inline");
  ASSERT_TRUE(json);
  EXPECT_EQ(platform::Instantiate(world, platform::EntityTemplate{"inline", "inline", *json}), nullptr);
  EXPECT_EQ(log.Count(platform::LogLevel::Error, "/mainCurve/keys/1/value: value 1e+39 out of range"), 1u);
}

TEST_F(Shots, EachKindScalesItsOffsetsWithTheRange) {
  // The authored curvatures carry 0.7 sideways and 0.9 upwards.
  const struct {
    const char* kind;
    float x, y;
  } cases[] = {{"Projectile", 0.7f, 0.9f}, {"Bullet", 0.7f, 0.3f}, {"Rocket", 0.3f, 1.5f}};
  // The range is 10 because 36 + 64 = 100. There a Projectile keeps both authored values, a Bullet
  // cuts 0.9 upwards to a third, and a Rocket turns 0.7 and 0.9 into 0.3 and 1.5.
  for (const auto& c : cases) {
    Entity* e = Make(ProjectileJson(c.kind, 50, true, false,
                                    R"("updateType": "Fixed", "curvaturesInX": [)" + test::Curvature(test::kBump, 0.7f) +
                                        R"(], "curvaturesInY": [)" + test::Curvature(test::kBump, 0.9f) + "]"));
    e->GetComponent<Projectile>()->Launch(Shot({0, 0, 0}, {6, 0, 8}));  // 10 units away
    auto* mover = e->GetComponent<CurvilinearMover>();
    EXPECT_NEAR(mover->CurveMultiplierX(), c.x, 1e-5f) << c.kind;
    EXPECT_NEAR(mover->CurveMultiplierY(), c.y, 1e-5f) << c.kind;
  }
}

// Five frames are 0.1 s, half of the flight to the target's first place. The new place is about
// 12.65 units from the launch point, or 0.25 s, so fifteen frames are enough for either distance.
TEST_F(Shots, AFollowedTargetIsHitWhereItIsWhenTheFlightEnds) {
  Projectile* p = MakeProjectile("Projectile", 50);
  Entity* target = Make(R"({"name": "Target", "position": [0, 0, 10]})");
  auto shot = Shot({0, 0, 0}, {});
  shot->target = target;
  p->Launch(shot);
  Frames(5);
  target->SetPosition({4, 0, 12});
  Frames(10);
  EXPECT_EQ(heard.arrivals, 1);
  EXPECT_EQ(p->GetEntity().Position(), Vector3(4, 0, 12));
}

TEST_F(Shots, AProjectileWithoutAMoverJumpsToWhereTheShotIsAimed) {
  Entity* target = Make(R"({"name": "Target", "position": [3, 0, 7]})");
  const struct {
    bool withTarget;
    Vector3 lands;
  } cases[] = {{false, {0, 0, 9}}, {true, {3, 0, 7}}};  // a target wins over a destination
  for (const auto& c : cases) {
    heard = {};
    Projectile* p = MakeProjectile("Projectile", 50, false);
    auto shot = Shot({1, 0, 1}, {0, 0, 9});
    if (c.withTarget) shot->target = target;
    p->Launch(shot);
    ASSERT_EQ(heard.steps.size(), 1u);
    EXPECT_EQ(heard.steps[0].next, c.lands);
    EXPECT_EQ(p->GetEntity().Position(), c.lands);
    EXPECT_EQ(heard.arrivals, 1);
  }
}

TEST_F(Shots, DeactivateReturnsToThePoolAtOnceOrAfterTheExplosionsSecond) {
  for (bool explosion : {false, true}) {
    world.GetTime().SetTimeScale(1);
    Projectile* p = MakeProjectile("Projectile", 50, true, explosion);
    p->Launch(Shot({0, 0, 0}, {0, 0, 10}));
    Frames(3);
    p->Deactivate();
    EXPECT_EQ(p->ReadyForReuse(), !explosion) << explosion;
    if (!explosion) continue;
    Entity* boom = p->GetEntity().FindChild("Boom");
    EXPECT_TRUE(boom->ActiveInHierarchy()) << "the explosion shows";
    world.GetTime().SetTimeScale(0);
    Seconds(3);
    EXPECT_FALSE(p->ReadyForReuse()) << "paused: game time stands";
    world.GetTime().SetTimeScale(1);
    Seconds(0.9);
    EXPECT_FALSE(p->ReadyForReuse());
    Seconds(0.2);
    EXPECT_TRUE(p->ReadyForReuse());
    EXPECT_FALSE(boom->ActiveSelf()) << "hidden for the next shot";
  }
}

TEST_F(Shots, OneShotHitsOnceEvenWhileItsExplosionShows) {
  // Three zombies in a row on the path; the shot ends at the first.
  Health* first = Zombie({0, 0, 4});
  Health* second = Zombie({0, 0, 6});
  Health* third = Zombie({0, 0, 8});
  Projectile* p = MakeProjectile("Projectile", 10, true, true);
  p->Launch(Shot({0, 0, 0}, {0, 0, 12}, HitNearest));
  // The whole 12 units take 1.2 s, so 3 s would let a shot that failed to stop reach the other two
  // zombies, and also covers the explosion's second.
  Seconds(3);
  EXPECT_EQ(first->CurrentHealth(), 7);
  EXPECT_EQ(second->CurrentHealth(), 10);
  EXPECT_EQ(third->CurrentHealth(), 10);
  EXPECT_EQ(heard.arrivals, 0) << "a shot that hit does not arrive as well";
  EXPECT_LT(p->GetEntity().Position().z, 4.f) << "it stopped where it hit while exploding";
  EXPECT_TRUE(p->ReadyForReuse());
}

// In the arrival round the blast is at (0, 0, 12), 1.5 units from both `crossed` and `beside` and
// so inside the radius of 2. In the contact round `crossed` stands on the path itself. `far` is 8
// units off the path in both.
TEST_F(Shots, OneShotExplodesOnceAndTheBlastReachesEverythingInItsRadius) {
  for (bool contact : {true, false}) {
    g_explosions = 0;
    heard = {};
    // On the path, or just past its end; and one beside the blast point, off the path.
    Health* crossed = Zombie(contact ? Vector3(0, 0, 5) : Vector3(0, 0, 13.5f));
    Health* beside = Zombie(contact ? Vector3(1.5f, 0, 5) : Vector3(1.5f, 0, 12));
    Health* far = Zombie({-8, 0, 5});
    Projectile* p = MakeProjectile("Projectile", 10, true, true);
    auto shot = Shot({0, 0, 0}, {0, 0, 12}, BlastOnContact);
    shot->onDestinationReached = BlastOnArrival;
    p->Launch(shot);
    Seconds(3);
    EXPECT_EQ(g_explosions, 1) << (contact ? "contact" : "arrival");
    EXPECT_EQ(crossed->CurrentHealth(), 7);
    EXPECT_EQ(beside->CurrentHealth(), 7);
    EXPECT_EQ(far->CurrentHealth(), 10);
    EXPECT_TRUE(p->ReadyForReuse());
    // Destroy is carried out later, so a frame is run to remove the zombies before the next
    // round's shot could meet their colliders.
    for (Health* h : {crossed, beside, far}) h->GetEntity().Destroy();
    Frames(1);
  }
}

// Steps run from 0 to 10, 20 and 30, so the zombie at 25 lies strictly between two ends and
// testing positions alone would miss it. The third segment crosses it and the Linecast finds it
// there.
TEST_F(Shots, AFastShotDoesNotPassThroughAThinTarget) {
  // 500 units per second: 10 units per fixed tick, past a target 5 cm deep.
  Health* thin = Zombie({0, 0, 25}, {1, 2, 0.05f});
  Projectile* p = MakeProjectile("Bullet", 500);
  p->Launch(Shot({0, 1, 0}, {0, 1, 60}, HitNearest));
  Seconds(0.5);
  EXPECT_EQ(thin->CurrentHealth(), 7);
  ASSERT_FALSE(heard.steps.empty());
  for (const auto& s : heard.steps) EXPECT_GT(std::fabs(s.current.z - 25), 1.f) << "no step stops at the target";
}

TEST_F(Shots, PooledShotsAreReusedOnceTheirExplosionIsOver) {
  test::TempDir content{"shots"};
  std::filesystem::create_directories(content.Path() / "Kelmont/Sources");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // loader reads it.
  std::ofstream(content.Path() / "Kelmont/Sources/Shell.entity.json") << ProjectileJson("Rocket", 50, true, true);
  world.EmplaceService<platform::ResourceLoader>(content.Path());
  Make(R"({"name": "Resources", "components": [{"type": "ResourcesManager"}]})");

  Projectile* a = Kelmont::ResourcesManager::Get<Projectile>("Shell");
  ASSERT_NE(a, nullptr);
  a->Launch(Shot({0, 0, 0}, {0, 0, 5}));
  a->Deactivate();
  Projectile* b = Kelmont::ResourcesManager::Get<Projectile>("Shell");
  EXPECT_NE(b, a) << "still exploding";
  // By the end of this wait `a` is free again and `b`, never launched, is free as well, so the
  // pool has a choice and the older one wins.
  Seconds(1.1);
  EXPECT_EQ(Kelmont::ResourcesManager::Get<Projectile>("Shell"), a) << "the oldest ready one";
}

// The landing at 0.2 s starts the explosion, which ends at about 1.2 s: the checks at 0.5 s fall
// inside it and those at 1.5 s after it.
TEST_F(Shots, ALaunchRecordLivesWhileAnyoneHoldsItAndItsMemoryIsRecycledAfterwards) {
  Projectile* p = MakeProjectile("Projectile", 10, true, true);
  std::shared_ptr<LaunchData> held = Projectile::NewLaunchData();
  held->destination = {0, 0, 2};
  held->damage = 7;
  held->onDestinationReached = [](Projectile* shot, const LaunchData&) { shot->Deactivate(); };
  const LaunchData* record = held.get();
  p->Launch(held);
  Seconds(0.5);  // landed after 0.2 s, the explosion shows
  ASSERT_TRUE(p->IsExploding());
  EXPECT_EQ(p->CurrentLaunchData(), record) << "the shot keeps its record through the explosion";
  Seconds(1);
  ASSERT_TRUE(p->ReadyForReuse());
  EXPECT_EQ(p->CurrentLaunchData(), nullptr);
  EXPECT_EQ(held.use_count(), 1) << "the launcher's copy is the last";
  EXPECT_EQ(held->damage, 7) << "whole after the flight";
  // This record dies at the end of the line, so its memory is free too when `next` is asked for.
  // The test expects the block released last, `record`, to be handed out first.
  EXPECT_NE(Projectile::NewLaunchData().get(), record) << "a held record's memory is not handed out";

  held.reset();
  // The heap does not get it back: a plain allocation of the same size lands elsewhere, and
  // the next record takes it, blank.
  auto plain = std::make_shared<LaunchData>();
  auto next = Projectile::NewLaunchData();
  EXPECT_NE(plain.get(), record);
  EXPECT_EQ(next.get(), record);
  EXPECT_EQ(next->damage, 0);
  EXPECT_FALSE(next->onDestinationReached);
}

// The projectiles carry an explosion: 20 frames are 0.4 s, so one set off by a bad shot would
// still show and keep ReadyForReuse false. The last case has a usable destination, yet a target at
// an infinite position does not fall back to it.
TEST_F(Shots, BadShotsStayInThePoolAndTellNobody) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Entity* lost = Make(R"({"name": "Lost"})");
  lost->SetPosition({inf, 0, 0});
  const struct {
    const char* what;
    Vector3 from, to;
    Entity* target;
    bool none;
  } cases[] = {
      {"no record", {}, {}, nullptr, true},
      {"launch point not a number", {nan, 0, 0}, {0, 0, 5}, nullptr, false},
      {"destination not a number", {0, 0, 0}, {0, nan, 5}, nullptr, false},
      {"target out of the world", {0, 0, 0}, {0, 0, 5}, lost, false},
  };
  for (const auto& c : cases) {
    heard = {};
    Projectile* p = MakeProjectile("Bullet", 50, true, true);
    auto shot = c.none ? nullptr : Shot(c.from, c.to);
    if (shot) shot->target = c.target;
    p->Launch(shot);
    Frames(20);
    EXPECT_TRUE(p->ReadyForReuse()) << c.what;
    EXPECT_TRUE(heard.steps.empty()) << c.what;
    EXPECT_EQ(heard.arrivals, 0) << c.what;
    EXPECT_TRUE(p->GetEntity().Position().IsFinite()) << c.what;
  }
}

// A target that is gone before Launch leaves the record's destination, (5, 0, 0), as the aim. One
// destroyed after three of the ten ticks is remembered at its last place, (0, 0, 10).
TEST_F(Shots, ATargetGoneBeforeOrDuringTheFlightLeavesAPlaceToLand) {
  for (bool beforeLaunch : {true, false}) {
    heard = {};
    Entity* target = Make(R"({"name": "Target", "position": [0, 0, 10]})");
    Projectile* p = MakeProjectile("Projectile", 50);
    auto shot = Shot({0, 0, 0}, {5, 0, 0});
    shot->target = target;
    if (beforeLaunch) {
      target->Destroy();
      Frames(1);
    }
    p->Launch(shot);
    Frames(3);
    if (!beforeLaunch) {
      target->Destroy();
    }
    Frames(20);
    EXPECT_EQ(heard.arrivals, 1) << beforeLaunch;
    EXPECT_EQ(p->GetEntity().Position(), beforeLaunch ? Vector3(5, 0, 0) : Vector3(0, 0, 10))
        << (beforeLaunch ? "the destination" : "where the target was last");
  }
}

// The entity is switched off directly here, not through Deactivate, after three of the ten ticks;
// the record has to be dropped at once, before another frame runs.
TEST_F(Shots, AShotCutShortByDeactivationNeverArrivesAndTheNextStartsClean) {
  Projectile* p = MakeProjectile("Projectile", 50);
  auto first = Shot({0, 0, 0}, {0, 0, 10});
  p->Launch(first);
  Frames(3);
  p->GetEntity().SetActive(false);
  EXPECT_EQ(p->CurrentLaunchData(), nullptr);
  Frames(20);
  EXPECT_EQ(heard.arrivals, 0);

  heard = {};
  // `first` is still held here, so the two records cannot share an address and a late callback for
  // the old shot would show in `heard.records`.
  auto second = Shot({5, 0, 0}, {5, 0, 10});
  p->Launch(second);
  Frames(20);
  EXPECT_EQ(heard.arrivals, 1);
  ASSERT_FALSE(heard.steps.empty());
  EXPECT_EQ(heard.steps.front().current, Vector3(5, 0, 0));
  for (const LaunchData* r : heard.records) EXPECT_EQ(r, second.get());
}
