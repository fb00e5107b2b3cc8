#pragma once
// Draws solid primitives with one light, see-through billboards among them, and flat
// rectangles and text over them, with OpenGL 3.3 core. Knows nothing of entities: the scene drawer feeds it.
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
  /// `width` x `height` is the framebuffer in pixels.
  void BeginFrame(int width, int height, Color clear);
  /// The size screen-space drawing is given in, when it differs from the framebuffer's (a
  /// high-DPI window lays its UI out in window units); 0 x 0 for the framebuffer's own.
  void SetUiSize(int width, int height) { uiWidth_ = width; uiHeight_ = height; }
  void SetCamera(const glm::mat4& view, const glm::mat4& projection);
  /// `entity` is the entity's local-to-world matrix; `center` and `size` are in its space.
  /// Shapes are queued and drawn at EndFrame (or the next SetCamera), one draw per primitive.
  void DrawShape(ShapeKind kind, const glm::mat4& entity, Vector3 center, Vector3 size, Color color);
  /// A round, soft-edged square of `size` world units facing the camera. Billboards are
  /// gathered and drawn in one call after every shape (they test depth but do not write it),
  /// so set the camera first.
  void DrawBillboard(Vector3 center, float size, Color color);
  /// The same soft disc lying flat on the ground (x and z), drawn with the billboards.
  void DrawGroundDisc(Vector3 center, float size, Color color);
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
  // The meshes, each round one at two levels of detail (the coarse one at +1).
  static constexpr int kBox = 0, kSphere = 1, kDome = 3, kCylinder = 5, kTube = 7, kMeshKinds = 9;
  /// Round shapes fewer pixels across than this on screen are drawn coarse.
  static constexpr float kDetailPixels = 32;
  struct Mesh { unsigned vao = 0, vbo = 0, ibo = 0, instanceVbo = 0; int indices = 0; };
  struct ShapeInstance {
    glm::mat4 model;
    glm::mat3 normal;
    glm::vec4 color;
  };
  struct Vertex2D { float x, y, r, g, b, a; };
  struct BillboardVertex { float x, y, z, u, v, r, g, b, a; };
  void Upload(Mesh& mesh, const std::vector<float>& positionsAndNormals);
  void FlushShapes();
  void FlushBillboards();
  void QueueBillboard(Vector3 center, glm::vec3 right, glm::vec3 up, float size, Color color);
  void FlushOverlay();
  /// Queues one instance of `mesh`; every instance of a kind goes in one draw at the end.
  void DrawMesh(int mesh, const glm::mat4& model, Color color);
  /// About how many pixels a shape of `size` placed by `at` spans on screen.
  float PixelsAcross(const glm::mat4& at, Vector3 size) const;

  unsigned solidProgram_ = 0, flatProgram_ = 0, billboardProgram_ = 0;
  // Uniform locations, looked up once when the programs are built.
  int viewProjectionLocation_ = -1, screenLocation_ = -1, billboardViewProjection_ = -1;
  Mesh meshes_[kMeshKinds];
  std::vector<ShapeInstance> instances_[kMeshKinds];  // kept buffers: no allocation once warm
  unsigned overlayVao_ = 0, overlayVbo_ = 0;
  unsigned billboardVao_ = 0, billboardVbo_ = 0;
  std::vector<Vertex2D> overlay_;
  std::vector<BillboardVertex> billboards_;
  glm::mat4 viewProjection_{1.0f};
  glm::vec3 cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0};  // world directions of the view's x and y
  float pixelsPerUnitAtUnitDepth_ = 1;
  int width_ = 0, height_ = 0;
  int uiWidth_ = 0, uiHeight_ = 0;
  FrameStats stats_;
};

}  // namespace platform
