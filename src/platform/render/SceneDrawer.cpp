#include "platform/render/SceneDrawer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Entity.h"
#include "platform/visuals/Shape.h"

namespace platform {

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
  v.view = glm::lookAt(glm::vec3(0, 24, 18), glm::vec3(0, 0, -2), glm::vec3(0, 1, 0)) * mirror;
  v.projection = glm::perspective(glm::radians(50.0f), height > 0 ? float(width) / height : 1.0f, 0.3f, 300.0f);
  return v;
}

namespace {
void DrawEntity(const Entity& entity, Renderer& renderer, std::vector<Shape*>& scratch) {
  if (!entity.ActiveInHierarchy()) return;
  scratch.clear();
  entity.GetComponents<Shape>(scratch);
  if (!scratch.empty()) {
    glm::mat4 m = EntityMatrix(entity);
    for (Shape* shape : scratch)
      if (shape->Enabled()) renderer.DrawShape(shape->kind, m, shape->center, shape->size, shape->color);
  }
  for (size_t i = 0; i < entity.ChildCount(); ++i) DrawEntity(*entity.Child(i), renderer, scratch);
}
}  // namespace

void DrawShapes(World& world, Renderer& renderer) {
  std::vector<Shape*> scratch;
  world.ForEachRoot([&](const Entity& root) { DrawEntity(root, renderer, scratch); });
}

}  // namespace platform
