#pragma once
// The one place that knows every platform module: it names their components for content, so
// the content module itself depends on none of them.
namespace platform {
/// Registers the platform's own component classes (shapes, colliders, agents, UI, ...).
void RegisterPlatformComponents();
}  // namespace platform
