// Component lookups by learnt type offsets, and world poses kept between moves.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Entity.h"
#include "platform/core/World.h"

using namespace platform;

namespace {

// An interface that sits after other data in its implementers, so its part is not at the
// start of the object: a lookup that forgot the offset would hand out a wrong pointer.
struct Padding {
  // The virtual destructor and the array give this base a size of its own, which pushes the
  // ISpeaks part of Speaker away from the object's start.
  virtual ~Padding() = default;
  double filler[3] = {1, 2, 3};
};
struct ISpeaks {
  virtual ~ISpeaks() = default;
  virtual int Word() const = 0;
};

class Base : public Component {};
// The order of the bases matters: Padding stands before ISpeaks, so converting a Speaker pointer
// to ISpeaks changes the address.
class Speaker : public Base, public Padding, public ISpeaks {
 public:
  int Word() const override { return 7; }
};
class Quiet : public Base {};

class ComponentLookup : public ::testing::Test {
 protected:
  ComponentLookup() {
    world.CreateScene("Test");
    e = world.CreateEntity("e");
  }
  World world;
  Entity* e;
};

TEST_F(ComponentLookup, FindsClassBaseAndInterfaceWithTheRightAddress) {
  // Quiet goes first so that the lookup by Base has an earlier match than Speaker, while the
  // lookups by Speaker, ISpeaks and Padding have to pass over it.
  auto* quiet = e->AddComponent<Quiet>();
  auto* speaker = e->AddComponent<Speaker>();
  for (int pass = 0; pass < 2; ++pass) {  // the first pass learns, the second reads what it learnt
    EXPECT_EQ(e->GetComponent<Speaker>(), speaker);
    EXPECT_EQ(e->GetComponent<Base>(), quiet) << "the first component that is one wins";
    ISpeaks* i = e->GetComponent<ISpeaks>();
    // Stops the test on a null or misplaced pointer before Word() is called through it. The
    // static_cast gives the address the language itself computes.
    ASSERT_EQ(i, static_cast<ISpeaks*>(speaker));
    EXPECT_EQ(i->Word(), 7);
    // Reads data through the Padding part; a wrong offset would land on other bytes than the 3
    // stored in filler[2].
    EXPECT_EQ(e->GetComponent<Padding>()->filler[2], 3);
    // A negative answer must hold on both passes too, so learning that Quiet has no such part must
    // not be confused with not having looked yet.
    EXPECT_EQ(quiet->As<ISpeaks>(), nullptr);
    EXPECT_EQ(quiet->As<Speaker>(), nullptr);
  }
  std::vector<Base*> all;
  e->GetComponents<Base>(all);
  // Lists each match in the order the components were added.
  EXPECT_EQ(all, (std::vector<Base*>{quiet, speaker}));
}

TEST_F(ComponentLookup, ADestroyedComponentIsNotFoundAndTheNextOneIs) {
  auto* first = e->AddComponent<Speaker>();
  auto* second = e->AddComponent<Speaker>();
  first->Destroy();
  world.FlushDestroyed();
  // Both components have the same type, so what was learnt about the type stays valid, but the
  // answer must now come from the second object.
  EXPECT_EQ(e->GetComponent<ISpeaks>(), static_cast<ISpeaks*>(second));
}

TEST(LooseComponent, AComponentOnNoEntityStillAnswers) {
  // Lives on the stack without entity or world, so As has to work from the object alone.
  Speaker loose;
  EXPECT_EQ(loose.As<ISpeaks>(), static_cast<ISpeaks*>(&loose));
  EXPECT_EQ(loose.As<Quiet>(), nullptr);
}

// A chain of three: the root doubles the scale, the middle sits at local x = 1 and the leaf at
// local z = 1. At the start the leaf's world position is therefore 2 * (1, 0, 1) = (2, 0, 2).
class PoseTest : public ::testing::Test {
 protected:
  PoseTest() {
    world.CreateScene("Test");
    root = world.CreateEntity("root");
    middle = world.CreateEntity("middle", root);
    leaf = world.CreateEntity("leaf", middle);
    root->SetLocalScale({2, 2, 2});
    middle->SetLocalPosition({1, 0, 0});
    leaf->SetLocalPosition({0, 0, 1});
  }
  World world;
  Entity *root, *middle, *leaf;
};

TEST_F(PoseTest, AReadPoseFollowsEveryLaterMoveOfAParent) {
  // This read also leaves a computed pose behind, which each later move of an ancestor has to
  // invalidate.
  EXPECT_EQ(leaf->Position(), Vector3(2, 0, 2));
  root->SetPosition({10, 0, 0});
  EXPECT_EQ(leaf->Position(), Vector3(12, 0, 2));
  middle->SetLocalRotation(Quaternion::Euler(0, 90, 0));
  // The middle's turn takes the leaf's offset (0, 0, 1) to (1, 0, 0). Together with the middle's
  // own (1, 0, 0) that is 2, doubled by the root to 4, plus 10 gives 14.
  EXPECT_EQ(leaf->Position(), Vector3(14, 0, 0));
  EXPECT_EQ(middle->Position(), Vector3(12, 0, 0));  // the middle was refreshed by the leaf's read
  root->SetLocalScale({1, 1, 1});
  // At scale 1 the two offsets count once: 10 + 1 + 1 = 12.
  EXPECT_EQ(leaf->Position(), Vector3(12, 0, 0));
  EXPECT_EQ(leaf->LossyScale(), Vector3(1, 1, 1));
}

TEST_F(PoseTest, OnlyTheRootReadBeforeAMoveStillUpdatesTheLeaf) {
  // Reads the root alone, so root and leaf are in different states when the move comes. The move
  // must still reach a leaf whose pose has not been asked for.
  EXPECT_EQ(root->Position(), Vector3(0, 0, 0));
  root->SetRotation(Quaternion::Euler(0, 180, 0));
  // Half a turn about y negates x and z of (2, 0, 2).
  EXPECT_EQ(leaf->Position(), Vector3(-2, 0, -2));
  EXPECT_EQ(leaf->Forward(), Vector3(0, 0, -1));
}

TEST_F(PoseTest, ReparentingMovesTheSubtreeWithoutKeepingTheOldPose) {
  EXPECT_EQ(leaf->Position(), Vector3(2, 0, 2));
  Entity* other = world.CreateEntity("other");
  other->SetPosition({0, 5, 0});
  // The middle keeps its local (1, 0, 0) and applies it to the new parent at (0, 5, 0). The root's
  // scale no longer counts, so the leaf is 1 and not 2 away from it in z.
  middle->SetParent(other, /*keepWorldPose=*/false);
  EXPECT_EQ(middle->Position(), Vector3(1, 5, 0));
  EXPECT_EQ(leaf->Position(), Vector3(1, 5, 1));
  middle->SetParent(root, /*keepWorldPose=*/true);
  EXPECT_EQ(leaf->Position(), Vector3(1, 5, 1));
  // The root sits at the origin with scale 2, so the world point (1, 5, 1) is halved.
  EXPECT_EQ(root->InverseTransformPoint(leaf->Position()), Vector3(0.5f, 2.5f, 0.5f));
}

TEST(QuaternionMath, ConjugateUndoesAUnitRotationAndInverseAnyRotation) {
  Quaternion q = Quaternion::Euler(30, 60, 90);
  Vector3 v{1, 2, 3};
  EXPECT_EQ(q.Conjugate() * (q * v), v);
  // Doubling the parts gives a squared length of 4. The conjugate alone would now yield four times
  // the identity, so Inverse has to divide by that.
  Quaternion scaled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
  EXPECT_EQ(scaled.Inverse() * scaled, Quaternion::Identity());
}

}  // namespace

namespace {

/// Counts the transform changes it hears of; asks for them on creation.
class Listener : public Component {
 public:
  void OnCreate() override { ListenToTransformChanges(); }
  void OnTransformChanged() override { ++heard; }
  int heard = 0;
};

TEST(TransformListeners, AMoveReachesTheListenersBelowWhereverTheyAreMovedToAndStopsWithTheirDestruction) {
  World world;
  world.CreateScene("Test");
  Entity* p = world.CreateEntity("p");
  Entity* q = world.CreateEntity("q");
  Entity* quiet = world.CreateEntity("quiet", p);  // no listener anywhere below: skipped
  Entity* bone = world.CreateEntity("bone", quiet);
  Entity* g = world.CreateEntity("g", quiet);
  auto* l = g->AddComponent<Listener>();
  // Starts from zero whatever was heard while the component was being added.
  l->heard = 0;

  p->SetPosition({1, 0, 0});
  EXPECT_EQ(l->heard, 1);
  EXPECT_EQ(bone->Position(), (Vector3{1, 0, 0})) << "a skipped subtree still moves with its parent";

  // Moves the listener's entity to another tree, so the old ancestors must stop passing changes to
  // it and the new one must start. The count is reset afterwards because the move itself may be
  // heard.
  g->SetParent(q, false);
  l->heard = 0;
  p->SetPosition({2, 0, 0});
  EXPECT_EQ(l->heard, 0);
  q->SetPosition({0, 5, 0});
  EXPECT_EQ(l->heard, 1);
  // The local position is still zero, so g sits exactly where its new parent is.
  EXPECT_EQ(g->Position(), (Vector3{0, 5, 0}));

  l->Destroy();
  // Completes the pending destruction, so that g carries no listener when it returns below p.
  world.StepFrame(0.02);
  g->SetParent(p, false);
  p->SetPosition({3, 0, 0});
  // Poses must follow the parent even where nobody listens: notification and pose updates may not
  // depend on each other.
  EXPECT_EQ(g->Position(), (Vector3{3, 0, 0}));
  EXPECT_EQ(bone->Position(), (Vector3{3, 0, 0}));
  // Joins beneath ancestors that have no listener below them at this moment, so its arrival has to
  // be made known all the way up to p.
  auto* late = g->AddComponent<Listener>();
  late->heard = 0;
  p->SetPosition({4, 0, 0});
  EXPECT_EQ(late->heard, 1) << "a listener that joins later is counted too";
}

}  // namespace
