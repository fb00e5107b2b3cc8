#pragma once
// The root of a UI tree: drawn over the screen (the default) or placed in the world and seen
// through a camera. Its entity carries the root rectangle.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Camera.h"

namespace platform {


class Canvas : public Component {
 public:
  bool WorldSpace() const { return worldSpace_; }
  void SetWorldSpace(bool worldSpace);
  /// The camera a world canvas is seen through (none for a screen overlay).
  Camera* WorldCamera() const { return worldCamera_.Get(); }
  void SetWorldCamera(Camera* camera) { worldCamera_ = camera; }
  /// Canvases with a higher order are drawn later, so on top; overlays are above world ones.
  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }
  /// The camera through which points of this canvas reach the screen: none for an overlay.
  Camera* EventCamera() const { return worldSpace_ ? worldCamera_.Get() : nullptr; }

  template <class V> void Describe(V& v) {
    v("worldSpace", worldSpace_);
    v("worldCamera", worldCamera_);
    v("sortOrder", sortOrder_);
  }

  void OnCreate() override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class UiSystem;
  int registryIndex_ = -1;      // place in the UI system's list while active
  uint64_t activationSerial_ = 0;  // when it joined: ties in draw order go by it
  bool worldSpace_ = false;
  Ref<Camera> worldCamera_;
  int sortOrder_ = 0;
};

}  // namespace platform
