#pragma once
namespace platform {
/// Registers the platform's own component classes (colliders, agents, UI, ...) for content.
void RegisterPlatformComponents();
}  // namespace platform
