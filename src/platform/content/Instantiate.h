#pragma once
// Turns entity trees from content into live entities.
//
// An entity in a file:
//   { "name": "Zombie", "id": "root", "layer": "Zombie", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "Health", "id": "health", "enabled": true, "maxHealth": 100,
//                       "bar": { "ref": "bar" } } ],
//     "children": [ ... ],
//     "template": "Kelmont/Sources/Other" }   (instead of components/children: a nested instance)
// References name a local id of an entity or a component in the same file.
#include <memory>

#include "platform/core/World.h"

namespace platform {

struct EntityTemplate;  // EntityTemplate.h

struct Placement {
  Vector3 position;
  Quaternion rotation;
  bool overridePose = false;
};

/// A copy of the template under `parent` (none: a root of the active scene). None, with one
/// error line, when any part of it fails; nothing half-made stays behind.
Entity* Instantiate(World& world, const EntityTemplate& tree, Entity* parent = nullptr, const Placement& placement = {});
Entity* Instantiate(World& world, const EntityTemplate& tree, Vector3 position, Quaternion rotation, Entity* parent = nullptr);

/// Builds a scene's roots from scenes/<name>.scene.json: { "entities": [ ... ] }.
/// The world activates them once the scene counts as loaded.
bool BuildSceneFromContent(World& world, Scene& scene);

}  // namespace platform
