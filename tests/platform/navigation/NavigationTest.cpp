/*
 * Checks navigation by running a real world in small fixed steps: boxes are placed, the mesh is
 * built from them, and agents walk over it to the destinations they are given. A typical test
 * places its obstacles first, calls Rebuild, adds agents, sends them off and then steps the world,
 * because movement comes from the ticks and not from SetDestination. Tests compare positions on
 * the ground plane with a tolerance, and use exact equality where an agent must not move or turn
 * at all. Each test has its own world, so mesh, crowd and path counters start fresh.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/navigation/NavigationAgent.h"
#include "platform/navigation/NavigationMesh.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Collider.h"
#include "support/Frames.h"

using namespace platform;

namespace {

constexpr double kTick = 0.02;  // one frame, one fixed tick

// Height is dropped because the mesh surface may lie slightly off the true ground; the tests allow
// it 0.15. Where height matters it is checked on its own.
float Flat(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() {
    world.CreateScene("Test");
    // Centre at y -0.5 and height 1 put the top of the ground at y = 0. It spans -20..20 in x and
    // z, so every start or destination beyond that is off the mesh.
    Box("ground", {0, -0.5f, 0}, {40, 1, 40});
  }
  // `position` is the middle of the box, so one of height 2 needs y = 1 to stand on the ground.
  // Pass `scene` when the box has to go away with a particular scene.
  BoxCollider* Box(const char* name, Vector3 position, Vector3 size, Scene* scene = nullptr) {
    Entity* e = world.CreateEntity(name, nullptr, scene);
    e->SetPosition(position);
    auto* b = e->AddComponent<BoxCollider>();
    b->SetSize(size);
    return b;
  }
  // The entity is placed before the component is added, since an agent joins the mesh as it is
  // added, without waiting for a tick, and would otherwise join at the wrong place.
  NavigationAgent* Agent(Vector3 position) {
    Entity* e = world.CreateEntity("agent");
    e->SetPosition(position);
    return e->AddComponent<NavigationAgent>();
  }
  NavigationMesh& Mesh() { return world.Service<NavigationMesh>(); }
  /// Steps until the agent has stood still for a while, or `seconds` have gone.
  void WalkFor(double seconds) { test::StepFrames(world, static_cast<int>(seconds / kTick), kTick); }

  World world;
};

TEST_F(NavigationTest, WalksAroundAnObstacleToItsDestinationAndStops) {
  Box("wall", {0, 1, 0}, {2, 2, 12});  // x -1..1, z -6..6
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-6, 0, 0});
  ASSERT_TRUE(agent->SetDestination({6, 0, 0}));
  EXPECT_TRUE(agent->HasPath());
  float widest = 0;
  // 600 ticks are 12 s. The wall and speed checks run after every tick, because a look at the end
  // position alone would miss an agent that cut through the wall.
  for (int tick = 0; tick < 600; ++tick) {
    test::StepFrames(world, 1, kTick);
    Vector3 p = agent->GetEntity().Position();
    widest = std::max(widest, std::fabs(p.z));
    // Half the wall's size plus 0.4 on each axis, a little less than the half-metre agent radius
    // to leave room for mesh rounding. The corners are square here, so (1.3, 6.3) counts as inside
    // although it is about 0.42 from the corner itself.
    bool insideWall = std::fabs(p.x) < 1.f + 0.4f && std::fabs(p.z) < 6.f + 0.4f;
    ASSERT_FALSE(insideWall) << "tick " << tick << " at " << p.x << ", " << p.z;
    ASSERT_LE(agent->Velocity().Magnitude(), agent->Speed() + 1e-3f);
  }
  Vector3 end = agent->GetEntity().Position();
  // The wall ends at z = 6 and -6, so passing beyond 6 shows that a way round was taken; which end
  // is left open.
  EXPECT_GT(widest, 6.f) << "went round the end of the wall";
  EXPECT_LT(Flat(end, {6, 0, 0}), 0.2f);
  EXPECT_NEAR(end.y, 0.f, 0.15f);
  EXPECT_LT(agent->Velocity().Magnitude(), 1e-3f);
  WalkFor(1);
  EXPECT_LT(Flat(agent->GetEntity().Position(), end), 1e-3f) << "stays stopped";
}

TEST_F(NavigationTest, StopsAtItsStoppingDistance) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-8, 0, 0});
  agent->SetStoppingDistance(3);
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  WalkFor(10);
  float left = Flat(agent->GetEntity().Position(), {8, 0, 0});
  // The two bounds together place the stop between 2.5 and 3 short of the target, that is at x 5
  // to 5.5. The lower one catches an agent that ignores the setting and walks all the way.
  EXPECT_LE(left, 3.f);
  EXPECT_GT(left, 2.5f);
  EXPECT_LT(agent->Velocity().Magnitude(), 1e-3f);
}

TEST_F(NavigationTest, ADisabledAgentStopsAtOnceAndStartsAgainFromWhereItsEntityIs) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-8, 0, 0});
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  WalkFor(1.5);
  // The zero velocity expected below proves something only if the agent was really moving here.
  ASSERT_GT(agent->Velocity().Magnitude(), 2.f) << "walking";
  agent->SetEnabled(false);
  // Read after disabling and before any further tick, so the exact comparison below catches even
  // one leftover step.
  Vector3 stoppedAt = agent->GetEntity().Position();
  EXPECT_EQ(agent->Velocity(), Vector3::Zero());
  EXPECT_FALSE(agent->HasPath());
  WalkFor(1);
  EXPECT_EQ(agent->GetEntity().Position(), stoppedAt) << "no sliding on";
  EXPECT_FALSE(agent->SetDestination({8, 0, 0})) << "a disabled agent takes no destination";

  // Moved while disabled, to a place away from both the old path and the point where it stopped.
  // Enabling must start from here. It comes before SetDestination, which a disabled agent refuses.
  agent->GetEntity().SetPosition({0, 0, 8});
  agent->SetEnabled(true);
  EXPECT_LT(Flat(agent->GetEntity().Position(), {0, 0, 8}), 0.05f);
  ASSERT_TRUE(agent->SetDestination({0, 0, -8}));
  WalkFor(8);
  EXPECT_LT(Flat(agent->GetEntity().Position(), {0, 0, -8}), 0.2f);
}

TEST_F(NavigationTest, AnEntityMovedByOthersIsPickedUpWhereItNowStands) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-8, 0, 0});
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  WalkFor(0.5);
  // The entity is moved from outside while its agent is enabled and has a path. The agent must
  // take over the new place instead of pulling the entity back, and keep its destination.
  agent->GetEntity().SetPosition({0, 0, 10});
  WalkFor(0.1);
  Vector3 p = agent->GetEntity().Position();
  // Five ticks have passed, so the agent may already have walked a little from the new place;
  // hence the wide tolerance.
  EXPECT_LT(Flat(p, {0, 0, 10}), 1.f);
  WalkFor(10);
  EXPECT_LT(Flat(agent->GetEntity().Position(), {8, 0, 0}), 0.2f) << "still heading for its destination";
}

TEST_F(NavigationTest, ResetPathStopsTheWalk) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-8, 0, 0});
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  WalkFor(1);
  agent->ResetPath();
  EXPECT_FALSE(agent->HasPath());
  // Checked before the next tick: the velocity has to read zero as soon as the path is dropped.
  EXPECT_EQ(agent->Velocity(), Vector3::Zero());
  Vector3 at = agent->GetEntity().Position();
  WalkFor(1);
  EXPECT_LT(Flat(agent->GetEntity().Position(), at), 1e-3f);
}

TEST_F(NavigationTest, WalksAtItsSpeedAndTakesNewSettingsWhileWalking) {
  ASSERT_TRUE(Mesh().Rebuild());
  // The walk is 30 long. Four seconds at no more than 4, then 1, cover about 13 of it, so slowing
  // down for the arrival cannot disturb the speeds measured.
  auto* agent = Agent({-15, 0, 0});
  agent->SetSpeed(4);
  ASSERT_TRUE(agent->SetDestination({15, 0, 0}));
  WalkFor(2);
  EXPECT_NEAR(agent->Velocity().Magnitude(), 4.f, 0.05f);
  agent->SetSpeed(1);
  WalkFor(1);
  EXPECT_NEAR(agent->Velocity().Magnitude(), 1.f, 0.05f);
  Vector3 before = agent->GetEntity().Position();
  WalkFor(1);
  // Compares ground really covered with the speed set, as the reported velocity alone could be
  // right while the entity moves differently: 1 s at speed 1 is 1 unit.
  EXPECT_NEAR(Flat(agent->GetEntity().Position(), before), 1.f, 0.05f);
}

TEST_F(NavigationTest, TurnsItsEntityTowardItsVelocityAtItsAngularSpeedWhenAsked) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* turning = Agent({-8, 0, 4});
  auto* fixed = Agent({-8, 0, -4});
  // Serves as the control: it makes the same walk, 8 units to the side, and its rotation must come
  // out exactly as it was set.
  fixed->SetUpdateRotation(false);
  turning->SetAngularSpeed(90);
  // Both face -x and walk toward +x: half a turn to make.
  for (auto* a : {turning, fixed}) {
    a->GetEntity().SetRotation(Quaternion::Euler(0, -90, 0));
    ASSERT_TRUE(a->SetDestination(a->GetEntity().Position() + Vector3{16, 0, 0}));
  }
  Quaternion before = turning->GetEntity().Rotation();
  // The largest turn within a single tick. At 90 degrees per second and 0.02 s a tick may turn 1.8
  // degrees, so a snap to the new direction fails even if the final angle is right.
  float largestStep = 0;
  for (int tick = 0; tick < 50; ++tick) {
    Quaternion r = turning->GetEntity().Rotation();
    test::StepFrames(world, 1, kTick);
    largestStep = std::max(largestStep, Quaternion::Angle(r, turning->GetEntity().Rotation()));
  }
  EXPECT_LE(largestStep, 90.f * kTick + 0.01f);
  // 50 ticks are one second, so half of the 180 degree turn is done. The two seconds that follow
  // leave more than enough for the other half.
  EXPECT_NEAR(Quaternion::Angle(before, turning->GetEntity().Rotation()), 90.f, 1.f) << "a second at 90 deg/s";
  WalkFor(2);
  EXPECT_GT(Vector3::Dot(turning->GetEntity().Forward(), {1, 0, 0}), 0.99f);
  EXPECT_EQ(fixed->GetEntity().Rotation(), Quaternion::Euler(0, -90, 0));
}

TEST_F(NavigationTest, BadDestinationsAndPlacesLeaveTheAgentWhereItIs) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-8, 0, 0});
  struct Case { const char* what; Vector3 destination; };
  // Two finite points with no mesh near them and two that are not finite. The same agent is used
  // for all four, so a refused destination must not leave a path for the next case.
  for (const Case& c : {Case{"far off the mesh", {100, 0, 100}}, Case{"far below", {0, -50, 0}},
                        Case{"not a number", {NAN, 0, 0}}, Case{"infinite", {INFINITY, 0, 0}}}) {
    EXPECT_FALSE(agent->SetDestination(c.destination)) << c.what;
    EXPECT_FALSE(agent->HasPath()) << c.what;
  }
  WalkFor(1);
  EXPECT_LT(Flat(agent->GetEntity().Position(), {-8, 0, 0}), 1e-3f);

  // Far outside the ground, which ends at x = 20. Off the mesh an agent takes no destination, and
  // ticking must not drag its entity to the nearest mesh.
  auto* stranded = Agent({200, 0, 0});
  EXPECT_FALSE(stranded->IsOnMesh());
  EXPECT_FALSE(stranded->SetDestination({0, 0, 0}));
  WalkFor(0.5);
  EXPECT_EQ(stranded->GetEntity().Position(), (Vector3{200, 0, 0}));

  // An agent can be added at a place that is not a number. It stays off the mesh until its entity
  // gets a real position, and then joins during the ticks without being enabled again.
  auto* lost = Agent({NAN, 0, 0});
  EXPECT_FALSE(lost->SetDestination({0, 0, 0}));
  WalkFor(0.1);
  lost->GetEntity().SetPosition({0, 0, -8});
  WalkFor(0.1);
  EXPECT_TRUE(lost->IsOnMesh()) << "joins once it has a real place";

  // Zero, negative and NaN settings go to speed, radius and acceleration alike. What must hold is
  // that a destination is still accepted and the position stays finite; no particular speed is
  // expected.
  for (float bad : {0.f, -2.f, NAN}) {
    agent->SetSpeed(bad);
    agent->SetRadius(bad);
    agent->SetAcceleration(bad);
    ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
    WalkFor(0.2);
    EXPECT_TRUE(agent->GetEntity().Position().IsFinite());
  }
}

TEST_F(NavigationTest, MeshCarvesObstaclesButNotTheirTopsAndIgnoresMovingThings) {
  Box("crate", {0, 1, 0}, {4, 2, 4});
  Box("zone", {10, 1, 0}, {4, 2, 4})->SetIsTrigger(true);
  Entity* player = world.CreateEntity("player");
  player->SetPosition({-10, 0, 0});
  player->AddComponent<CharacterBody>()->SetCenter({0, 1, 0});
  Entity* unit = world.CreateEntity("unit");
  unit->SetPosition({0, 0, 10});
  unit->AddComponent<NavigationAgent>();
  // A collider on a child of an agent's entity belongs to something that moves, so it must not
  // carve the mesh. Around (0, 0, 10) a box of size 3 would reach from z 8.5 to 11.5, which is why
  // z = 8.5 is sampled below.
  Entity* body = world.CreateEntity("body", unit);
  body->AddComponent<BoxCollider>()->SetSize({3, 3, 3});
  ASSERT_TRUE(Mesh().Rebuild());

  Vector3 p;
  // Asked at the height of the crate's top, where the nearest surface would be the top itself if
  // it were walkable. The answer must lie on the ground, at least 2.4 from the middle: half the
  // crate plus 0.4.
  ASSERT_TRUE(Mesh().SamplePosition({0, 2, 0}, p));
  EXPECT_NEAR(p.y, 0.f, 0.15f) << "nothing walkable on top of the crate";
  EXPECT_TRUE(std::fabs(p.x) >= 2.4f || std::fabs(p.z) >= 2.4f) << "kept the agent radius off the crate";
  for (Vector3 free : {Vector3{10, 0, 0}, Vector3{-10, 0, 0}, Vector3{0, 0, 8.5f}}) {
    ASSERT_TRUE(Mesh().SamplePosition(free, p));
    EXPECT_LT(Flat(p, free), 0.05f) << free.x << ", " << free.z;
  }
}

TEST_F(NavigationTest, RebuildsWhenAScenesIsLoadedOrUnloaded) {
  world.SetBuildScenes({"Boot", "Walls"});
  world.SetSceneBuilder([this](Scene& scene) {
    // Built into the scene handed in, so that unloading the scene takes the wall with it.
    Box("wall", {0, 1, 0}, {2, 2, 30}, &scene);
    return true;
  });
  auto* agent = Agent({-8, 0, 0});
  Vector3 p;
  // Rebuild is not called anywhere in this test; the mesh has to come about, and follow the
  // scenes, by itself.
  ASSERT_TRUE(Mesh().SamplePosition({0, 0, 0}, p));
  EXPECT_LT(Flat(p, {0, 0, 0}), 0.05f);

  world.LoadScene("Walls", SceneLoadMode::Additive);
  test::StepFrames(world, 2, kTick);
  ASSERT_TRUE(Mesh().SamplePosition({0, 0, 0}, p));
  // The wall covers x -1..1 and is 30 long, so the nearest free point lies to its side, at least
  // the agent radius away from the face.
  EXPECT_GT(std::fabs(p.x), 1.4f) << "the loaded wall is carved out";
  EXPECT_TRUE(agent->IsOnMesh()) << "agents are put back on the new mesh";
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  // Exact, since putting the agent back on a new mesh must not shift its entity.
  EXPECT_EQ(agent->GetEntity().Position().x, -8.f);

  world.UnloadSceneAsync("Walls");
  test::StepFrames(world, 3, kTick);
  ASSERT_TRUE(Mesh().SamplePosition({0, 0, 0}, p));
  EXPECT_LT(Flat(p, {0, 0, 0}), 0.05f);
  EXPECT_TRUE(agent->HasPath()) << "the walk goes on over the new mesh";
  WalkFor(6);
  EXPECT_LT(Flat(agent->GetEntity().Position(), {8, 0, 0}), 0.2f);
}

TEST_F(NavigationTest, ANearDestinationMovesTheEndOfThePathAndTheAgentArrivesThere) {
  ASSERT_TRUE(Mesh().Rebuild());
  auto* agent = Agent({-8, 0, 0});
  ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
  WalkFor(1);
  // Later calls are compared with this count, to tell a moved path end from a full new plan, which
  // would give the same walk.
  int64_t plans = Mesh().PathPlans();
  // The game re-sends its units every tenth tick toward a target that has moved a little.
  Vector3 goal{8, 0, 0};
  for (int scan = 0; scan < 8; ++scan) {
    // Eight moves of 0.4 put the last goal at z = 3.2. That is far enough from the first
    // destination for the check below, which wants more than 3, to tell the two apart.
    goal = goal + Vector3{0, 0, 0.4f};
    ASSERT_TRUE(agent->SetDestination(goal));
    EXPECT_LT(Flat(agent->Destination(), goal), 0.01f) << "scan " << scan;
    EXPECT_TRUE(agent->HasPath());
    WalkFor(10 * kTick);
  }
  EXPECT_EQ(Mesh().PathPlans(), plans) << "moved the path end, no new plan";
  WalkFor(8);
  EXPECT_LT(Flat(agent->GetEntity().Position(), goal), 0.2f) << "arrived at the last point it was sent to";
  EXPECT_GT(Flat(agent->GetEntity().Position(), {8, 0, 0}), 3.f);
  EXPECT_LT(agent->Velocity().Magnitude(), 1e-3f);
}

TEST_F(NavigationTest, ANewDestinationBehindAnObstacleIsPlannedAroundIt) {
  Box("wall", {0, 1, 0}, {0.4f, 2, 12});  // x -0.2..0.2, z -6..6
  ASSERT_TRUE(Mesh().Rebuild());
  struct Case { const char* what; Vector3 first, second; };
  // In the second case the two points are only 1.9 apart in a straight line, but the wall lies
  // between them. Closeness alone must not lead to the cheap move of the path end.
  for (const Case& c : {Case{"far away", {-4, 0, 2}, {6, 0, 0}},
                        Case{"close by, across the wall", {-0.95f, 0, 0}, {0.95f, 0, 0}}}) {
    SCOPED_TRACE(c.what);
    auto* agent = Agent({-8, 0, 0});
    ASSERT_TRUE(agent->SetDestination(c.first));
    WalkFor(0.6);
    int64_t plans = Mesh().PathPlans();
    ASSERT_TRUE(agent->SetDestination(c.second));
    EXPECT_EQ(Mesh().PathPlans(), plans + 1) << "a full plan";
    for (int tick = 0; tick < 500; ++tick) {
      test::StepFrames(world, 1, kTick);
      Vector3 p = agent->GetEntity().Position();
      // Distance from the point to the wall's rectangle: how far it lies outside on each axis,
      // zero if it does not, then the hypotenuse. At (0.5, 6.4) the parts are 0.3 and 0.4, giving
      // 0.5.
      float offWall = std::hypot(std::max(std::fabs(p.x) - 0.2f, 0.f), std::max(std::fabs(p.z) - 6.f, 0.f));
      ASSERT_GT(offWall, 0.4f) << "tick " << tick << " at " << p.x << ", " << p.z;
    }
    EXPECT_LT(Flat(agent->GetEntity().Position(), c.second), 0.2f);
    // The next case starts at the same point, so this agent has to be gone first; the extra frame
    // lets the destruction go through.
    agent->GetEntity().Destroy();
    test::StepFrames(world, 1, kTick);
  }
}

TEST_F(NavigationTest, AStopOrDisableTakesEffectOnTheTickItIsGiven) {
  ASSERT_TRUE(Mesh().Rebuild());
  struct Case { const char* what; void (*stop)(NavigationAgent&); };
  for (const Case& c : {Case{"reset path", [](NavigationAgent& a) { a.ResetPath(); }},
                        Case{"disable", [](NavigationAgent& a) { a.SetEnabled(false); }}}) {
    SCOPED_TRACE(c.what);
    auto* agent = Agent({-8, 0, 0});
    // Walks beside the first one to show that stopping one agent does not hold up the others.
    auto* other = Agent({-8, 0, 3});
    ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
    ASSERT_TRUE(other->SetDestination({8, 0, 3}));
    WalkFor(1.5);
    ASSERT_GT(agent->Velocity().Magnitude(), 2.f) << "walking";
    c.stop(*agent);
    EXPECT_EQ(agent->Velocity(), Vector3::Zero());
    EXPECT_FALSE(agent->HasPath());
    Vector3 at = agent->GetEntity().Position();
    Vector3 otherAt = other->GetEntity().Position();
    test::StepFrames(world, 1, kTick);
    EXPECT_EQ(agent->GetEntity().Position(), at) << "not one more step";
    EXPECT_EQ(agent->Velocity(), Vector3::Zero());
    // More than 0.02 in one tick of 0.02 s means it is still going faster than 1 unit per second.
    EXPECT_GT(Flat(other->GetEntity().Position(), otherAt), 0.02f) << "the rest of the crowd walks on";
    for (auto* a : {agent, other}) a->GetEntity().Destroy();
    test::StepFrames(world, 1, kTick);
  }
}

TEST_F(NavigationTest, WalkersKeepClearOfStandingAndOncomingAgents) {
  ASSERT_TRUE(Mesh().Rebuild());
  struct Case { const char* what; bool otherWalks; };
  for (const Case& c : {Case{"a standing agent", false}, Case{"an oncoming agent", true}}) {
    SCOPED_TRACE(c.what);
    auto* walker = Agent({-6, 0, 0});
    auto* other = Agent(c.otherWalks ? Vector3{6, 0, 0} : Vector3{0, 0, 0});
    ASSERT_TRUE(walker->SetDestination({6, 0, 0}));
    if (c.otherWalks) {
      ASSERT_TRUE(other->SetDestination({-6, 0, 0}));
    }
    Vector3 standing = other->GetEntity().Position();
    float closest = INFINITY;
    for (int tick = 0; tick < 300; ++tick) {
      test::StepFrames(world, 1, kTick);
      // The smallest distance over all ticks, since the two meet midway and are far apart again by
      // the end. Two radii make 1.0; the limit of 0.85 allows a slight overlap.
      closest = std::min(closest, Flat(walker->GetEntity().Position(), other->GetEntity().Position()));
    }
    EXPECT_GT(closest, 0.85f) << "two half-metre radii barely touch";
    EXPECT_LT(Flat(walker->GetEntity().Position(), {6, 0, 0}), 0.3f);
    if (c.otherWalks)
      EXPECT_LT(Flat(other->GetEntity().Position(), {-6, 0, 0}), 0.3f);
    else
      EXPECT_EQ(other->GetEntity().Position(), standing) << "a standing agent is not shoved";
    for (auto* a : {walker, other}) a->GetEntity().Destroy();
    test::StepFrames(world, 1, kTick);
  }
}

TEST_F(NavigationTest, TwoThousandAgentsFitTheCrowdAndOneMoreThanTheCapacityStands) {
  ASSERT_TRUE(Mesh().Rebuild());
  LogCapture log;
  std::vector<NavigationAgent*> agents;
  // Rows of 45, 0.8 apart, from -18 to 17.2, so all stand on the ground. The last one, at (-2.8,
  // 17.2), ends an unfinished row and has free ground ahead of it.
  for (int i = 0; i < 2000; ++i) agents.push_back(Agent({-18.f + 0.8f * (i % 45), 0, -18.f + 0.8f * (i / 45)}));
  for (size_t i = 0; i < agents.size(); ++i) ASSERT_TRUE(agents[i]->IsOnMesh()) << "agent " << i;
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  ASSERT_TRUE(agents.back()->SetDestination({18, 0, 19}));
  WalkFor(0.5);
  EXPECT_GT(agents.back()->Velocity().Magnitude(), 0.5f);

  NavigationSettings small = Mesh().Settings();
  // The old agents are destroyed and one frame is run before new ones are added, so the three
  // below compete for just two places.
  small.maxAgents = 2;
  Mesh().SetSettings(small);
  for (auto* a : agents) a->GetEntity().Destroy();
  WalkFor(kTick);
  auto* first = Agent({-4, 0, 0});
  auto* second = Agent({0, 0, 0});
  auto* third = Agent({4, 0, 0});
  EXPECT_TRUE(first->IsOnMesh() && second->IsOnMesh());
  EXPECT_FALSE(third->IsOnMesh());
  // One message in all: the two that fit cause none, nor did the 2000 before them.
  EXPECT_EQ(log.Count(LogLevel::Error, "crowd is full"), 1u);
}

TEST_F(NavigationTest, AgentsLeavingFromAnywhereInTheListLeaveTheOthersWalking) {
  ASSERT_TRUE(Mesh().Rebuild());
  std::vector<NavigationAgent*> agents;
  for (int i = 0; i < 5; ++i) {
    agents.push_back(Agent({-8, 0, -8.f + 4.f * i}));
    ASSERT_TRUE(agents.back()->SetDestination({8, 0, -8.f + 4.f * i}));
  }
  WalkFor(0.5);
  // The middle one, then the one that took its place, then the first.
  for (int i : {1, 4, 0}) agents[i]->SetEnabled(false);
  EXPECT_EQ(Mesh().AgentCount(), 2u);
  ASSERT_TRUE(Mesh().Rebuild()) << "re-adds whoever is left";
  WalkFor(8);
  for (int i : {2, 3}) EXPECT_LT(Flat(agents[i]->GetEntity().Position(), {8, 0, -8.f + 4.f * i}), 0.2f) << i;
  // These had half a second of walking from x = -8 before they were disabled, and neither the
  // rebuild nor the ticks after it may carry them further.
  for (int i : {0, 1, 4}) EXPECT_LT(agents[i]->GetEntity().Position().x, -5.f) << i << " stood still";
  agents[4]->SetEnabled(true);
  EXPECT_EQ(Mesh().AgentCount(), 3u);
  // Needed again because disabling dropped the path.
  ASSERT_TRUE(agents[4]->SetDestination({8, 0, 8}));
  WalkFor(8);
  EXPECT_LT(Flat(agents[4]->GetEntity().Position(), {8, 0, 8}), 0.2f);
}

TEST_F(NavigationTest, AgentsReadTheirSettingsFromContent) {
  // Comes before Instantiate, so that the type name in the JSON can be turned into a component.
  RegisterPlatformComponents();
  EntityTemplate tree{"Test/Walker", "Walker.entity.json", Json::parse(R"({
    "name": "Walker", "components": [{"type": "NavigationAgent", "speed": 5, "angularSpeed": 240,
      "acceleration": 20, "stoppingDistance": 1.5, "radius": 0.3, "height": 1.8, "updateRotation": false}]})")};
  Entity* e = Instantiate(world, tree);
  ASSERT_TRUE(e);
  auto* agent = e->GetComponent<NavigationAgent>();
  ASSERT_TRUE(agent);
  // The numbers in the template all differ, so two settings read into each other's place would
  // show. Rotation is switched off there because agents turn their entity unless told otherwise.
  EXPECT_FLOAT_EQ(agent->Speed(), 5);
  EXPECT_FLOAT_EQ(agent->AngularSpeed(), 240);
  EXPECT_FLOAT_EQ(agent->Acceleration(), 20);
  EXPECT_FLOAT_EQ(agent->StoppingDistance(), 1.5f);
  EXPECT_FLOAT_EQ(agent->Radius(), 0.3f);
  EXPECT_FLOAT_EQ(agent->Height(), 1.8f);
  EXPECT_FALSE(agent->UpdateRotation());
  EXPECT_TRUE(agent->IsOnMesh());
}

}  // namespace
