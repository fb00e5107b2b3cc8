#pragma once
// The size of the screen in pixels. The window sets it; without one it stays 1280 x 720.
namespace platform {

class Screen {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  /// Sizes below one pixel are refused: every conversion divides by them.
  void SetSize(int width, int height) {
    if (width >= 1 && height >= 1) { width_ = width; height_ = height; }
  }

 private:
  int width_ = 1280;
  int height_ = 720;
};

}  // namespace platform
