#pragma once
// The world's UI: the live canvases and cameras, the pointer's path to buttons and sliders,
// and the list of what to draw.
//
// Draw order: world canvases first, then screen overlays; within each group by sort order,
// then in the order they became active; within a canvas parents before children and earlier
// siblings before later ones. What is drawn later is on top and gets the pointer first.
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/input/Pointer.h"
#include "platform/math/Vector.h"

namespace platform {

class Button;
class Camera;
class Canvas;
class Entity;
class Graphic;
class Slider;
class World;

struct UiDrawItem {
  Entity* entity = nullptr;
  const Graphic* graphic = nullptr;
  Vector2 corners[4];        // screen pixels: lower left, upper left, upper right, lower right
  float depth = 0;           // distance in front of the camera; 0 for overlays
  Color color;
  const std::string* text = nullptr;  // set for text labels
  int fontSize = 0;
};

class UiSystem {
 public:
  explicit UiSystem(World& world);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  void AddCanvas(Canvas* canvas);
  void RemoveCanvas(Canvas* canvas);
  void AddCamera(Camera* camera);
  void RemoveCamera(Camera* camera);
  Camera* MainCamera() const;

  /// Canvases in draw order (bottom first). Valid until the next call.
  const std::vector<Canvas*>& CanvasesInDrawOrder();
  /// Re-lays out every canvas (the screen may have changed size, elements may have moved).
  void LayoutAll();
  /// The topmost element under the pointer that catches it (a graphic with raycastTarget, or
  /// a button), none when there is none.
  Entity* Raycast(Vector2 screen);
  /// Whether a press at `screen` would work a control (an interactable button or slider), so
  /// whoever else reads the pointer can leave that press alone.
  bool IsControlAt(Vector2 screen);
  /// Everything visible, bottom first.
  void BuildDrawList(std::vector<UiDrawItem>& out);

  /// Feeds one frame's pointer state: press and release over the same interactable button
  /// clicks it; a press on a slider drags its value along the slider's width.
  void HandlePointer(const PointerState& state);

 private:
  Button* ButtonAt(Vector2 screen);
  /// The control a press at `screen` works: a button, else a slider; both none when none.
  void ControlAt(Vector2 screen, Button*& button, Slider*& slider);
  void DragSlider(Slider& slider, Vector2 screen);

  void LayOut(const std::vector<Canvas*>& canvases);

  World& world_;
  std::vector<Canvas*> canvases_;  // active ones; each knows its index, so leaving is O(1)
  std::vector<Canvas*> drawOrder_;
  uint64_t nextCanvasSerial_ = 1;
  std::vector<Ref<Camera>> cameras_;
  Ref<Button> pressedButton_;
  Ref<Slider> draggedSlider_;
};

}  // namespace platform
