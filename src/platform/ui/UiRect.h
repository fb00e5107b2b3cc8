#pragma once
// The rectangle of a UI element, laid out inside its parent's rectangle.
//
// Anchors are fractions of the parent rectangle; equal anchors pin the element to one point,
// different ones stretch it with the parent. The pivot (a fraction of the element's own
// rectangle) is the entity's position: it sits at the anchor point interpolated by the pivot,
// moved by the anchored position. Size = (anchorMax - anchorMin) x parent size + sizeDelta.
// A rectangle with no parent rectangle uses sizeDelta as its size; the root of a screen
// overlay canvas is the whole screen, in pixels.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

namespace platform {

class Canvas;

class UiRect : public Component {
 public:
  /// The rectangle of `entity`, added when it has none.
  static UiRect& Of(Entity& entity);

  Vector2 AnchorMin() const { return anchorMin_; }
  Vector2 AnchorMax() const { return anchorMax_; }
  Vector2 Pivot() const { return pivot_; }
  Vector2 AnchoredPosition() const { return anchoredPosition_; }
  Vector2 SizeDelta() const { return sizeDelta_; }
  // Setters refuse non-finite values and re-lay out this element and its children.
  void SetAnchorMin(Vector2 v);
  void SetAnchorMax(Vector2 v);
  void SetAnchors(Vector2 min, Vector2 max);
  void SetPivot(Vector2 v);
  void SetAnchoredPosition(Vector2 v);
  void SetSizeDelta(Vector2 v);
  /// Anchors (0, 0)-(1, 1), no offsets: the element covers its parent.
  void Stretch();

  /// Width and height in the parent's units; never negative, never NaN.
  Vector2 Size() const;
  /// Lower-left corner in the element's own space (the pivot is the origin).
  Vector2 LocalMin() const;
  bool ContainsLocal(Vector2 local) const;
  /// Corners in the element's own space and in the world: lower left, upper left, upper right,
  /// lower right. For a screen overlay canvas world units are screen pixels.
  void GetLocalCorners(Vector3 out[4]) const;
  void GetWorldCorners(Vector3 out[4]);

  UiRect* ParentRect() const;
  /// The nearest canvas on this entity or its parents.
  Canvas* GetCanvas() const;

  /// Places this entity (and, through them, its children) where the rectangle says.
  void ApplyLayout();
  /// Lays out the chain from the outermost rectangle down to this one (before reading world
  /// positions that may be stale).
  void ApplyLayoutFromRoot();

  template <class V> void Describe(V& v) {
    v("anchorMin", anchorMin_);
    v("anchorMax", anchorMax_);
    v("pivot", pivot_);
    v("anchoredPosition", anchoredPosition_);
    v("sizeDelta", sizeDelta_);
  }

  void OnActivate() override;
  /// Moved under another parent: lay out against the new parent's rectangle at once.
  void OnParentChanged() override;

 private:
  void PlaceSelf();
  bool IsScreenRoot() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_{};
  Vector2 sizeDelta_{100, 100};
  struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
  };
  const Entity* laidOutUnder_ = nullptr;  // compared only, never followed
  bool overlayPlaced_ = false;
  Pose poseBeforeOverlay_;
};

}  // namespace platform
