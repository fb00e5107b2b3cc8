#pragma once
// Draws what the world holds: every visible shape of the loaded scenes through the scene's
// camera. Screen overlays are drawn by whoever knows them, after this.
#include <glm/glm.hpp>

#include "platform/core/World.h"
#include "platform/render/Renderer.h"

namespace platform {

/// The local-to-world matrix of an entity (position, rotation, lossy scale).
glm::mat4 EntityMatrix(const Entity& entity);

struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
};

/// A view from above and behind the battlefield's centre, for worlds without a camera.
CameraView DefaultCameraView(int width, int height);

void DrawShapes(World& world, Renderer& renderer);

}  // namespace platform
