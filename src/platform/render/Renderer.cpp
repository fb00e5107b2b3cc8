/*
 * Draws solid shapes, soft billboards and a flat overlay with OpenGL, collecting them in lists on
 * the CPU and sending each list in batches. Init links the shader programs and uploads the unit
 * meshes; after that a frame runs BeginFrame, SetCamera, the draw calls and EndFrame. The draw
 * calls only append to the lists, and the flush methods upload and empty them. SetCamera flushes
 * shapes and billboards, while the overlay waits for EndFrame and so lands on top of the whole
 * picture. All GL work needs the context Init ran with to be current.
 */
#include "platform/render/Renderer.h"

// Must come before the GL headers: glext.h declares the functions themselves only when this is
// set.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <stb_easy_font.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Shapes are drawn instanced: one draw per primitive kind a frame, each instance bringing its
// own model matrix, normal matrix and colour.
constexpr const char* kSolidVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in mat4 model;
layout(location = 6) in mat3 normalMatrix;
layout(location = 9) in vec4 instanceColor;
uniform mat4 viewProjection;
out vec3 worldNormal;
out vec4 color;
void main() {
  worldNormal = normalize(normalMatrix * normal);
  color = instanceColor;
  gl_Position = viewProjection * model * vec4(position, 1.0);
})";

// A face turned away from the light keeps 0.35 of its colour, one facing it gets 0.35 + 0.65 = 1.
// The normal is normalised again because interpolation across a triangle shortens it.
constexpr const char* kSolidFragment = R"(#version 330 core
in vec3 worldNormal;
in vec4 color;
out vec4 fragment;
void main() {
  vec3 light = normalize(vec3(0.4, 1.0, -0.3));
  float diffuse = max(dot(normalize(worldNormal), light), 0.0);
  fragment = vec4(color.rgb * (0.35 + 0.65 * diffuse), color.a);
})";

// Positions run from the bottom left corner with y upwards: on an 800 by 600 screen (0, 0) becomes
// (-1, -1) and (400, 300) becomes (0, 0).
constexpr const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
uniform vec2 screen;
out vec4 vertexColor;
void main() {
  vertexColor = color;
  gl_Position = vec4(position / screen * 2.0 - 1.0, 0.0, 1.0);
})";

constexpr const char* kFlatFragment = R"(#version 330 core
in vec4 vertexColor;
out vec4 fragment;
void main() { fragment = vertexColor; })";

// Billboards: colour per vertex, faded towards the rim so a square reads as a soft dot.
constexpr const char* kBillboardVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 corner;
layout(location = 2) in vec4 color;
uniform mat4 viewProjection;
out vec2 offset;
out vec4 vertexColor;
void main() {
  offset = corner;
  vertexColor = color;
  gl_Position = viewProjection * vec4(position, 1.0);
})";

// The offset is 1 at the middle of an edge and about 1.41 at a corner. Colour is full out to 0.55,
// half at 0.775 and gone from 1, so the corners are discarded and a disc remains.
constexpr const char* kBillboardFragment = R"(#version 330 core
in vec2 offset;
in vec4 vertexColor;
out vec4 fragment;
void main() {
  float rim = 1.0 - smoothstep(0.55, 1.0, length(offset));
  if (rim <= 0.0) discard;
  fragment = vec4(vertexColor.rgb, vertexColor.a * rim);
})";

// Returns 0 on failure, which GL never uses as the name of a real shader, so Link can test the
// result directly.
unsigned Compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[1024];
    glGetShaderInfoLog(shader, sizeof info, nullptr, info);
    Log::Error("Shader does not compile: {}", info);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

unsigned Link(const char* vertex, const char* fragment) {
  // Both stages are compiled before either is checked, so one run logs the errors of both.
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex), fs = Compile(GL_FRAGMENT_SHADER, fragment);
  if (!vs || !fs) return 0;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked by this call; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    Log::Error("Shader program does not link");
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Six floats a corner, position then normal. Upload reads the soup in the same steps and sets its
// vertex attributes to match.
void Push(std::vector<float>& out, glm::vec3 p, glm::vec3 n) { out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); }

// Unit primitives centred on the origin: a 1-unit cube, a sphere of diameter 1 (or its upper
// half, the dome a capsule ends in) and a y-axis cylinder of diameter 1 and height 1 (with or
// without its flat ends).
std::vector<float> BoxMesh() {
  std::vector<float> v;
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0), u(0), w(0);
      n[axis] = sign;
      u[(axis + 1) % 3] = 0.5f;
      w[(axis + 2) % 3] = 0.5f;
      // Swapping the two edge directions keeps the corner order counter-clockwise seen from
      // outside on the negative faces too.
      if (sign < 0) std::swap(u, w);
      glm::vec3 c = n * 0.5f;
      glm::vec3 a = c - u - w, b = c + u - w, d = c + u + w, e = c - u + w;
      for (glm::vec3 p : {a, b, d, a, d, e}) Push(v, p, n);
    }
  }
  return v;
}

// Rings run from the top pole (theta 0) downwards, so the upper half is the first rings / 2 of
// them: with 12 rings, 6, ending at the equator at y = 0. `rings` has to be even for the dome to
// end exactly there.
std::vector<float> SphereMesh(int rings, int segments, bool upperHalfOnly) {
  std::vector<float> v;
  auto at = [&](int ring, int seg) {
    float theta = static_cast<float>(M_PI) * ring / rings, phi = 2 * static_cast<float>(M_PI) * seg / segments;
    return glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
  };
  for (int r = 0; r < (upperHalfOnly ? rings / 2 : rings); ++r) {
    for (int s = 0; s < segments; ++s) {
      glm::vec3 a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
      // On a sphere of radius 1 the position is also the normal; only the position is halved to
      // get diameter 1.
      for (glm::vec3 p : {a, c, b, a, d, c}) Push(v, p * 0.5f, p);
    }
  }
  return v;
}

std::vector<float> CylinderMesh(int segments, bool withEnds) {
  std::vector<float> v;
  auto ring = [&](int s) {
    float phi = 2 * static_cast<float>(M_PI) * s / segments;
    return glm::vec3(std::cos(phi), 0, std::sin(phi));
  };
  glm::vec3 up(0, 0.5f, 0);
  for (int s = 0; s < segments; ++s) {
    glm::vec3 a = ring(s), b = ring(s + 1);
    glm::vec3 a0 = a * 0.5f - up, b0 = b * 0.5f - up, a1 = a * 0.5f + up, b1 = b * 0.5f + up;
    // Side normals point straight out from the axis and are shared by neighbouring segments, so
    // the wall shades as round. The flat ends below push their own corners with vertical normals,
    // which keeps the rim sharp.
    for (auto [p, n] : {std::pair{a0, a}, {b1, b}, {b0, b}, {a0, a}, {a1, a}, {b1, b}}) Push(v, p, n);
    if (!withEnds) continue;
    for (glm::vec3 p : {up, b1, a1}) Push(v, p, {0, 1, 0});
    for (glm::vec3 p : {-up, a0, b0}) Push(v, p, {0, -1, 0});
  }
  return v;
}

glm::vec4 ToVec(Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

Renderer::~Renderer() {
  if (!solidProgram_) return;
  for (Mesh& m : meshes_) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    glDeleteBuffers(1, &m.instanceVbo);
    glDeleteVertexArrays(1, &m.vao);
  }
  glDeleteBuffers(1, &overlayVbo_);
  glDeleteVertexArrays(1, &overlayVao_);
  glDeleteBuffers(1, &billboardVbo_);
  glDeleteVertexArrays(1, &billboardVao_);
  glDeleteProgram(solidProgram_);
  glDeleteProgram(flatProgram_);
  glDeleteProgram(billboardProgram_);
}

bool Renderer::Init() {
  solidProgram_ = Link(kSolidVertex, kSolidFragment);
  flatProgram_ = Link(kFlatVertex, kFlatFragment);
  billboardProgram_ = Link(kBillboardVertex, kBillboardFragment);
  // Checked before any buffer is made, so a failed Init leaves no meshes and nothing should be
  // drawn after it.
  if (!solidProgram_ || !flatProgram_ || !billboardProgram_) return false;
  // Uniforms are found once, never per draw.
  viewProjectionLocation_ = glGetUniformLocation(solidProgram_, "viewProjection");
  screenLocation_ = glGetUniformLocation(flatProgram_, "screen");
  billboardViewProjection_ = glGetUniformLocation(billboardProgram_, "viewProjection");
  // Two levels of detail for the round ones: a unit a dozen pixels across needs no 480
  // triangles, and under a software rasterizer every triangle costs, seen or not.
  Upload(meshes_[kBox], BoxMesh());
  // The coarse version must sit directly after the fine one, since DrawShape adds 0 or 1 to the
  // kind. Here 6 * 10 * 2 = 120 triangles stand in for 12 * 20 * 2 = 480.
  Upload(meshes_[kSphere], SphereMesh(12, 20, false));
  Upload(meshes_[kSphere + 1], SphereMesh(6, 10, false));
  Upload(meshes_[kDome], SphereMesh(12, 20, true));
  Upload(meshes_[kDome + 1], SphereMesh(6, 10, true));
  Upload(meshes_[kCylinder], CylinderMesh(20, true));
  Upload(meshes_[kCylinder + 1], CylinderMesh(10, true));
  Upload(meshes_[kTube], CylinderMesh(20, false));
  Upload(meshes_[kTube + 1], CylinderMesh(10, false));
  glGenVertexArrays(1, &overlayVao_);
  glGenBuffers(1, &overlayVbo_);
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  glEnableVertexAttribArray(0);
  // The attribute pointer remembers the buffer bound at this moment, so the vertex array and
  // buffer are bound first. The flushes then only refill the buffer. The offsets follow the field
  // order of Vertex2D: two floats of position, four of colour.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(2 * sizeof(float)));
  glGenVertexArrays(1, &billboardVao_);
  glGenBuffers(1, &billboardVbo_);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  // Colour starts after three floats of position and two of corner, as QueueBillboard fills them.
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
  return true;
}

void Renderer::Upload(Mesh& mesh, const std::vector<float>& soup) {
  // Shared corners are stored once and drawn by index, so each is shaded once per instance
  // instead of once per triangle that uses it (a sphere: 1,440 corners, about 230 distinct).
  std::vector<float> vertices;
  std::vector<unsigned> indices;
  std::map<std::array<float, 6>, unsigned> seen;
  for (size_t i = 0; i + 6 <= soup.size(); i += 6) {
    std::array<float, 6> v;
    std::copy_n(soup.begin() + static_cast<std::ptrdiff_t>(i), 6, v.begin());
    // Corners merge only when position and normal are both equal. A box's 36 corners become 24,
    // not 8, because the three faces meeting at a corner have different normals. A new corner's
    // index is the number stored so far.
    auto [it, added] = seen.try_emplace(v, static_cast<unsigned>(vertices.size() / 6));
    if (added) vertices.insert(vertices.end(), v.begin(), v.end());
    indices.push_back(it->second);
  }
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glGenBuffers(1, &mesh.ibo);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be made while mesh.vao is bound; the draw
  // call then needs no index buffer of its own.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(unsigned)), indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  // The per-instance part: four columns of the model matrix, three of the normal matrix, the
  // colour; refilled every frame.
  glGenBuffers(1, &mesh.instanceVbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.instanceVbo);
  // A divisor of 1 moves the attribute on once per instance instead of once per vertex. A matrix
  // takes one location per column, so the model fills 2 to 5, the normal matrix 6 to 8 and the
  // colour 9, matching kSolidVertex.
  auto attribute = [](GLuint location, int floats, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, floats, GL_FLOAT, GL_FALSE, sizeof(ShapeInstance), reinterpret_cast<void*>(offset));
    glVertexAttribDivisor(location, 1);
  };
  for (GLuint c = 0; c < 4; ++c) attribute(2 + c, 4, offsetof(ShapeInstance, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < 3; ++c) attribute(6 + c, 3, offsetof(ShapeInstance, normal) + c * 3 * sizeof(float));
  attribute(9, 4, offsetof(ShapeInstance, color));
  glBindVertexArray(0);
  // FlushShapes takes a count of 0 as a mesh that has nothing to draw.
  mesh.indices = static_cast<int>(indices.size());
}

// Must come before SetCamera, which uses the height stored here. Whatever is still queued from
// before is dropped, not drawn.
void Renderer::BeginFrame(int width, int height, Color clear) {
  width_ = width;
  height_ = height;
  glViewport(0, 0, width, height);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // FlushOverlay switches the depth test off and leaves blending on, so both are set again for
  // each frame.
  glEnable(GL_DEPTH_TEST);
  // The world is left-handed and drawn through a mirror, so faces are not culled.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  overlay_.clear();
  billboards_.clear();
  for (auto& list : instances_) list.clear();
  stats_ = {};
}

void Renderer::SetCamera(const glm::mat4& view, const glm::mat4& projection) {
  // What was queued is seen through the camera it was queued under.
  FlushShapes();
  FlushBillboards();
  viewProjection_ = projection * view;
  // Pixels covered by one unit at depth 1. With a 90 degree vertical field of view
  // projection[1][1] is 1, so a height of 720 gives 360.
  pixelsPerUnitAtUnitDepth_ = projection[1][1] * static_cast<float>(height_) / 2;
  // The view's first two rows are the world directions that land on screen x and y (its
  // rotation part is orthogonal, mirrored or not).
  cameraRight_ = glm::normalize(glm::vec3(view[0][0], view[1][0], view[2][0]));
  cameraUp_ = glm::normalize(glm::vec3(view[0][1], view[1][1], view[2][1]));
}

// Estimates the on-screen size in pixels from the longest side and the largest scale of the
// matrix, divided by depth. At 360 pixels per unit, a 1 unit shape 36 units away comes to 10.
float Renderer::PixelsAcross(const glm::mat4& at, Vector3 size) const {
  const float w = (viewProjection_ * at[3]).w;  // depth in front of the camera
  // At or behind the camera plane the division means nothing; infinity makes DrawShape pick the
  // detailed mesh.
  if (w <= 1e-4f) return std::numeric_limits<float>::infinity();
  const float scale = std::max({glm::length(glm::vec3(at[0])), glm::length(glm::vec3(at[1])), glm::length(glm::vec3(at[2]))});
  return scale * std::max({size.x, size.y, size.z}) * pixelsPerUnitAtUnitDepth_ / w;
}

// Only queues. `kind` is the final mesh index, with the level of detail already added.
void Renderer::DrawMesh(int kind, const glm::mat4& model, Color color) {
  ShapeInstance instance;
  instance.model = model;
  // The inverse transpose keeps normals at right angles to a surface under uneven scale:
  // stretching x by 2 turns the normal (1, 1, 0) into (0.5, 1, 0), which the shader normalises.
  instance.normal = glm::transpose(glm::inverse(glm::mat3(model)));
  instance.color = ToVec(color);
  instances_[kind].push_back(instance);
}

void Renderer::FlushShapes() {
  bool any = false;
  for (auto& list : instances_) any = any || !list.empty();
  if (!any) return;
  glUseProgram(solidProgram_);
  glUniformMatrix4fv(viewProjectionLocation_, 1, GL_FALSE, glm::value_ptr(viewProjection_));
  // Shapes are drawn by mesh kind, not in the order they were queued; the depth test decides which
  // is in front.
  for (int k = 0; k < kMeshKinds; ++k) {
    auto& list = instances_[k];
    const Mesh& mesh = meshes_[k];
    if (list.empty() || !mesh.indices) continue;
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * sizeof(ShapeInstance)), list.data(), GL_STREAM_DRAW);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indices, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(list.size()));
    ++stats_.drawCalls;
    // Emptied so that a second flush in the same frame does not draw these again.
    list.clear();
  }
}

void Renderer::DrawShape(ShapeKind kind, const glm::mat4& entity, Vector3 center, Vector3 size, Color color) {
  // The centre is in the entity's own space, so it turns and scales with the entity.
  glm::mat4 at = glm::translate(entity, {center.x, center.y, center.z});
  if (kind == ShapeKind::Box) {
    DrawMesh(kBox, glm::scale(at, {size.x, size.y, size.z}), color);
    return;
  }
  // Boxes have returned by now, as they have a single mesh. The estimate uses the current camera,
  // so SetCamera has to come before the shapes it is meant for.
  const int far = PixelsAcross(at, size) < kDetailPixels ? 1 : 0;
  if (kind == ShapeKind::Sphere) {
    // Only size.x counts for a sphere; y and z still weigh in the choice of detail above.
    DrawMesh(kSphere + far, glm::scale(at, glm::vec3(size.x)), color);
    return;
  }
  if (kind == ShapeKind::Cylinder) {
    DrawMesh(kCylinder + far, glm::scale(at, {size.x, size.y, size.z}), color);
    return;
  }
  // A capsule is an open tube between two domes, so its ends stay round at any height and
  // nothing is drawn inside it.
  float diameter = size.x, body = std::max(size.y - diameter, 0.0f);
  // For size (1, 3, 1) the diameter is 1 and the body 2: the tube spans y -1 to 1 and the domes
  // reach -1.5 and 1.5. When the height is no more than the diameter the body is 0, and the two
  // domes meet as a sphere.
  if (body > 0) DrawMesh(kTube + far, glm::scale(at, {diameter, body, diameter}), color);
  DrawMesh(kDome + far, glm::scale(glm::translate(at, {0, 0.5f * body, 0}), glm::vec3(diameter)), color);
  // The lower dome is the upper one mirrored in y. That reverses its triangles, which is harmless
  // only while faces are not culled; the normal matrix mirrors its normals as well.
  DrawMesh(kDome + far, glm::scale(glm::translate(at, {0, -0.5f * body, 0}), {diameter, -diameter, diameter}), color);
}

// Turned to the camera of the last SetCamera; the corners are fixed here, when queued, not when
// drawn.
void Renderer::DrawBillboard(Vector3 center, float size, Color c) { QueueBillboard(center, cameraRight_, cameraUp_, size, c); }

// Lies flat in the x, z plane whatever the camera does.
void Renderer::DrawGroundDisc(Vector3 center, float size, Color c) { QueueBillboard(center, {1, 0, 0}, {0, 0, 1}, size, c); }

void Renderer::QueueBillboard(Vector3 center, glm::vec3 right, glm::vec3 up, float size, Color c) {
  // Written as negated comparisons so that NaN is turned away along with zero and negative values.
  if (!(size > 0) || !(c.a > 0)) return;
  const glm::vec3 p(center.x, center.y, center.z);
  const glm::vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
  // x and y are -1 or 1 and serve twice: they place the corner half a size from the centre and go
  // to the shader as the offset for the fade.
  auto at = [&](float x, float y) {
    glm::vec3 q = p + r * x + u * y;
    return BillboardVertex{q.x, q.y, q.z, x, y, c.r, c.g, c.b, c.a};
  };
  const BillboardVertex a = at(-1, -1), b = at(-1, 1), d = at(1, 1), e = at(1, -1);
  billboards_.insert(billboards_.end(), {a, b, d, a, d, e});
}

// Runs after FlushShapes, so that the depth test can hide billboards behind solid shapes. They are
// blended in the order they were queued, without sorting by depth.
void Renderer::FlushBillboards() {
  if (billboards_.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);  // see-through: they hide neither the shapes nor each other
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(billboardProgram_);
  glUniformMatrix4fv(billboardViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection_));
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboards_.size() * sizeof(BillboardVertex)),
               billboards_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(billboards_.size()));
  ++stats_.drawCalls;
  // Must be restored: with depth writes off, later shapes would leave no depth and the next
  // BeginFrame could not clear the depth buffer.
  glDepthMask(GL_TRUE);
  billboards_.clear();
}

// Corners go round the quad in order; it is split along the diagonal from 0 to 2.
void Renderer::DrawQuad(const Vector2 q[4], Color c) {
  Vertex2D v[4];
  for (int i = 0; i < 4; ++i) v[i] = {q[i].x, q[i].y, c.r, c.g, c.b, c.a};
  overlay_.insert(overlay_.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

namespace {
// The built-in font's capital letters are 7 units high, its lines 12 apart.
constexpr float kFontCapHeight = 7;
}

float Renderer::TextWidth(std::string_view text, float pixelHeight) {
  // The font code wants a zero-terminated, writable string, which a string_view does not promise.
  std::string copy(text);
  return stb_easy_font_width(copy.data()) * pixelHeight / kFontCapHeight;
}

void Renderer::DrawText(float x, float y, float pixelHeight, std::string_view text, Color c) {
  // Shared by all calls, so text must be drawn from one thread. A quad takes 4 vertices of 16
  // bytes, so 65536 / 64 = 1024 quads fit in one call; text beyond that is cut off.
  static std::vector<char> buffer(1 << 16);
  std::string copy(text);
  int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), static_cast<int>(buffer.size()));
  float scale = pixelHeight / kFontCapHeight;
  // Must match the 16 bytes per vertex that stb_easy_font writes. Its z and colour are ignored.
  struct FontVertex { float x, y, z; unsigned char color[4]; };
  const auto* v = reinterpret_cast<const FontVertex*>(buffer.data());
  for (int q = 0; q < quads; ++q) {
    Vertex2D corner[4];
    // The font's y grows downwards and the overlay's upwards, hence the minus: (x, y) is the top
    // left of the text and further lines go down from there.
    for (int k = 0; k < 4; ++k) corner[k] = {x + v[q * 4 + k].x * scale, y - v[q * 4 + k].y * scale, c.r, c.g, c.b, c.a};
    overlay_.insert(overlay_.end(), {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]});
  }
}

void Renderer::FlushOverlay() {
  if (overlay_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(flatProgram_);
  // With a UI size set, overlay coordinates are in its units and stretched over the viewport: 1280
  // by 720 on a 1920 by 1080 frame makes each unit 1.5 pixels. The size in force at this flush
  // applies to everything queued.
  const bool ui = uiWidth_ > 0 && uiHeight_ > 0;
  glUniform2f(screenLocation_, static_cast<float>(ui ? uiWidth_ : width_), static_cast<float>(ui ? uiHeight_ : height_));
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlay_.size() * sizeof(Vertex2D)), overlay_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(overlay_.size()));
  ++stats_.drawCalls;
  overlay_.clear();
}

// The order matters: billboards test against the depth of the shapes, and the overlay covers both.
void Renderer::EndFrame() {
  FlushShapes();
  FlushBillboards();
  FlushOverlay();
  glBindVertexArray(0);
}

// Blocks until GL has carried out every command issued so far; shapes still in the lists are not
// among them.
void Renderer::Finish() { glFinish(); }

// Call after EndFrame and before the buffers are swapped, since the back buffer's content is
// undefined after a swap.
bool Renderer::SaveScreenshot(const std::filesystem::path& file) const {
  std::vector<unsigned char> pixels(static_cast<size_t>(width_) * height_ * 4);
  glReadBuffer(GL_BACK);
  // Four bytes a pixel keep every row a multiple of 4, so GL's default row alignment adds no
  // padding.
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL returns the bottom row first and PNG stores the top row first. The setting is global to
  // stb_image_write and stays on for later writes.
  stbi_flip_vertically_on_write(1);
  if (!stbi_write_png(file.c_str(), width_, height_, 4, pixels.data(), width_ * 4)) {
    Log::Error("Cannot write the screenshot {}", file.string());
    return false;
  }
  return true;
}

}  // namespace platform
