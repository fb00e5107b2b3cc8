/*
 * Exercises sphere overlaps, raycasts, linecasts, closest points and world bounds on box, sphere
 * and capsule colliders. The fixture gives every test its own World with one scene, and its
 * helpers put colliders there by name, position and layer. Queries then go through the world's
 * PhysicsWorld service, and their results are compared with entity names, distances and normals
 * worked out from the shapes' sizes. Many tests change a transform, layer, size or active state
 * between two queries, so they also check that a query sees the change at once, with no simulation
 * step in between. The last test builds its colliders from JSON content instead of code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "platform/content/EntityTemplate.h"
#include "platform/content/Instantiate.h"
#include "platform/PlatformRegistration.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/Frames.h"

using namespace platform;

namespace {

// Three distinct layers, so a mask of one cannot match another. The content test writes 7 into its
// JSON and finds the entity again through kWalls, so those two must stay equal.
constexpr int kGround = 3, kUnits = 5, kWalls = 7;

class CollidersTest : public ::testing::Test {
 protected:
  CollidersTest() { world.CreateScene("Test"); }

  // Creates a separate entity for each collider, which lets a test tell colliders apart by entity
  // name. The layer defaults to kUnits here but to kWalls in AddBox, which matters as soon as a
  // test passes a mask.
  template <class T = SphereCollider>
  T* Add(const char* name, Vector3 position, int layer = kUnits) {
    Entity* e = world.CreateEntity(name);
    e->SetLayer(layer);
    e->SetPosition(position);
    return e->AddComponent<T>();
  }
  BoxCollider* AddBox(const char* name, Vector3 position, Vector3 size, int layer = kWalls) {
    auto* b = Add<BoxCollider>(name, position, layer);
    b->SetSize(size);
    return b;
  }
  // Runs the query and reduces the result to a set of names, so the order of the hits does not
  // matter. Entities that share a name, or two colliders on one entity, collapse into one entry; a
  // test that has to count colliders calls OverlapSphere itself.
  std::set<std::string> Overlap(Vector3 c, float r, LayerMask mask = kAllLayers,
                                QueryTriggers t = QueryTriggers::Include) {
    // Room for 32 hits, more than the scenes of these tests hold. Past that number the result
    // would be cut short by the span's size.
    std::array<Collider*, 32> buffer{};
    int n = Physics().OverlapSphere(c, r, buffer, mask, t);
    std::set<std::string> names;
    for (int i = 0; i < n; ++i) names.insert(buffer[i]->GetEntity().Name());
    return names;
  }
  PhysicsWorld& Physics() { return world.Service<PhysicsWorld>(); }

  World world;
};

using Names = std::set<std::string>;

// All three entities stand within 1 of the origin, so only the mask decides what is found. Mask 0
// selects nothing, and Bit(kUnits + 1) is layer 6, on which no entity stands.
TEST_F(CollidersTest, OverlapKeepsToTheLayersOfTheMask) {
  Add("ground", {0, 0, 0}, kGround);
  Add("unit", {0.5f, 0, 0}, kUnits);
  Add("wall", {0, 0, 0.5f}, kWalls);
  struct Case { LayerMask mask; Names expected; };
  for (const Case& c : {Case{LayerTable::Bit(kUnits), {"unit"}},
                        Case{LayerTable::Bit(kGround) | LayerTable::Bit(kWalls), {"ground", "wall"}},
                        Case{0, {}},
                        Case{LayerTable::Bit(kUnits + 1), {}},
                        Case{kAllLayers, {"ground", "unit", "wall"}}})
    EXPECT_EQ(Overlap({0, 0, 0}, 1, c.mask), c.expected) << std::hex << c.mask;
}

TEST_F(CollidersTest, OverlapFollowsLayerChangesOfTheEntity) {
  auto* unit = Add("unit", {0, 0, 0}, kUnits);
  // The collider already exists when its entity changes layer, so a layer remembered from the time
  // of creation would fail both checks below.
  unit->GetEntity().SetLayer(kWalls);
  EXPECT_EQ(Overlap({0, 0, 0}, 1, LayerTable::Bit(kUnits)), Names{});
  EXPECT_EQ(Overlap({0, 0, 0}, 1, LayerTable::Bit(kWalls)), Names{"unit"});
}

TEST_F(CollidersTest, OverlapMeasuresToTheShapeNotItsCentre) {
  AddBox("long wall", {0, 0, 0}, {20, 2, 1});
  // 9 along the wall and 1 off its face: far from the centre, close to the surface.
  EXPECT_EQ(Overlap({9, 0, 1.4f}, 1), Names{"long wall"});
  // The wall's face is at z = 0.5, half its depth of 1. A centre at z = 1.4 is 0.9 away and within
  // the radius of 1, while 1.6 is 1.1 away and misses.
  EXPECT_EQ(Overlap({9, 0, 1.6f}, 1), Names{});
  // Near a corner of the box's bounding box but outside a rotated box's shape.
  auto* diamond = AddBox("diamond", {10, 0, 10}, {2, 2, 2});
  // Turned by 45 degrees, the box reaches 1.41 along x and z, but its faces look along the
  // diagonals at a distance of 1. The point offset by (1.3, 1.3) is 1.84 out along the diagonal,
  // so 0.84 off the face though still inside the bounding box. The one offset by (0.6, 0.6) is
  // only 0.85 out and lies inside the shape.
  diamond->GetEntity().SetRotation(Quaternion::Euler(0, 45, 0));
  EXPECT_EQ(Overlap({11.3f, 0, 11.3f}, 0.2f), Names{});
  EXPECT_EQ(Overlap({10.6f, 0, 10.6f}, 0.2f), Names{"diamond"});
}

TEST_F(CollidersTest, TriggersAreIncludedOrIgnoredPerQuery) {
  auto* zone = AddBox("zone", {5, 0, 0}, {1, 4, 4});
  zone->SetIsTrigger(true);
  AddBox("wall", {10, 0, 0}, {1, 4, 4});
  // The sphere reaches from x = -1 to 11, so it touches both the zone at 4.5 to 5.5 and the wall
  // at 9.5 to 10.5. Only the trigger setting separates the two results.
  EXPECT_EQ(Overlap({5, 0, 0}, 6, kAllLayers, QueryTriggers::Include), (Names{"zone", "wall"}));
  EXPECT_EQ(Overlap({5, 0, 0}, 6, kAllLayers, QueryTriggers::Ignore), Names{"wall"});

  RaycastHit hit;
  ASSERT_TRUE(Physics().Raycast({0, 0, 0}, {1, 0, 0}, 50, kAllLayers, QueryTriggers::Include, hit));
  EXPECT_EQ(hit.entity->Name(), "zone");
  // The same ray now has to go on through the nearer trigger at 4.5 and report the wall behind it,
  // not give up at the first thing it meets.
  ASSERT_TRUE(Physics().Raycast({0, 0, 0}, {1, 0, 0}, 50, kAllLayers, QueryTriggers::Ignore, hit));
  EXPECT_EQ(hit.entity->Name(), "wall");

  zone->SetIsTrigger(false);
  EXPECT_EQ(Overlap({5, 0, 0}, 1, kAllLayers, QueryTriggers::Ignore), Names{"zone"});
}

// Covers three ways of being switched off: the collider itself, its entity, and a parent of its
// entity. The child's own collider and entity stay switched on, so only the parent's state hides
// it.
TEST_F(CollidersTest, DisabledCollidersAndInactiveEntitiesAreNeverFound) {
  auto* disabled = Add("disabled", {0, 0, 0});
  auto* inactive = Add("inactive", {0, 0, 0});
  Entity* parent = world.CreateEntity("parent");
  auto* child = Add("child", {0, 0, 0});
  child->GetEntity().SetParent(parent);
  disabled->SetEnabled(false);
  inactive->GetEntity().SetActive(false);
  parent->SetActive(false);

  RaycastHit hit;
  EXPECT_EQ(Overlap({0, 0, 0}, 2), Names{});
  EXPECT_FALSE(Physics().Raycast({-5, 0, 0}, {1, 0, 0}, 10, kAllLayers, QueryTriggers::Include, hit));

  // Moving while switched off and coming back: found where it now is.
  disabled->GetEntity().SetPosition({20, 0, 0});
  disabled->SetEnabled(true);
  inactive->GetEntity().SetActive(true);
  parent->SetActive(true);
  EXPECT_EQ(Overlap({0, 0, 0}, 2), (Names{"inactive", "child"}));
  EXPECT_EQ(Overlap({20, 0, 0}, 1), Names{"disabled"});

  child->GetEntity().Destroy();
  // The query comes after the flush, so this test says nothing about what is found between Destroy
  // and FlushDestroyed.
  world.FlushDestroyed();
  EXPECT_EQ(Overlap({0, 0, 0}, 2), Names{"inactive"});
}

TEST_F(CollidersTest, FixedBufferTakesWhatFitsAndNeverMore) {
  // The fifteen units stand at x = 0 to 1.4, all within the radius of 3, so there are more matches
  // than the span has room for.
  for (int i = 0; i < 15; ++i) Add("unit", {static_cast<float>(i) * 0.1f, 0, 0});
  Add("far", {50, 0, 0});
  // One element more than the span handed to the query. The eleventh stays null and shows whether
  // anything was written past the end.
  std::array<Collider*, 11> buffer{};
  std::span<Collider*> ten(buffer.data(), 10);
  ASSERT_EQ(Physics().OverlapSphere({0, 0, 0}, 3, ten), 10);
  // Ten distinct pointers prove that no collider was reported twice to fill the span.
  std::set<Collider*> distinct(buffer.begin(), buffer.begin() + 10);
  EXPECT_EQ(distinct.size(), 10u);
  for (Collider* c : distinct) EXPECT_EQ(c->GetEntity().Name(), "unit");
  EXPECT_EQ(buffer[10], nullptr) << "nothing written past the span";
  EXPECT_EQ(Physics().OverlapSphere({0, 0, 0}, 3, std::span<Collider*>{}), 0);
}

TEST_F(CollidersTest, QueriesSeeTheCurrentTransformOfEntityAndParents) {
  Entity* carrier = world.CreateEntity("carrier");
  auto* box = AddBox("box", {0, 0, 0}, {1, 1, 1});
  box->GetEntity().SetParent(carrier);
  EXPECT_EQ(Overlap({0, 0, 0}, 0.1f), Names{"box"});

  carrier->SetPosition({30, 0, 0});
  EXPECT_EQ(Overlap({0, 0, 0}, 0.1f), Names{});
  EXPECT_EQ(Overlap({30, 0, 0}, 0.1f), Names{"box"});

  // Ten times as long in x, the box spans 25 to 35 around the carrier at 30. That puts the point
  // at 34.5 inside it and makes the ray coming from x = 50 stop at 35.
  carrier->SetLocalScale({10, 1, 1});
  EXPECT_EQ(Overlap({34.5f, 0, 0}, 0.1f), Names{"box"});
  RaycastHit hit;
  ASSERT_TRUE(Physics().Raycast({50, 0, 0}, {-1, 0, 0}, 100, kAllLayers, QueryTriggers::Include, hit));
  EXPECT_NEAR(hit.point.x, 35.f, 1e-3f);

  // Half of the new depth is 1.5, so z = 1.4 is now inside; with the former half depth of 0.5 the
  // small sphere would miss.
  box->SetSize({1, 1, 3});
  EXPECT_EQ(Overlap({30, 0, 1.4f}, 0.05f), Names{"box"});
}

// The boxes cover x = 4.5 to 5.5, 9.5 to 10.5 and 14.5 to 15.5. From 0 the first face is 4.5 away,
// and from 20 the face of "c" at 15.5 is also 4.5 away, with its normal turned to the other side.
// The line that ends at x = 4 stops half a unit short of "a", and the one at y = 3 passes above
// all three.
TEST_F(CollidersTest, LinecastReportsTheNearestHitFromEitherEnd) {
  AddBox("a", {5, 0, 0}, {1, 1, 1});
  AddBox("b", {10, 0, 0}, {1, 1, 1}, kUnits);
  AddBox("c", {15, 0, 0}, {1, 1, 1});
  struct Case { Vector3 from, to; LayerMask mask; const char* expected; float distance; Vector3 normal; };
  for (const Case& c : {Case{{0, 0, 0}, {20, 0, 0}, kAllLayers, "a", 4.5f, {-1, 0, 0}},
                        Case{{20, 0, 0}, {0, 0, 0}, kAllLayers, "c", 4.5f, {1, 0, 0}},
                        Case{{0, 0, 0}, {20, 0, 0}, LayerTable::Bit(kUnits), "b", 9.5f, {-1, 0, 0}},
                        Case{{7, 0, 0}, {20, 0, 0}, kAllLayers, "b", 2.5f, {-1, 0, 0}},
                        Case{{0, 0, 0}, {4, 0, 0}, kAllLayers, nullptr, 0, {}},
                        Case{{0, 0, 0}, {20, 0, 0}, 0, nullptr, 0, {}},
                        Case{{0, 3, 0}, {20, 3, 0}, kAllLayers, nullptr, 0, {}}}) {
    // A new hit for each case, so values from an earlier case cannot satisfy the checks of a later
    // one.
    RaycastHit hit;
    bool found = Physics().Linecast(c.from, c.to, c.mask, QueryTriggers::Include, hit);
    ASSERT_EQ(found, c.expected != nullptr) << c.from.x << " -> " << c.to.x;
    if (!found) continue;
    EXPECT_EQ(hit.entity->Name(), c.expected);
    EXPECT_EQ(hit.entity, &hit.collider->GetEntity());
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(hit.point, c.from), c.distance, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0.f, 1e-3f);
  }
}

TEST_F(CollidersTest, RaysMeetEachShapeAtItsSurface) {
  auto* sphere = Add<SphereCollider>("sphere", {0, 0, 10});
  // Radius 2 puts the near surface at z = 8. A ray raised by 1 meets the sphere sqrt(4 - 1) = 1.73
  // before its centre plane, hence 10 - sqrt(3), and the normal is (0, 1, -sqrt(3)) divided by the
  // radius.
  sphere->SetRadius(2);
  auto* lying = Add<CapsuleCollider>("lying capsule", {10, 0, 0});
  lying->SetRadius(0.5f);
  // The height includes both caps, so the lying capsule spans x = 8 to 12. The ray from x = 20
  // meets the cap after 8, and the one from y = 5 meets the side at y = 0.5 after 4.5.
  lying->SetHeight(4);
  lying->GetEntity().SetRotation(Quaternion::Euler(0, 0, 90));  // its length along world x
  auto* box = AddBox("turned box", {0, 0, -10}, {2, 2, 2});
  box->GetEntity().SetRotation(Quaternion::Euler(0, 45, 0));
  const float s2 = std::sqrt(2.f), h = std::sqrt(0.5f);
  struct Case { const char* what; Vector3 origin, direction; float distance; Vector3 normal; };
  for (const Case& c : {Case{"sphere", {0, 0, 0}, {0, 0, 1}, 8, {0, 0, -1}},
                        Case{"sphere off centre", {0, 1, 0}, {0, 0, 1}, 10 - std::sqrt(3.f), {0, 0.5f, -std::sqrt(3.f) / 2}},
                        Case{"capsule side", {10, 5, 0}, {0, -1, 0}, 4.5f, {0, 1, 0}},
                        Case{"capsule cap", {20, 0, 0}, {-1, 0, 0}, 8, {1, 0, 0}},
                        Case{"turned box edge", {0, 0, 0}, {0, 0, -1}, 10 - s2, {h, 0, h}}}) {
    RaycastHit hit;
    ASSERT_TRUE(Physics().Raycast(c.origin, c.direction, 30, kAllLayers, QueryTriggers::Include, hit)) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    // The expected normal {h, 0, h} also serves as the mark of the edge case. The exact comparison
    // works because the table holds copies of this same h.
    if (c.normal != Vector3{h, 0, h}) {  // an edge: either face's normal will do
      EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0.f, 1e-3f) << c.what;
    }
  }
}

// The ray starts at the centre of a box that reaches to x = 2. That box may be reported neither at
// distance 0 nor at its far side, so the first hit is "next", whose face is at 4.5.
TEST_F(CollidersTest, ARayStartingInsideAColliderPassesOutOfIt) {
  AddBox("around", {0, 0, 0}, {4, 4, 4});
  AddBox("next", {5, 0, 0}, {1, 1, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics().Raycast({0, 0, 0}, {1, 0, 0}, 10, kAllLayers, QueryTriggers::Include, hit));
  EXPECT_EQ(hit.entity->Name(), "next");
}

TEST_F(CollidersTest, RaycastStopsAtItsMaximumDistance) {
  AddBox("a", {5, 0, 0}, {1, 1, 1});
  RaycastHit hit;
  // The face is at x = 4.5, so limits of 4.4 and 4.6 lie just either side of it. If the
  // direction's length of 2 stretched the limit, 4.4 would reach 8.8 and hit.
  EXPECT_FALSE(Physics().Raycast({0, 0, 0}, {2, 0, 0}, 4.4f, kAllLayers, QueryTriggers::Include, hit));
  EXPECT_TRUE(Physics().Raycast({0, 0, 0}, {2, 0, 0}, 4.6f, kAllLayers, QueryTriggers::Include, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << "the direction's length does not scale the distance";
  // An infinite distance is a valid limit for a ray, whereas an infinite overlap radius finds
  // nothing, as the bad input test shows.
  EXPECT_TRUE(Physics().Raycast({0, 0, 0}, {1, 0, 0}, INFINITY, kAllLayers, QueryTriggers::Include, hit));
}

TEST_F(CollidersTest, BadInputFindsNothingAndBreaksNothing) {
  auto* box = AddBox("box", {0, 0, 0}, {2, 2, 2});
  const float nan = NAN, inf = INFINITY;
  EXPECT_EQ(Overlap({nan, 0, 0}, 1), Names{});
  EXPECT_EQ(Overlap({0, 0, 0}, nan), Names{});
  EXPECT_EQ(Overlap({0, 0, 0}, inf), Names{});
  EXPECT_EQ(Overlap({0, 0, 0}, -1), Names{});
  EXPECT_EQ(Overlap({inf, 0, 0}, 1), Names{});
  RaycastHit hit;
  struct Ray { Vector3 origin, direction; float distance; };
  // With good values, a ray from x = -5 along +x would hit the box after 4. Each case spoils one
  // value of that ray, so the miss comes from that value alone. A direction as short as 1e-7
  // counts as no direction at all.
  for (const Ray& r : {Ray{{-5, 0, 0}, {0, 0, 0}, 10}, Ray{{-5, 0, 0}, {1e-7f, 0, 0}, 10},
                       Ray{{nan, 0, 0}, {1, 0, 0}, 10}, Ray{{-5, 0, 0}, {nan, 0, 0}, 10},
                       Ray{{-5, 0, 0}, {1, 0, 0}, nan}, Ray{{-5, 0, 0}, {1, 0, 0}, -3},
                       Ray{{-inf, 0, 0}, {1, 0, 0}, 10}})
    EXPECT_FALSE(Physics().Raycast(r.origin, r.direction, r.distance, kAllLayers, QueryTriggers::Include, hit));
  // Equal ends leave no direction to follow, and a NaN in the end point spoils the direction in
  // the same way.
  EXPECT_FALSE(Physics().Linecast({-5, 0, 0}, {-5, 0, 0}, kAllLayers, QueryTriggers::Include, hit));
  EXPECT_FALSE(Physics().Linecast({-5, 0, 0}, {nan, 0, 0}, kAllLayers, QueryTriggers::Include, hit));

  // An entity sent to a non-finite place is found nowhere until it has a real place again.
  box->GetEntity().SetPosition({nan, 0, 0});
  EXPECT_EQ(Overlap({0, 0, 0}, 100), Names{});
  box->GetEntity().SetPosition({1, 0, 0});
  EXPECT_EQ(Overlap({0, 0, 0}, 0.1f), Names{"box"});

  // Zero and negative sizes: a point-like box, and a negative size counts by its length.
  box->SetSize({0, 0, 0});
  EXPECT_EQ(box->ClosestPoint({5, 0, 0}), (Vector3{1, 0, 0}));
  // A length of 2 gives half a size of 1 on each side, so the face is at x = 2 with the centre at
  // 1. The overlap from 2.05 is then 0.05 away and within its radius of 0.1.
  box->SetSize({-2, -2, -2});
  EXPECT_EQ(box->ClosestPoint({5, 0, 0}), (Vector3{2, 0, 0}));
  EXPECT_EQ(Overlap({2.05f, 0, 0}, 0.1f), Names{"box"});
}

TEST_F(CollidersTest, ClosestPointOfEachShapeInsideAndOutside) {
  const float s2 = std::sqrt(2.f);
  enum Shape { Box, Sphere, Capsule };
  struct Case {
    const char* what;
    Shape shape;
    Vector3 position, euler, scale, center;
    float a;       // box: cube size; sphere and capsule: radius
    float height;  // capsule
    CapsuleAxis axis;
    Vector3 query, expected;
  };
  const Vector3 one{1, 1, 1}, zero{};
  const CapsuleAxis Y = CapsuleAxis::Y, X = CapsuleAxis::X;
  // Some of the values worked out: "scaled box" ends at 10 + 1 x 3 = 13. In "offset centre on a
  // rotated box" the turn about z carries the centre (0, 1, 0) to (-1, 0, 0), and half a size of
  // 0.5 beyond that is -1.5. "scaled capsule" doubles its height of 2 to 4, so its tip is at 2.
  // "sphere scales by its largest axis" is asked along x, whose own scale is 1, and still answers
  // 3.
  const Case cases[] = {
      {"box outside", Box, zero, zero, one, zero, 2, 0, Y, {5, 0.5f, 0}, {1, 0.5f, 0}},
      {"box inside is the point", Box, zero, zero, one, zero, 2, 0, Y, {0.5f, 0.2f, -0.9f}, {0.5f, 0.2f, -0.9f}},
      {"box beyond a corner", Box, zero, zero, one, zero, 2, 0, Y, {3, 3, 3}, {1, 1, 1}},
      {"rotated box", Box, zero, {0, 45, 0}, one, zero, 2, 0, Y, {5, 0, 0}, {s2, 0, 0}},
      {"scaled box", Box, {10, 0, 0}, zero, {3, 1, 1}, zero, 2, 0, Y, {20, 0, 0}, {13, 0, 0}},
      {"offset centre on a rotated box", Box, zero, {0, 0, 90}, one, {0, 1, 0}, 1, 0, Y, {-5, 0, 0}, {-1.5f, 0, 0}},
      {"sphere outside", Sphere, {1, 0, 0}, zero, one, zero, 1, 0, Y, {4, 0, 0}, {2, 0, 0}},
      {"sphere inside is the point", Sphere, {1, 0, 0}, zero, one, zero, 1, 0, Y, {1.2f, 0.3f, 0}, {1.2f, 0.3f, 0}},
      {"sphere scales by its largest axis", Sphere, zero, zero, {1, 3, 1}, zero, 1, 0, Y, {10, 0, 0}, {3, 0, 0}},
      {"capsule side", Capsule, zero, zero, one, zero, 0.5f, 3, Y, {3, 1, 0}, {0.5f, 1, 0}},
      {"capsule cap", Capsule, zero, zero, one, zero, 0.5f, 3, Y, {0, 5, 0}, {0, 1.5f, 0}},
      {"capsule inside is the point", Capsule, zero, zero, one, zero, 0.5f, 3, Y, {0.2f, 1.2f, 0}, {0.2f, 1.2f, 0}},
      {"rotated capsule along x", Capsule, zero, {0, 90, 0}, one, zero, 0.5f, 3, X, {0, 0, -5}, {0, 0, -1.5f}},
      {"scaled capsule", Capsule, zero, zero, {1, 2, 1}, zero, 0.5f, 2, Y, {0, 10, 0}, {0, 2, 0}},
  };
  for (const Case& c : cases) {
    Entity* e = world.CreateEntity(c.what);
    e->SetPosition(c.position);
    e->SetRotation(Quaternion::Euler(c.euler));
    e->SetLocalScale(c.scale);
    Collider* collider = nullptr;
    if (c.shape == Box) {
      auto* b = e->AddComponent<BoxCollider>();
      b->SetSize({c.a, c.a, c.a});
      collider = b;
    } else if (c.shape == Sphere) {
      auto* s = e->AddComponent<SphereCollider>();
      s->SetRadius(c.a);
      collider = s;
    } else {
      auto* k = e->AddComponent<CapsuleCollider>();
      k->SetRadius(c.a);
      k->SetHeight(c.height);
      k->SetDirection(c.axis);
      collider = k;
    }
    collider->SetCenter(c.center);
    Vector3 p = collider->ClosestPoint(c.query);
    // Compared by distance with a small tolerance, since rotated cases do not come out exact in
    // floating point.
    EXPECT_NEAR(Vector3::Distance(p, c.expected), 0.f, 1e-4f)
        << c.what << ": got " << p.x << ", " << p.y << ", " << p.z;
    e->SetActive(false);
  }
}

TEST_F(CollidersTest, WorldBoundsFollowRotationAndScale) {
  auto* box = AddBox("box", {1, 2, 3}, {2, 2, 2});
  box->GetEntity().SetRotation(Quaternion::Euler(0, 45, 0));
  Bounds b = box->WorldBounds();
  const float s2 = std::sqrt(2.f);
  EXPECT_EQ(b.center, (Vector3{1, 2, 3}));
  // Each half side of 1 contributes cos 45 + sin 45 = 1.41 along x and z, while y is the axis of
  // the turn and keeps 1.
  EXPECT_NEAR(Vector3::Distance(b.extents, {s2, 1, s2}), 0.f, 1e-5f);

  auto* capsule = Add<CapsuleCollider>("capsule", {0, 0, 0});
  capsule->SetCenter({0, 1, 0});
  // Only x is scaled, yet z is expected to grow to 1 as well: the radius takes the larger of the
  // two scales across the capsule and stays round.
  capsule->GetEntity().SetLocalScale({2, 1, 1});
  b = capsule->WorldBounds();
  EXPECT_EQ(b.center, (Vector3{0, 1, 0}));
  EXPECT_EQ(b.extents, (Vector3{1, 1, 1})) << "radius 0.5 x 2 across, height 2 stays";
}

TEST_F(CollidersTest, CollidersReadTheirSettingsFromContent) {
  // Comes before Instantiate, which has to turn the type names in the JSON into components.
  RegisterPlatformComponents();
  EntityTemplate tree{"Test/Crate", "Crate.entity.json", Json::parse(R"({
    "name": "Crate", "layer": 7, "position": [4, 0, 0],
    "components": [
      {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [2, 1, 2], "isTrigger": true},
      {"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": 2, "enabled": false},
      {"type": "SphereCollider", "radius": 1.5}
    ]})")};
  Entity* e = Instantiate(world, tree);
  ASSERT_TRUE(e);
  auto* box = e->GetComponent<BoxCollider>();
  auto* capsule = e->GetComponent<CapsuleCollider>();
  auto* sphere = e->GetComponent<SphereCollider>();
  ASSERT_TRUE(box && capsule && sphere);
  EXPECT_EQ(box->Center(), (Vector3{0, 0.5f, 0}));
  EXPECT_EQ(box->Size(), (Vector3{2, 1, 2}));
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_FLOAT_EQ(capsule->Radius(), 0.25f);
  EXPECT_FLOAT_EQ(capsule->Height(), 3.f);
  EXPECT_EQ(capsule->Direction(), CapsuleAxis::Z);
  EXPECT_FALSE(capsule->Enabled());
  EXPECT_FLOAT_EQ(sphere->Radius(), 1.5f);
  // Inside the raised trigger box, outside the sphere.
  EXPECT_EQ(Overlap({4.95f, 0.9f, 0.9f}, 0.01f, LayerTable::Bit(kWalls)), Names{"Crate"});
  // The three colliders share one entity name, so the check above cannot tell which of them was
  // touched. Ignoring triggers empties the result, which shows it was the box: the point is 1.59
  // from the sphere's centre, beyond its radius of 1.5, and the capsule is disabled.
  EXPECT_EQ(Overlap({4.95f, 0.9f, 0.9f}, 0.01f, LayerTable::Bit(kWalls), QueryTriggers::Ignore), Names{});
}

}  // namespace
