#pragma once
// Draws what the world holds: every visible shape of the loaded scenes and every live particle
// through the scene's camera. Screen overlays are drawn by whoever knows them, after this.
#include <glm/glm.hpp>

#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Camera.h"

namespace platform {

/// The local-to-world matrix of an entity (position, rotation, lossy scale).
glm::mat4 EntityMatrix(const Entity& entity);

struct CameraView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
};

/// A view from above and behind the battlefield's centre, for worlds without a camera.
CameraView DefaultCameraView(int width, int height);
/// What `camera` sees on a screen of `width` x `height` pixels.
CameraView ViewOf(const Camera& camera, int width, int height);

void DrawShapes(World& world, Renderer& renderer);
/// Every live particle, as one batch of billboards.
void DrawParticles(World& world, Renderer& renderer);
/// Every visible UI element, bottom first, over the shapes.
void DrawUi(World& world, Renderer& renderer);

/// One frame: shapes and particles through the main camera (or the default view), then the UI.
void DrawWorld(World& world, Renderer& renderer, int width, int height, Color background);

}  // namespace platform
