/*
 * Checks that a label's world canvas turns along the main camera's view direction when a frame is
 * stepped. Each test places cameras and labels in an otherwise empty scene, steps one or two
 * frames and reads the rotation back. The canvas takes its camera during a frame, not when it is
 * added, so the step has to come before the checks.
 */
#include <gtest/gtest.h>

#include "game/ui/WorldCanvas.h"
#include "platform/ui/UiSystem.h"
#include "support/Frames.h"

using namespace platform;
using Kelmont::WorldCanvas;

namespace {

struct Scene3D {
  Scene3D() { game.world.CreateScene("S"); }
  Camera* AddMainCamera(Vector3 at) {
    Entity* e = game.world.CreateEntity("Main Camera");
    e->SetPosition(at);
    e->LookAt({0, 0, 0});
    return e->AddComponent<Camera>();
  }
  WorldCanvas* AddLabel(Vector3 at) {
    Entity* e = game.world.CreateEntity("Label");
    e->SetPosition(at);
    return e->AddComponent<WorldCanvas>();
  }
  test::GameWorld game;
};

TEST(WorldCanvas, EveryCanvasFacesAlongTheCamerasViewWhereverItIs) {
  Scene3D s;
  s.AddMainCamera({0, 10, -10});
  WorldCanvas* a = s.AddLabel({0, 0, 0});
  WorldCanvas* b = s.AddLabel({7, 3, -4});
  WorldCanvas* c = s.AddLabel({-20, 1, 15});
  test::StepFrames(s.game.world, 1);
  for (WorldCanvas* w : {a, b, c}) {
    // From (0, 10, -10) to the origin the view is (0, -10, 10) divided by its length 14.14, hence
    // -0.7071 and 0.7071. Labels aimed at the camera's position would each differ.
    Vector3 f = w->GetEntity().Forward();
    EXPECT_NEAR(f.x, 0, 1e-5f);
    EXPECT_NEAR(f.y, -0.70710677f, 1e-5f);
    EXPECT_NEAR(f.z, 0.70710677f, 1e-5f);
    EXPECT_GT(w->GetEntity().Up().y, 0);  // upright, not upside down
  }
}

TEST(WorldCanvas, TakesTheMainCameraOnceAndKeepsItOnTheCanvas) {
  Scene3D s;
  Camera* main = s.AddMainCamera({0, 10, -10});
  WorldCanvas* w = s.AddLabel({1, 1, 1});
  Canvas* canvas = w->GetEntity().GetComponent<Canvas>();
  ASSERT_NE(canvas, nullptr);  // added with the component
  EXPECT_TRUE(canvas->WorldSpace());
  EXPECT_EQ(canvas->WorldCamera(), nullptr);
  test::StepFrames(s.game.world, 1);
  EXPECT_EQ(canvas->WorldCamera(), main);

  // Another main camera later does not take over: the assignment stays.
  main->SetMain(false);
  s.AddMainCamera({0, 20, 0});
  test::StepFrames(s.game.world, 1);
  EXPECT_EQ(canvas->WorldCamera(), main);
  // The second camera looks straight down, which would give -1 here, so -0.7071 shows that the
  // first one is still followed.
  EXPECT_NEAR(w->GetEntity().Forward().y, -0.70710677f, 1e-5f);
}

TEST(WorldCanvas, WithoutAnyCameraTheRotationIsLeftAlone) {
  Scene3D s;
  WorldCanvas* w = s.AddLabel({1, 1, 1});
  Quaternion turned = Quaternion::Euler(0, 30, 0);
  w->GetEntity().SetRotation(turned);
  test::StepFrames(s.game.world, 2);
  EXPECT_EQ(w->GetEntity().Rotation(), turned);
}

TEST(WorldCanvas, ACameraStraightAboveGivesADefinedRotation) {
  Scene3D s;
  // The view is parallel to the world's up axis, so a sideways axis taken from the two would have
  // zero length. IsFinite catches a division by it.
  s.AddMainCamera({0, 15, 0});
  WorldCanvas* w = s.AddLabel({2, 0, 3});
  test::StepFrames(s.game.world, 1);
  Vector3 f = w->GetEntity().Forward();
  EXPECT_TRUE(f.IsFinite());
  EXPECT_NEAR(f.y, -1, 1e-5f);
}

}  // namespace
