#pragma once
namespace platform {
/// Registers the UI components (canvas, rectangle, image, text, slider, button, camera).
void RegisterUiComponents();
}  // namespace platform
