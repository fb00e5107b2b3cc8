// How the query index follows the field: early stop, changes seen at once, a fixed order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

using namespace platform;

namespace {

// Layer numbers, turned into masks with LayerTable::Bit. That units come below walls matters to
// the order test, where lower layers are returned first.
constexpr int kUnits = 5, kWalls = 7, kOther = 9;

// Works without ticking the world: changes are made and queries asked directly, so a result that
// is right only after a step would fail.
class ColliderIndexTest : public ::testing::Test {
 protected:
  ColliderIndexTest() { world.CreateScene("Test"); }

  // Layer and position are set before the collider is added, so it registers with its final
  // values. The sphere has a radius of 0.5, which the expected distances below rely on.
  SphereCollider* Add(const std::string& name, Vector3 position, int layer = kUnits) {
    Entity* e = world.CreateEntity(name);
    e->SetLayer(layer);
    e->SetPosition(position);
    return e->AddComponent<SphereCollider>();
  }
  // Keeps the order in which the query filled the buffer, since several tests compare order as
  // well as content. `size` caps the number of results, so a longer list would be cut off without
  // notice.
  std::vector<std::string> Overlap(Vector3 c, float r, LayerMask mask = kAllLayers, size_t size = 32) {
    std::vector<Collider*> buffer(size, nullptr);
    int n = Physics().OverlapSphere(c, r, buffer, mask);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(buffer[i]->GetEntity().Name());
    return names;
  }
  // An empty string stands for no hit; the hit is read only when the query reports one. Triggers
  // count as hits here.
  std::string RayHit(Vector3 from, Vector3 to, LayerMask mask = kAllLayers) {
    RaycastHit hit;
    return Physics().Linecast(from, to, mask, QueryTriggers::Include, hit) ? hit.entity->Name() : "";
  }
  PhysicsWorld& Physics() { return world.Service<PhysicsWorld>(); }

  World world;
};

using Names = std::vector<std::string>;

TEST_F(ColliderIndexTest, AFullBufferEndsTheWalkWithTheFirstInOrder) {
  // One cell, so the order is registration order; the first ten are the ones returned.
  for (int i = 0; i < 15; ++i) Add("u" + std::to_string(i), {0.1f * static_cast<float>(i), 0, 0});
  // One element more than the span passed below. The last stays null unless the query writes
  // beyond the ten it was given.
  std::array<Collider*, 11> buffer{};
  ASSERT_EQ(Physics().OverlapSphere({0, 0, 0}, 3, std::span<Collider*>(buffer.data(), 10)), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buffer[i]->GetEntity().Name(), "u" + std::to_string(i));
  EXPECT_EQ(buffer[10], nullptr) << "nothing written past the span";
}

TEST_F(ColliderIndexTest, EveryChangeIsSeenByTheVeryNextQuery) {
  auto* c = Add("c", {0, 0, 0});
  Entity& e = c->GetEntity();
  // The steps run in order on one collider and build on each other, so a step that changes nothing
  // asks again about the state left by the one before. Moving or removing a step changes what the
  // later ones mean.
  struct Step { const char* what; void (*change)(SphereCollider&); Vector3 at; LayerMask mask; bool found; };
  const Step steps[] = {
      {"registered, never moved", [](SphereCollider&) {}, {0, 0, 0}, LayerTable::Bit(kUnits), true},
      {"moved far: not where it was", [](SphereCollider& k) { k.GetEntity().SetPosition({60, 0, 60}); }, {0, 0, 0},
       LayerTable::Bit(kUnits), false},
      {"moved far: where it is", [](SphereCollider&) {}, {60, 0, 60}, LayerTable::Bit(kUnits), true},
      {"disabled", [](SphereCollider& k) { k.SetEnabled(false); }, {60, 0, 60}, kAllLayers, false},
      {"enabled again", [](SphereCollider& k) { k.SetEnabled(true); }, {60, 0, 60}, LayerTable::Bit(kUnits), true},
      {"left its layer", [](SphereCollider& k) { k.GetEntity().SetLayer(kOther); }, {60, 0, 60},
       LayerTable::Bit(kUnits), false},
      {"found on its new layer", [](SphereCollider&) {}, {60, 0, 60}, LayerTable::Bit(kOther), true},
      {"back to the first layer", [](SphereCollider& k) { k.GetEntity().SetLayer(kUnits); }, {60, 0, 60},
       LayerTable::Bit(kUnits), true},
      {"entity deactivated", [](SphereCollider& k) { k.GetEntity().SetActive(false); }, {60, 0, 60}, kAllLayers,
       false},
      {"active again, moved while away", [](SphereCollider& k) {
         // Moved while inactive, so the index must take up the new place on activation instead of
         // bringing back the one it knew before.
         k.GetEntity().SetPosition({-30, 0, 5});
         k.GetEntity().SetActive(true);
       }, {-30, 0, 5}, LayerTable::Bit(kUnits), true},
  };
  for (const Step& s : steps) {
    s.change(*c);
    // Each state is asked for by overlap and by ray, as both have to see the change. The ray runs
    // 10 units along x through the middle of the sphere.
    EXPECT_EQ(Overlap(s.at, 0.5f, s.mask), s.found ? Names{"c"} : Names{}) << s.what;
    EXPECT_EQ(RayHit(s.at + Vector3{-5, 0, 0}, s.at + Vector3{5, 0, 0}, s.mask), s.found ? "c" : "") << s.what;
  }
  (void)e;
}

TEST_F(ColliderIndexTest, ALayerChangeOfAnUnmovedColliderIsSeenOnEveryQuery) {
  // On walls when it joined; its entity changes layer without moving.
  auto* box = Add("box", {3, 0, 3}, kWalls);
  // The first of these stands exactly where the box does, the next one unit further. Around x = 3
  // a probe of 0.2 reaches 3.2, short of that one's surface at 3.5, so two names are expected.
  for (int i = 0; i < 4; ++i) Add("unit" + std::to_string(i), {3.f + static_cast<float>(i), 0, 3});
  box->GetEntity().SetLayer(kUnits);
  // Found on its new layer in its place by registration, as if it had been there all along.
  EXPECT_EQ(Overlap({3, 0, 3}, 0.2f, LayerTable::Bit(kUnits)), (Names{"box", "unit0"}));
  EXPECT_EQ(Overlap({3, 0, 3}, 0.2f, LayerTable::Bit(kWalls)), Names{});
  // The box and unit0 are hit at the same distance, and the one registered first is reported.
  EXPECT_EQ(RayHit({-10, 0, 3}, {20, 0, 3}, LayerTable::Bit(kUnits)), "box");
  EXPECT_EQ(RayHit({-10, 0, 3}, {20, 0, 3}, LayerTable::Bit(kWalls)), "");
}

TEST_F(ColliderIndexTest, OrderIsTheFieldsNotItsHistory) {
  // Builds the same field in a given world and returns the names found around the origin, in
  // order. With `wander` the colliders reach the same final places by another way, which must not
  // show in the result.
  auto build = [](World& w, bool wander) {
    w.CreateScene("Order");
    std::vector<Entity*> es;
    for (int i = 0; i < 40; ++i) {
      Entity* e = w.CreateEntity("n" + std::to_string(i));
      e->SetLayer(i % 2 ? kUnits : kWalls);
      // A grid 7 wide with 3 between neighbours, centred near the origin: number 24 has column 3
      // and row 3 and so lands on (0, 0, 0).
      e->SetPosition({static_cast<float>(i % 7) * 3.f - 9.f, 0, static_cast<float>(i / 7) * 3.f - 9.f});
      e->AddComponent<SphereCollider>();
      es.push_back(e);
    }
    PhysicsWorld& p = w.Service<PhysicsWorld>();
    // Everyone moves once (so all count as moving); one world takes a detour first.
    for (Entity* e : es) {
      Vector3 home = e->Position();
      if (wander) {
        e->SetPosition(home + Vector3{37, 0, -21});
        std::array<Collider*, 1> one{};
        // The result is not used. The query is there to make the index take in the faraway place
        // before the collider returns, otherwise the detour might never reach it.
        p.OverlapSphere({0, 0, 0}, 1, one);
      }
      // Worked out from `home` in both worlds, so the final positions are equal to the last bit.
      e->SetPosition(home + Vector3{0.01f, 0, 0});
    }
    std::array<Collider*, 12> buffer{};
    int n = p.OverlapSphere({0, 0, 0}, 8, buffer, kAllLayers);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(buffer[i]->GetEntity().Name());
    return names;
  };
  World a, b;
  Names first = build(a, false), second = build(b, true);
  // A full buffer is needed for the check on layers below: with room to spare, walls would rightly
  // follow the units.
  ASSERT_EQ(first.size(), 12u);
  EXPECT_EQ(first, second);
  // Layer by layer from the lowest: the units (odd numbers, layer 5) fill the buffer before
  // any wall (layer 7) is looked at.
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](const std::string& s) { return (s.back() - '0') % 2 == 1; }));
}

TEST_F(ColliderIndexTest, DestroyedCollidersLeaveNothingBehind) {
  auto* a = Add("a", {0, 0, 0});
  Add("b", {0.5f, 0, 0});
  a->Destroy();
  // Destroy alone only marks the component; the flush carries it out, and after that the collider
  // must be gone from both the queries and the list.
  world.FlushDestroyed();
  EXPECT_EQ(Overlap({0, 0, 0}, 2), Names{"b"});
  EXPECT_EQ(Physics().Colliders().size(), 1u);
  // Their places are taken by new ones, found where they are and nowhere else.
  for (int i = 0; i < 5; ++i) Add("new" + std::to_string(i), {20.f + static_cast<float>(i), 0, 0});
  EXPECT_EQ(Overlap({0, 0, 0}, 2), Names{"b"});
  // The neighbours' surfaces are at 21.5 and 22.5, outside the reach of 0.3 around 22, so anything
  // more than new2 would be a stale or wrong place.
  EXPECT_EQ(Overlap({22, 0, 0}, 0.3f), Names{"new2"});
  EXPECT_EQ(Physics().Colliders().size(), 6u);
}

TEST_F(ColliderIndexTest, FarAndHugeCollidersAreFound) {
  Add("near", {0, 0, 0});
  auto* far = Add("far", {900, 0, -700});
  // Floats this large are 2 apart, more than the sphere is wide, so the query below has to use the
  // very same value.
  Add("very far", {3e7f, 0, 0});
  Entity* g = world.CreateEntity("ground");
  g->SetLayer(kWalls);
  g->SetPosition({0, -1, 0});
  g->AddComponent<BoxCollider>()->SetSize({400, 1, 400});
  EXPECT_EQ(Overlap({900, 0, -700}, 1), Names{"far"});
  EXPECT_EQ(Overlap({3e7f, 0, 0}, 1), Names{"very far"});
  // 150 from the middle of the box on both axes, so a collider known only by where its centre lies
  // would be missed.
  EXPECT_EQ(Overlap({150, -1, 150}, 0.1f), Names{"ground"});
  // The target is at the midpoint of the ray. The ray starts inside `near`, which is on the same
  // layer, yet `far` is expected: a shape that holds the start point is not a hit.
  EXPECT_EQ(RayHit({0, 0, 0}, {1800, 0, -1400}, LayerTable::Bit(kUnits)), "far");
  EXPECT_EQ(RayHit({150, 5, 150}, {150, -5, 150}), "ground");
  far->GetEntity().SetPosition({-900, 0, 700});
  EXPECT_EQ(Overlap({900, 0, -700}, 1), Names{});
  EXPECT_EQ(Overlap({-900, 0, 700}, 1), Names{"far"});
}

}  // namespace

TEST_F(ColliderIndexTest, ACrowdedLayerFollowsMovesAcrossCellsAndWithinOne) {
  // Enough colliders that the layer is walked by its grid, not as a list.
  std::vector<SphereCollider*> crowd;
  // Six to a row, 20 apart. Number 14 has column 2 and row 2, which puts it at (40, 0, 40), the
  // place asked for below.
  for (int i = 0; i < 30; ++i)
    crowd.push_back(Add("n" + std::to_string(i), {static_cast<float>(i % 6) * 20.f, 0, static_cast<float>(i / 6) * 20.f}));
  ASSERT_EQ(Overlap({40, 0, 40}, 1), Names{"n14"});
  Entity& mover = crowd[14]->GetEntity();
  // With 8 m cells both 40 and 46 fall into cell 5, so its cell stays the same and only the stored
  // position changes. Skipping the update for an unchanged cell would leave the old place
  // findable.
  mover.SetPosition({46, 0, 46});  // across most of its 8 m cell, yet still in it
  EXPECT_EQ(Overlap({46, 0, 46}, 0.2f), Names{"n14"});
  EXPECT_EQ(Overlap({40, 0, 40}, 1), Names{});
  mover.SetPosition({73, 0, 7});  // far across cells
  EXPECT_EQ(Overlap({40, 0, 40}, 1), Names{});
  EXPECT_EQ(Overlap({73, 0, 7}, 0.2f), Names{"n14"});
  // The ray passes the row at z = 0 with 7 to spare, so only the moved one can be hit.
  EXPECT_EQ(RayHit({60, 0, 7}, {90, 0, 7}), "n14");
  mover.SetPosition({40, 0, 40});
  EXPECT_EQ(Overlap({40, 0, 40}, 1), Names{"n14"}) << "and back";
}

TEST_F(ColliderIndexTest, HitsCarryTheirOwnerAndTheDistanceToTheSurface) {
  auto* near = Add("near", {3, 0, 0});  // radius 0.5: surface 2.5 from the origin
  auto* far = Add("far", {0, 0, 6});
  // A plain component is enough, as only its identity is compared.
  Component* owner = near->GetEntity().AddComponent<Component>();
  near->SetOwner(owner);
  std::array<PhysicsWorld::OverlapHit, 4> hits{};
  ASSERT_EQ(Physics().OverlapSphere({0, 0, 0}, 10, hits, LayerTable::Bit(kUnits)), 2);
  // Only the two entries that were filled are looked at, and in either order.
  for (const auto& h : std::span(hits.data(), 2)) {
    if (h.collider == near) {
      EXPECT_EQ(h.owner, owner);
      EXPECT_NEAR(h.distance, 2.5f, 1e-5f);
    } else {
      EXPECT_EQ(h.collider, far);
      EXPECT_EQ(h.owner, nullptr) << "no owner unless one is set";
      EXPECT_NEAR(h.distance, 5.5f, 1e-5f);
    }
    // The query is centred on the origin, so the length of the closest point is the same distance
    // reached by another way.
    EXPECT_NEAR(h.distance, (h.collider->ClosestPoint({0, 0, 0})).Magnitude(), 1e-5f);
  }
  // Only the owner goes; its collider stays and must still be found, now without an owner.
  owner->Destroy();
  world.FlushDestroyed();
  ASSERT_EQ(Physics().OverlapSphere({3, 0, 0}, 0.1f, hits, LayerTable::Bit(kUnits)), 1);
  EXPECT_EQ(hits[0].owner, nullptr) << "a destroyed owner reads as none";
  EXPECT_EQ(hits[0].distance, 0.f) << "inside the shape";
}

TEST_F(ColliderIndexTest, ATriggerFlagAndAMoveAreSeenWithoutWaitingForASync) {
  auto* c = Add("c", {0, 0, 0});
  std::array<Collider*, 2> buffer{};
  ASSERT_EQ(Physics().OverlapSphere({0, 0, 0}, 1, buffer, kAllLayers, QueryTriggers::Ignore), 1);
  c->SetIsTrigger(true);
  EXPECT_EQ(Physics().OverlapSphere({0, 0, 0}, 1, buffer, kAllLayers, QueryTriggers::Ignore), 0);
  EXPECT_EQ(Physics().OverlapSphere({0, 0, 0}, 1, buffer, kAllLayers, QueryTriggers::Include), 1);
  // The collider answers from its kept shape only while nothing has changed since.
  c->GetEntity().SetPosition({10, 0, 0});
  // Asked directly after the move, with no query in between that could have refreshed the shape:
  // 10 less the radius gives 9.5.
  EXPECT_EQ(c->ClosestPoint({0, 0, 0}), Vector3(9.5f, 0, 0));
}
