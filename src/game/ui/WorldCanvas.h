#pragma once
// Keeps a canvas placed in the world parallel to the game camera's view, so labels and bars
// above units are read from the front.
#include "platform/core/Component.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"

namespace Kelmont {

class WorldCanvas : public platform::Component {
 public:
  void OnCreate() override;
  void OnLateTick() override;

  platform::Ref<platform::Canvas> canvas;

 private:
  /// The canvas's world camera; the main camera is assigned to it when it has none.
  platform::Camera* Camera();
  void Rotation();
};

}  // namespace Kelmont
