#pragma once
// A world with one scene and a screen overlay canvas of the default 1280 x 720 screen.
#include "platform/core/World.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace test {

struct UiWorld {
  UiWorld() {
    world.CreateScene("Ui");
    canvasEntity = world.CreateEntity("Canvas");
    canvas = canvasEntity->AddComponent<platform::Canvas>();
  }
  /// A child element with a rectangle, pinned by its anchors.
  platform::UiRect& Element(const char* name, platform::Entity* parent, platform::Vector2 anchorMin,
                            platform::Vector2 anchorMax, platform::Vector2 pivot, platform::Vector2 position,
                            platform::Vector2 size) {
    platform::Entity* e = world.CreateEntity(name, parent ? parent : canvasEntity);
    auto& r = platform::UiRect::Of(*e);
    r.SetAnchors(anchorMin, anchorMax);
    r.SetPivot(pivot);
    r.SetAnchoredPosition(position);
    r.SetSizeDelta(size);
    return r;
  }
  platform::World world;
  platform::Entity* canvasEntity;
  platform::Canvas* canvas;
};

}  // namespace test
