/*
 * Builds a small scene of world and overlay graphics and checks what UiSystem::BuildDrawList
 * reports for it: the order, colours, text, screen corners and depth. The camera is then moved
 * past the world label and the list is built again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"

using namespace platform;

namespace {

TEST(DrawList, ListsVisibleGraphicsBottomFirstWithScreenCorners) {
  test::UiWorld ui;
  Entity* camEntity = ui.world.CreateEntity("Camera");
  camEntity->SetPosition({0, 0, -10});
  Camera* cam = camEntity->AddComponent<Camera>();

  // A world label, drawn under every overlay.
  Entity* label = ui.world.CreateEntity("Label");
  auto* lc = label->AddComponent<Canvas>();
  lc->SetWorldSpace(true);
  lc->SetWorldCamera(cam);
  label->GetComponent<UiRect>()->SetSizeDelta({2, 1});
  label->AddComponent<Image>()->SetColor(Color(0, 0, 1));

  UiRect& panel = ui.Element("Panel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  panel.GetEntity().AddComponent<Image>()->SetColor(Color(0, 0, 0, 0.5f));
  UiRect& title = ui.Element("Title", &panel.GetEntity(), {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {300, 40});
  Text* text = title.GetEntity().AddComponent<Text>();
  text->SetText("LEVEL COMPLETE!");
  text->SetFontSize(32);
  UiRect& hidden = ui.Element("Hidden", &panel.GetEntity(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10});
  hidden.GetEntity().AddComponent<Image>();
  // It has an Image like the others, so being inactive is all that keeps it off the list.
  hidden.GetEntity().SetActive(false);

  std::vector<UiDrawItem> items;
  ui.world.Service<UiSystem>().BuildDrawList(items);
  std::vector<std::string> names;
  for (auto& i : items) names.push_back(i.entity->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Label", "Panel", "Title"}));
  // Stops the test here on a wrong count, because the checks below index into the list.
  ASSERT_EQ(items.size(), 3u);

  EXPECT_EQ(items[1].color, Color(0, 0, 0, 0.5f));
  EXPECT_EQ(items[1].corners[0], Vector2(0, 0));
  EXPECT_EQ(items[1].corners[2], Vector2(1280, 720));
  ASSERT_NE(items[2].text, nullptr);
  EXPECT_EQ(*items[2].text, "LEVEL COMPLETE!");
  EXPECT_EQ(items[2].fontSize, 32);
  // The title hangs from the middle of the top edge, (640, 720), lowered by 10: its top is 710,
  // its bottom 710 - 40 = 670, and it reaches 150 to each side of 640.
  EXPECT_EQ(items[2].corners[0], Vector2(490, 670));
  EXPECT_EQ(items[2].corners[2], Vector2(790, 710));

  // The world label straddles the screen centre, in front of the camera.
  EXPECT_LT(items[0].corners[0].x, 640);
  EXPECT_GT(items[0].corners[2].x, 640);
  EXPECT_NEAR(items[0].depth, 10, 1e-4f);

  // Behind the camera it is left out.
  camEntity->SetPosition({0, 0, 10});
  // The vector still holds the three items of the first build, so a count of 2 also shows that old
  // items don't pile up.
  ui.world.Service<UiSystem>().BuildDrawList(items);
  EXPECT_EQ(items.size(), 2u);
}

}  // namespace
