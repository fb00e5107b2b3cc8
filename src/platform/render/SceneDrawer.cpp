/*
 * Turns the world's entities, particles and UI into draw calls on a Renderer. DrawWorld runs a
 * frame: it begins it, derives a view and projection from the main camera or a fixed fallback,
 * then walks the entity tree, the particles and the UI list. Nothing is kept between frames except
 * the UI list's buffer. The camera has to be set before shapes and particles are handed over,
 * because the renderer flushes queued shapes at SetCamera and turns billboards towards the current
 * camera.
 */
#include "platform/render/SceneDrawer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Entity.h"
#include "platform/effects/ParticleEffect.h"
#include "platform/ui/UiSystem.h"
#include "platform/visuals/Shape.h"

namespace platform {

// Multiplies translation * rotation * scale, so a local point is scaled first, then turned, then
// moved. glm::quat takes w first.
glm::mat4 EntityMatrix(const Entity& entity) {
  Vector3 p = entity.Position(), s = entity.LossyScale();
  Quaternion q = entity.Rotation();
  glm::mat4 m = glm::translate(glm::mat4(1.0f), {p.x, p.y, p.z});
  m *= glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
  return glm::scale(m, {s.x, s.y, s.z});
}

CameraView DefaultCameraView(int width, int height) {
  CameraView v;
  // Our world is left-handed (+z forward); mirror z into GL's right-handed view space.
  glm::mat4 mirror = glm::scale(glm::mat4(1.0f), {1, 1, -1});
  // The lookAt points are already mirrored: in world terms the eye is at (0, 24, -18), looking at
  // (0, 0, 2).
  v.view = glm::lookAt(glm::vec3(0, 24, 18), glm::vec3(0, 0, -2), glm::vec3(0, 1, 0)) * mirror;
  v.projection = glm::perspective(glm::radians(50.0f), height > 0 ? float(width) / height : 1.0f, 0.3f, 300.0f);
  return v;
}

CameraView ViewOf(const Camera& camera, int width, int height) {
  const Entity& e = camera.GetEntity();
  Vector3 p = e.Position();
  Quaternion q = e.Rotation();
  // The camera's scale is left out, so a scaled parent cannot stretch the view.
  glm::mat4 pose = glm::translate(glm::mat4(1.0f), {p.x, p.y, p.z}) * glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
  CameraView v;
  // The camera looks along its +z; GL's view space looks along -z.
  v.view = glm::scale(glm::mat4(1.0f), {1, 1, -1}) * glm::inverse(pose);
  v.projection = glm::perspective(glm::radians(camera.FieldOfView()), height > 0 ? float(width) / height : 1.0f,
                                  camera.NearClipPlane(), camera.FarClipPlane());
  return v;
}

namespace {
// One pass over each entity's components: its shapes, then its shadow on the ground.
void DrawEntity(const Entity& entity, Renderer& renderer) {
  // Returning here also skips the children, so an inactive entity hides its whole subtree.
  if (!entity.ActiveInHierarchy()) return;
  bool placed = false;
  glm::mat4 m;
  for (size_t i = 0; i < entity.ComponentCount(); ++i) {
    Component* c = entity.ComponentAt(i);
    if (!c->Enabled()) continue;
    if (const Shape* shape = c->As<Shape>()) {
      // The matrix is built at the first enabled shape and reused for the entity's other shapes;
      // entities without one never pay for it.
      if (!placed) m = EntityMatrix(entity), placed = true;
      renderer.DrawShape(shape->kind, m, shape->center, shape->size, shape->color);
    } else if (const Shadow* shadow = c->As<Shadow>()) {
      const Vector3 p = entity.Position();
      // Lifted by 0.03 so that ground at the entity's own height does not hide the disc in the
      // depth test. The disc takes a full width, hence twice the radius.
      renderer.DrawGroundDisc({p.x, p.y + 0.03f, p.z}, 2 * shadow->radius, Color(0, 0, 0, shadow->opacity));
    }
  }
  for (size_t i = 0; i < entity.ChildCount(); ++i) DrawEntity(*entity.Child(i), renderer);
}
}  // namespace

void DrawShapes(World& world, Renderer& renderer) {
  world.ForEachRoot([&](const Entity& root) { DrawEntity(root, renderer); });
}

void DrawParticles(World& world, Renderer& renderer) {
  const ParticleSystem* system = world.FindService<ParticleSystem>();
  // A world without a particle system simply draws none.
  if (!system) return;
  for (const Particle& p : system->Particles()) renderer.DrawBillboard(p.position, p.size, p.color);
}

void DrawUi(World& world, Renderer& renderer) {
  static thread_local std::vector<UiDrawItem> items;  // kept, like the shapes' scratch
  world.Service<UiSystem>().BuildDrawList(items);
  for (const UiDrawItem& item : items) {
    if (item.color.a <= 0) continue;
    if (!item.text) {
      renderer.DrawQuad(item.corners, item.color);
      continue;
    }
    if (item.text->empty()) continue;
    // Centred in the label's rectangle; the size is the label's, scaled with world canvases.
    float left = item.corners[0].x, right = item.corners[2].x, bottom = item.corners[0].y, top = item.corners[1].y;
    float height = static_cast<float>(item.fontSize) * 0.7f;
    float width = Renderer::TextWidth(*item.text, height);
    // DrawText wants the top left of the line. With left 100, right 300 and width 80, x is 160;
    // with bottom 20, top 60 and height 14, y is 47, so the line spans 33 to 47 around the middle,
    // 40.
    renderer.DrawText((left + right - width) / 2, (bottom + top + height) / 2, height, *item.text, item.color);
  }
}

void DrawWorld(World& world, Renderer& renderer, int width, int height, Color background) {
  renderer.BeginFrame(width, height, background);
  Camera* camera = world.Service<UiSystem>().MainCamera();
  CameraView view = camera ? ViewOf(*camera, width, height) : DefaultCameraView(width, height);
  renderer.SetCamera(view.view, view.projection);
  DrawShapes(world, renderer);
  DrawParticles(world, renderer);
  DrawUi(world, renderer);
  renderer.EndFrame();
}

}  // namespace platform
