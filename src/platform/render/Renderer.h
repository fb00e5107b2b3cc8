#pragma once
// Draws solid primitives with one light, and flat rectangles and text over them, with OpenGL
// 3.3 core. Knows nothing of entities: the scene drawer feeds it.
#include <filesystem>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/math/Vector.h"
#include "platform/visuals/Shape.h"

namespace platform {

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Needs a current GL context. False, with an error line, when the shaders do not build.
  bool Init();
  void BeginFrame(int width, int height, Color clear);
  void SetCamera(const glm::mat4& view, const glm::mat4& projection);
  /// `entity` is the entity's local-to-world matrix; `center` and `size` are in its space.
  void DrawShape(ShapeKind kind, const glm::mat4& entity, Vector3 center, Vector3 size, Color color);
  /// Screen-space drawing in pixels, origin bottom left, y up; drawn after every shape.
  /// Corners lower left, upper left, upper right, lower right.
  void DrawQuad(const Vector2 corners[4], Color color);
  /// `x`, `y` is the top left of the first line.
  void DrawText(float x, float y, float pixelHeight, std::string_view text, Color color);
  /// Width in pixels of `text` at `pixelHeight` (its widest line).
  static float TextWidth(std::string_view text, float pixelHeight);
  void EndFrame();
  /// What the frame asked of GL, counted from BeginFrame to EndFrame.
  struct FrameStats {
    int drawCalls = 0;
  };
  const FrameStats& Stats() const { return stats_; }
  /// Blocks until GL has drawn everything asked of it (for timings).
  void Finish();
  /// Writes the back buffer as a PNG. False, with an error line, on failure.
  bool SaveScreenshot(const std::filesystem::path& file) const;

 private:
  struct Mesh { unsigned vao = 0, vbo = 0; int vertices = 0; };
  struct Vertex2D { float x, y, r, g, b, a; };
  void Upload(Mesh& mesh, const std::vector<float>& positionsAndNormals);
  void FlushOverlay();
  void DrawMesh(ShapeKind mesh, const glm::mat4& model, Color color);

  unsigned solidProgram_ = 0, flatProgram_ = 0;
  Mesh meshes_[4];
  unsigned overlayVao_ = 0, overlayVbo_ = 0;
  std::vector<Vertex2D> overlay_;
  glm::mat4 viewProjection_{1.0f};
  int width_ = 0, height_ = 0;
  FrameStats stats_;
};

}  // namespace platform
