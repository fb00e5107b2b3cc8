/*
 * Turns anchors, pivot, offset and size delta into entity positions. Sizes are worked out on
 * demand by walking up the parent rectangles, while positions are written into the entities by
 * PlaceSelf and can go stale when something above changes. ApplyLayout carries a change down from
 * a rectangle to its children; ApplyLayoutFromRoot refreshes the ancestors of a single rectangle
 * before its world position is read.
 */
#include "platform/ui/UiRect.h"

#include <cmath>

#include "platform/core/Entity.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

// Describe exposes the fields directly, so they can hold values the setters would refuse; layout
// code reads them through these.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
Vector2 Finite(Vector2 v, Vector2 fallback) { return {Finite(v.x, fallback.x), Finite(v.y, fallback.y)}; }

}  // namespace

UiRect& UiRect::Of(Entity& entity) {
  if (auto* r = entity.GetComponent<UiRect>()) return *r;
  return *entity.AddComponent<UiRect>();
}

void UiRect::SetAnchorMin(Vector2 v) { if (v.IsFinite()) { anchorMin_ = v; ApplyLayout(); } }
void UiRect::SetAnchorMax(Vector2 v) { if (v.IsFinite()) { anchorMax_ = v; ApplyLayout(); } }
void UiRect::SetAnchors(Vector2 min, Vector2 max) {
  if (!min.IsFinite() || !max.IsFinite()) return;
  // Both anchors change before the single layout, so no rectangle with one old and one new anchor
  // is ever applied.
  anchorMin_ = min;
  anchorMax_ = max;
  ApplyLayout();
}
void UiRect::SetPivot(Vector2 v) { if (v.IsFinite()) { pivot_ = v; ApplyLayout(); } }
void UiRect::SetAnchoredPosition(Vector2 v) { if (v.IsFinite()) { anchoredPosition_ = v; ApplyLayout(); } }
void UiRect::SetSizeDelta(Vector2 v) { if (v.IsFinite()) { sizeDelta_ = v; ApplyLayout(); } }
void UiRect::Stretch() {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  anchoredPosition_ = {};
  sizeDelta_ = {};
  ApplyLayout();
}

UiRect* UiRect::ParentRect() const {
  Entity* p = GetEntity().Parent();
  return p ? p->GetComponent<UiRect>() : nullptr;
}

Canvas* UiRect::GetCanvas() const { return GetEntity().GetComponentInParent<Canvas>(); }

bool UiRect::IsScreenRoot() const {
  auto* canvas = GetEntity().GetComponent<Canvas>();
  // An overlay canvas nested directly under another rectangle is no root: it is laid out like any
  // other element.
  return canvas && !canvas->WorldSpace() && !ParentRect();
}

Vector2 UiRect::Size() const {
  Vector2 size;
  if (IsScreenRoot()) {
    const Screen& screen = GetWorld().Service<Screen>();
    size = {static_cast<float>(screen.Width()), static_cast<float>(screen.Height())};
  } else if (UiRect* parent = ParentRect()) {
    Vector2 span = Finite(anchorMax_, {}) - Finite(anchorMin_, {});
    // Anchors 0.25 to 0.75 in a parent 400 wide with a delta of 20 give 0.5 x 400 + 20 = 220. The
    // recursion ends at a screen root or at a rectangle without a parent one.
    size = Vector2::Scale(span, parent->Size()) + Finite(sizeDelta_, {});
  } else {
    size = Finite(sizeDelta_, {});
  }
  // Crossed anchors or a negative delta collapse the rectangle rather than turn it inside out.
  return {std::isfinite(size.x) ? std::max(size.x, 0.f) : 0.f, std::isfinite(size.y) ? std::max(size.y, 0.f) : 0.f};
}

Vector2 UiRect::LocalMin() const {
  Vector2 pivot = Finite(pivot_, {0.5f, 0.5f});
  Vector2 size = Size();
  return {-pivot.x * size.x, -pivot.y * size.y};
}

bool UiRect::ContainsLocal(Vector2 p) const {
  Vector2 lo = LocalMin(), size = Size();
  // Half-open, so an empty rectangle contains nothing and neighbours never share a point.
  return p.x >= lo.x && p.x < lo.x + size.x && p.y >= lo.y && p.y < lo.y + size.y;
}

void UiRect::GetLocalCorners(Vector3 out[4]) const {
  Vector2 lo = LocalMin(), size = Size();
  out[0] = {lo.x, lo.y, 0};
  out[1] = {lo.x, lo.y + size.y, 0};
  out[2] = {lo.x + size.x, lo.y + size.y, 0};
  out[3] = {lo.x + size.x, lo.y, 0};
}

void UiRect::GetWorldCorners(Vector3 out[4]) {
  ApplyLayoutFromRoot();
  GetLocalCorners(out);
  for (int i = 0; i < 4; ++i) out[i] = GetEntity().TransformPoint(out[i]);
}

void UiRect::PlaceSelf() {
  Entity& e = GetEntity();
  // Recorded ahead of the early returns, so OnParentChanged can tell a new parent from one already
  // laid out under.
  laidOutUnder_ = e.Parent();
  if (IsScreenRoot()) {
    // The overlay canvas's world space is the screen: one unit a pixel, origin lower left.
    Vector2 size = Size();
    Vector2 pivot = Finite(pivot_, {0.5f, 0.5f});
    // A pivot of 0.5 on 1280 x 720 gives (640, 360), which puts the lower-left corner at the world
    // origin.
    Vector3 want{pivot.x * size.x, pivot.y * size.y, 0};
    if (!overlayPlaced_) {
      // Kept so that a canvas switched to world space goes back where its entity was.
      overlayPlaced_ = true;
      poseBeforeOverlay_ = {e.LocalPosition(), e.LocalRotation(), e.LocalScale()};
    }
    if (e.Parent()) {
      if (e.Position() != want) e.SetPosition(want);
    } else if (e.LocalPosition() != want || e.LocalRotation() != Quaternion::Identity() || e.LocalScale() != Vector3::One()) {
      e.SetLocalPosition(want);
      e.SetLocalRotation(Quaternion::Identity());
      e.SetLocalScale(Vector3::One());
    }
    return;
  }
  // The saved pose is restored once; with the flag cleared, later layouts leave alone whatever
  // pose the entity is given in world space.
  if (overlayPlaced_) {
    overlayPlaced_ = false;
    e.SetLocalPosition(poseBeforeOverlay_.position);
    e.SetLocalRotation(poseBeforeOverlay_.rotation);
    e.SetLocalScale(poseBeforeOverlay_.scale);
  }
  UiRect* parent = ParentRect();
  if (!parent) return;  // placed in the world by its entity
  Vector2 parentMin = parent->LocalMin(), parentSize = parent->Size();
  Vector2 aMin = Finite(anchorMin_, {}), aMax = Finite(anchorMax_, {});
  Vector2 pivot = Finite(pivot_, {0.5f, 0.5f});
  Vector2 anchorLo = parentMin + Vector2::Scale(aMin, parentSize);
  Vector2 anchorHi = parentMin + Vector2::Scale(aMax, parentSize);
  // With a centred pivot, a parent 400 wide starts at -200; anchors 0.25 and 0.75 then lie at -100
  // and 100, and this element's pivot of 0.5 puts the reference point at 0.
  Vector2 ref{anchorLo.x + (anchorHi.x - anchorLo.x) * pivot.x, anchorLo.y + (anchorHi.y - anchorLo.y) * pivot.y};
  Vector2 p = ref + Finite(anchoredPosition_, {});
  // Depth stays the entity's own: the layout decides only x and y.
  Vector3 local = e.LocalPosition();
  if (!std::isfinite(local.z)) local.z = 0;
  Vector3 want{p.x, p.y, local.z};
  if (want.IsFinite() && (local.x != want.x || local.y != want.y)) e.SetLocalPosition(want);
}

void UiRect::ApplyLayout() {
  PlaceSelf();
  Entity& e = GetEntity();
  // A child entity without a rectangle ends the descent on its branch, matching ParentRect, which
  // looks only one level up.
  for (size_t i = 0; i < e.ChildCount(); ++i)
    if (auto* child = e.Child(i)->GetComponent<UiRect>()) child->ApplyLayout();
}

void UiRect::ApplyLayoutFromRoot() {
  UiRect* chain[64];
  int n = 0;
  // Collected from this rectangle upwards and placed in reverse; siblings and children stay as
  // they were.
  for (UiRect* r = this; r && n < 64; r = r->ParentRect()) chain[n++] = r;
  for (int i = n - 1; i >= 0; --i) chain[i]->PlaceSelf();
}

void UiRect::OnActivate() { ApplyLayout(); }

void UiRect::OnParentChanged() {
  if (GetEntity().Parent() != laidOutUnder_) ApplyLayout();
}

}  // namespace platform
