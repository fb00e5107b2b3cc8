/*
 * Keeps a world's canvases and cameras, sorts the canvases into one order and uses it forwards for
 * drawing and backwards for finding what lies under the pointer. Both paths lay the canvases out
 * first, so they work from the same rectangles. Each pointer sample arrives through the
 * subscription made in the constructor: a press picks a button or a slider, later samples drag
 * that slider, and a release clicks the button if it is still the one under the pointer. The draw
 * order lives in a shared member vector that each request rebuilds.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSpace.h"
#include "platform/ui/Widgets.h"

namespace platform {
namespace {

template <class T>
void AddOnce(std::vector<Ref<T>>& list, T* item) {
  // Entries whose object is gone are dropped here, so the list doesn't grow with dead references.
  // The order of the rest is kept, and MainCamera depends on it.
  std::erase_if(list, [](const Ref<T>& r) { return !r; });
  for (auto& r : list)
    if (r.Get() == item) return;
  list.emplace_back(item);
}

template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T* item) {
  std::erase_if(list, [item](const Ref<T>& r) { return !r || r.Get() == item; });
}

bool CatchesPointer(Entity& e) {
  for (size_t i = 0; i < e.ComponentCount(); ++i) {
    Component* c = e.ComponentAt(i);
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* g = c->As<Graphic>(); g && g->RaycastTarget()) return true;
    // A button catches the pointer without any graphic and even while not interactable, so it
    // still covers what lies behind it. A slider has no such case and needs a raycast graphic on
    // itself or on a child.
    if (c->As<Button>()) return true;
  }
  return false;
}

/// Topmost first: later children before earlier ones, children before their parent.
Entity* HitInTree(Entity& e, Vector2 screen, const Camera* camera) {
  if (!e.ActiveInHierarchy()) return nullptr;
  // Children are tried before this entity's own rectangle is looked at, so a child that sticks out
  // of its parent can still be hit.
  for (size_t i = e.ChildCount(); i-- > 0;)
    if (Entity* hit = HitInTree(*e.Child(i), screen, camera)) return hit;
  auto* rect = e.GetComponent<UiRect>();
  if (rect && CatchesPointer(e) && UiSpace::RectangleContainsScreenPoint(*rect, screen, camera)) return &e;
  return nullptr;
}

void DrawTree(Entity& e, const Camera::Projection* camera, bool overlay, std::vector<UiDrawItem>& out) {
  if (!e.ActiveInHierarchy()) return;
  if (auto* rect = e.GetComponent<UiRect>()) {
    // The rectangle's place on screen, worked out once for all its graphics.
    bool placed = false, visible = true;
    Vector2 screen[4];
    float depth = 0;
    for (size_t i = 0; i < e.ComponentCount(); ++i) {
      auto* g = e.ComponentAt(i)->As<Graphic>();
      if (!g || !g->IsActiveAndEnabled()) continue;
      // Done at the first active graphic, so an entity with nothing to draw costs no corner work.
      if (!placed) {
        placed = true;
        Vector3 corners[4];
        rect->GetWorldCorners(corners);
        for (int k = 0; k < 4; ++k) {
          if (overlay) {
            screen[k] = {corners[k].x, corners[k].y};
          } else {
            Vector3 p = camera->ToScreen(corners[k]);
            // One corner at or behind the camera hides all graphics of this entity. Its children
            // are still visited and judged by their own corners.
            visible = visible && p.z > 0;
            screen[k] = {p.x, p.y};
            // The farthest corner counts: depths 2, 2, 5, 5 give 5.
            depth = k == 0 ? p.z : std::max(depth, p.z);
          }
        }
      }
      if (!visible) break;
      UiDrawItem item;
      item.entity = &e;
      item.graphic = g;
      item.color = g->GetColor();
      if (auto* t = g->As<Text>()) {
        // Borrowed from the Text component, so the draw list must not be used after that component
        // is gone.
        item.text = &t->GetText();
        item.fontSize = t->FontSize();
      }
      std::copy(std::begin(screen), std::end(screen), item.corners);
      item.depth = depth;
      out.push_back(item);
    }
  }
  for (size_t i = 0; i < e.ChildCount(); ++i) DrawTree(*e.Child(i), camera, overlay, out);
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
  world.Service<PointerInput>().onSampled.Subscribe(this, &UiSystem::HandlePointer);
}

UiSystem::~UiSystem() {
  if (auto* pointer = world_.FindService<PointerInput>()) pointer->onSampled.Unsubscribe(this, &UiSystem::HandlePointer);
}

void UiSystem::AddCanvas(Canvas* canvas) {
  if (!canvas || canvas->registryIndex_ >= 0) return;
  canvas->registryIndex_ = static_cast<int>(canvases_.size());
  // A fresh serial on every registration puts a canvas that leaves and returns above others of
  // equal sort order.
  canvas->activationSerial_ = nextCanvasSerial_++;
  canvases_.push_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
  if (!canvas || canvas->registryIndex_ < 0) return;
  auto index = static_cast<size_t>(canvas->registryIndex_);
  // The last canvas fills the gap: removing B from A, B, C leaves A, C, with C's index now 1. This
  // shuffles the vector, which is why the draw order compares serials and not positions.
  canvases_[index] = canvases_.back();
  canvases_[index]->registryIndex_ = static_cast<int>(index);
  canvases_.pop_back();
  // Must come last: when the canvas is itself the last entry, the lines above write its old index
  // back.
  canvas->registryIndex_ = -1;
}
void UiSystem::AddCamera(Camera* camera) { AddOnce(cameras_, camera); }
void UiSystem::RemoveCamera(Camera* camera) { RemoveFrom(cameras_, camera); }

Camera* UiSystem::MainCamera() const {
  // With several active main cameras the one added first wins.
  for (auto& c : cameras_)
    if (c && c->IsActiveAndEnabled() && c->IsMain()) return c.Get();
  return nullptr;
}

const std::vector<Canvas*>& UiSystem::CanvasesInDrawOrder() {
  drawOrder_.clear();
  for (Canvas* c : canvases_) {
    // A canvas nested in another is drawn as part of the outer one's tree.
    Entity* p = c->GetEntity().Parent();
    // The search starts at the parent, so a canvas doesn't find itself.
    if (!p || !p->GetComponentInParent<Canvas>()) drawOrder_.push_back(c);
  }
  std::sort(drawOrder_.begin(), drawOrder_.end(), [](const Canvas* a, const Canvas* b) {
    if (a->WorldSpace() != b->WorldSpace()) return a->WorldSpace();
    if (a->SortOrder() != b->SortOrder()) return a->SortOrder() < b->SortOrder();
    // Serials are unique, so no two canvases compare equal and the unstable sort gives the same
    // order each time.
    return a->activationSerial_ < b->activationSerial_;
  });
  return drawOrder_;
}

void UiSystem::LayOut(const std::vector<Canvas*>& canvases) {
  for (Canvas* c : canvases)
    if (auto* rect = c->GetEntity().GetComponent<UiRect>()) rect->ApplyLayout();
}

void UiSystem::LayoutAll() { LayOut(CanvasesInDrawOrder()); }

Entity* UiSystem::Raycast(Vector2 screen) {
  if (!screen.IsFinite()) return nullptr;
  const auto& canvases = CanvasesInDrawOrder();
  LayOut(canvases);
  for (size_t i = canvases.size(); i-- > 0;) {
    Canvas* c = canvases[i];
    if (c->WorldSpace() && !c->EventCamera()) continue;  // not seen by anyone
    if (Entity* hit = HitInTree(c->GetEntity(), screen, c->EventCamera())) return hit;
  }
  return nullptr;
}

void UiSystem::BuildDrawList(std::vector<UiDrawItem>& out) {
  out.clear();
  const auto& canvases = CanvasesInDrawOrder();
  LayOut(canvases);
  for (Canvas* c : canvases) {
    const Camera* camera = c->EventCamera();
    if (c->WorldSpace() && !camera) continue;
    Camera::Projection view;
    // Projected once per canvas and shared by its whole tree.
    if (camera) view = camera->Project();
    DrawTree(c->GetEntity(), camera ? &view : nullptr, !c->WorldSpace(), out);
  }
}

Button* UiSystem::ButtonAt(Vector2 screen) {
  Entity* hit = Raycast(screen);
  return hit ? hit->GetComponentInParent<Button>() : nullptr;
}

void UiSystem::ControlAt(Vector2 screen, Button*& button, Slider*& slider) {
  button = nullptr;
  slider = nullptr;
  Entity* hit = Raycast(screen);
  if (!hit) return;
  // The hit is often a child, such as a label on a button, so the control is looked up through its
  // parents.
  Button* b = hit->GetComponentInParent<Button>();
  Slider* s = hit->GetComponentInParent<Slider>();
  // Also reached when a button was found but isn't interactable, so a slider around a disabled
  // button can still take the press.
  if (b && b->Interactable()) button = b;
  else if (s && s->Interactable()) slider = s;
}

bool UiSystem::IsControlAt(Vector2 screen) {
  Button* button;
  Slider* slider;
  ControlAt(screen, button, slider);
  return button || slider;
}

void UiSystem::DragSlider(Slider& slider, Vector2 screen) {
  auto* rect = slider.GetEntity().GetComponent<UiRect>();
  Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
  Vector2 local;
  if (!rect || !UiSpace::ScreenPointToLocalPointInRectangle(*rect, screen, canvas ? canvas->EventCamera() : nullptr, local)) return;
  float width = rect->Size().x;
  if (width <= 0) return;
  // With a left edge at -100 and a width of 200, a pointer at 50 gives 150 / 200 = 0.75. Past
  // either end the slider clamps the result, so the drag stays at that end.
  slider.SetNormalizedValue((local.x - rect->LocalMin().x) / width);
}

void UiSystem::HandlePointer(const PointerState& s) {
  if (!s.present) {
    // A pointer that vanishes ends the press without a click.
    pressedButton_.Reset();
    draggedSlider_.Reset();
    return;
  }
  if (s.down) {
    pressedButton_.Reset();
    draggedSlider_.Reset();
    Button* button;
    Slider* slider;
    ControlAt(s.position, button, slider);
    if (button) pressedButton_ = button;
    else if (slider) draggedSlider_ = slider;
  }
  // Runs on the press itself, so the value jumps to the pointer at once, and on the release, so
  // the last position counts too.
  if (draggedSlider_ && (s.held || s.down || s.up)) DragSlider(*draggedSlider_, s.position);
  // Handled after the press, so a down and an up in the same sample still make a click.
  if (s.up) {
    Button* pressed = pressedButton_.Get();
    // Cleared before Click, so listeners run with no press pending.
    pressedButton_.Reset();
    draggedSlider_.Reset();
    if (pressed && ButtonAt(s.position) == pressed) pressed->Click();
  }
}

}  // namespace platform
